/*
 * Settles where results are saved and finds clashes between file names before anything is written.
 * Names are made full, then turned into an identity that is equal for two names of one file, even
 * for a file that does not exist yet. The planning, the comparison of two names and the search for
 * an overwritten input all rest on that identity. It reads the file system at the moment of the
 * call, and keeps no state between calls.
 */
#include "OutputPlan.h"

#include "FileNames.h"

#include <QDir>
#include <QHash>

#include <algorithm>

#include <sys/stat.h>

namespace {

// What tells two names of one file apart from two files: the file itself
// where it exists, else its folder and its name there.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    QString name;

    bool operator==(const Identity &) const = default;
};

size_t qHash(const Identity &identity, size_t seed = 0)
{
    return qHashMulti(seed, quint64(identity.device), quint64(identity.inode), identity.name);
}

QString fileNamePart(const QString &name)
{
    return name.mid(name.lastIndexOf(FileNames::pathDelimiter) + 1);
}

// stat() follows links, so a link and its target, or two hard links, give the same device and
// inode. A missing file takes its folder's pair plus its own name, so "new.ctm" reached through a
// linked folder still matches. With no such folder, only the text is left to compare.
Identity identityOf(const QString &fullName)
{
    struct stat st;
    if (::stat(FileNames::encodeName(fullName).constData(), &st) == 0)
        return {st.st_dev, st.st_ino, QString()};
    // At least one character is kept: for "/new.ctm" the last delimiter is at 0, and the folder
    // must be "/", not empty.
    const QString folder = fullName.left(std::max<qsizetype>(fullName.lastIndexOf(FileNames::pathDelimiter), 1));
    if (::stat(FileNames::encodeName(folder).constData(), &st) == 0)
        return {st.st_dev, st.st_ino, fileNamePart(fullName)};
    return {0, 0, fullName};
}

} // namespace

QString fullName(const QString &name)
{
    return name.isEmpty() ? name : QDir::cleanPath(FileNames::absoluteName(name));
}

OutputPlan planOutputs(const QString &wordFile, const QStringList &transcripts, const QString &output,
                       const QString &outputDir, bool useOutputDir)
{
    OutputPlan plan;
    if (useOutputDir && outputDir.isEmpty()) {
        plan.problem = QStringLiteral("the folder given to --output-dir is empty");
        return plan;
    }
    const Identity words = identityOf(fullName(wordFile));
    QHash<Identity, qsizetype> taken; // output -> the transcript saved there
    for (qsizetype i = 0; i < transcripts.size(); ++i) {
        const QString out = useOutputDir ? fullName(outputDir + FileNames::pathDelimiter + fileNamePart(transcripts[i]))
                                         : fullName(output);
        const Identity identity = identityOf(out);
        if (identity == words) {
            plan.problem = QStringLiteral("the output \"%1\" is the capital-word list \"%2\"").arg(out, wordFile);
            return plan;
        }
        // "a/t.ctm" and "b/t.ctm" in one output folder share the name "t.ctm", so the second finds
        // the first here.
        if (const auto earlier = taken.constFind(identity); earlier != taken.cend()) {
            plan.problem = QStringLiteral("\"%1\" and \"%2\" would both be saved as \"%3\"")
                               .arg(transcripts[*earlier], transcripts[i], out);
            return plan;
        }
        taken.insert(identity, i);
        plan.outputs.append(out);
    }
    return plan;
}

bool sameFile(const QString &first, const QString &second)
{
    return identityOf(first) == identityOf(second);
}

QString overwrittenInput(const QString &output, const QList<std::pair<QString, QString>> &inputs)
{
    const Identity target = identityOf(fullName(output));
    for (const auto &[what, name] : inputs) {
        if (!name.isEmpty() && name != u"-" && identityOf(fullName(name)) == target)
            return QStringLiteral("%1 \"%2\"").arg(what, name);
    }
    return QString();
}
