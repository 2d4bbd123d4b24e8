/*
 * Judges single tokens by the characters at their ends, narrowing a view from outside inwards. The
 * views returned point into the caller's text, which must outlive them.
 */
#include "CorrectedText.h"

namespace CorrectedText {

QStringView withoutPunctuation(QStringView token)
{
    qsizetype start = 0;
    qsizetype end = token.size();
    while (start < end && !token.at(start).isLetterOrNumber())
        ++start;
    while (end > start && !token.at(end - 1).isLetterOrNumber())
        --end;
    return token.sliced(start, end - start);
}

bool endsSentence(QStringView token)
{
    static const QStringView closers = u")]}\"'\u201D\u2019";
    // Closers come off one at a time: `end.")` loses `)` and `"`, then "." decides. A token of
    // closers alone becomes empty and ends no sentence.
    while (!token.isEmpty() && closers.contains(token.back()))
        token.chop(1);
    return !token.isEmpty() && QStringView(u".?!\u2026").contains(token.back());
}

bool isTag(QStringView token)
{
    while (!token.isEmpty() && QStringView(u".,?!;:\u2026").contains(token.back()))
        token.chop(1);
    return token.size() > 2 && token.front() == u'<' && token.back() == u'>';
}

} // namespace CorrectedText
