#pragma once

#include "LineFields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>
#include <vector>

// What the program needs of one CTM line: its word (field 4), its file and
// channel (fields 0 and 1), and the line rebuilt with another word. Each is
// found from the line's bytes where the bytes tell (LineFields::scan), else
// by the full splitting rules into deOrde, which raise the list error of a
// line short of fields.
class CtmLine
{
public:
    // Six fields a line, or five under NIST's rules (no confidence).
    explicit CtmLine(int requiredFields = 6) : m_requiredFields(requiredFields) {}

    // Field 4: a view into the line, or into `decoded` where the line
    // needed the full rules.
    // `head`, when given, gets fields 0 to 3 (file, channel, start,
    // duration) as views into the line where its bytes told them, and
    // stays empty where the line needed the full rules.
    struct Head
    {
        QByteArrayView fields[4];
        bool known() const { return !fields[0].isNull(); }
    };
    QByteArrayView word(QByteArrayView line, QByteArray *decoded, bool readable64 = false, Head *head = nullptr);
    // Fields 0 and 1 joined by a NUL (which no field holds).
    QByteArray fileAndChannel(QByteArrayView line);
    // Whether two lines name the same file and channel.
    bool sameFileAndChannel(QByteArrayView a, QByteArrayView b);
    // Fields 2 and 3, the word's start and duration in seconds; false when
    // either is missing or not a number.
    bool times(QByteArrayView line, double *start, double *duration);
    // A time field as a number: the whole field, or false.
    static bool seconds(QByteArrayView field, double *value);
    // Appends to `out` the line's fields joined by single `separator`s, with
    // field 4 replaced by `word` (see LineFields::join).
    void rebuild(QByteArrayView line, char separator, QByteArrayView word, std::string &out);
    // The same line as the bytes before field 4 and those after it, to be
    // written around `word` with no rebuilding, where that gives exactly what
    // rebuild() writes: the line already is its fields joined by single
    // `separator`s (nothing before the first or after the last, no other
    // byte up to 20, no NUL), has the fields required and at most the ones a
    // scan holds, none of them starts with a quote or a non-spacing mark
    // (and where one starts with a byte from 0x80 on, the line is well-formed
    // UTF-8, which the full splitting rules give back unchanged), and `word`
    // needs no quotes. False for any other line: rebuild() it.
    // `readable64`: the 64 bytes from the line's start may be read.
    struct Spliced
    {
        QByteArrayView head;
        QByteArrayView tail;
    };
    bool splice(QByteArrayView line, char separator, QByteArrayView word, Spliced *parts,
                bool readable64 = false) const;
    // splice() where it can, else rebuild(): appends the new line to `out`.
    void rewrite(QByteArrayView line, char separator, QByteArrayView word, std::string &out);

    // The fields of the line being handled, when it needed the full rules.
    LineFields deOrde;

private:
    void split(QByteArrayView line);

    int m_requiredFields;
    QString m_text;
    std::vector<QByteArray> m_fieldBytes;
};
