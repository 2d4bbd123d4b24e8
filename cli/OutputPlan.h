#pragma once

#include <QString>
#include <QList>
#include <QStringList>

#include <utility>


// Where velkaro-cli saves each transcript, settled before anything is read
// or written, so that a run that cannot keep every result writes none.
struct OutputPlan
{
    QStringList outputs; // the full output name of each transcript, in order
    QString problem;     // why the run is refused; empty when it may go on
};

// File dialogs hand over full names, and messages show them; so does
// velkaro-cli: the name made absolute against the working folder and cleaned
// of "." and "..", by its text alone: QFileInfo would pass it through the locale's
// encoding and lose the bytes of a name that is not UTF-8.
QString fullName(const QString &name);

// The outputs for `transcripts`: `output` for the one transcript, or, with
// `useOutputDir`, each transcript's file name in `outputDir`. Refused: an
// empty output folder (an unset shell variable would otherwise mean the
// current folder), two transcripts that would be saved as one file (the
// first result would be lost), and an output that is the capital-word list
// itself (by name, link or hard link).
OutputPlan planOutputs(const QString &wordFile, const QStringList &transcripts, const QString &output,
                       const QString &outputDir, bool useOutputDir);

// Whether two full names are one file (by name, link or hard link), or would
// be once written.
bool sameFile(const QString &first, const QString &second);

// Of `inputs` (what a run reads, with what each is: "the transcript", ...),
// the first that writing `output` would overwrite, as "the transcript
// \"t.ctm\""; empty when there is none. Standard input does not count.
QString overwrittenInput(const QString &output, const QList<std::pair<QString, QString>> &inputs);
