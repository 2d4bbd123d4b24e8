#include "UnifiedDiff.h"

#include "FileNames.h"

#include <algorithm>

namespace {

constexpr qsizetype context = 3;

// "12,7", or "12" for a hunk of one line, as diff writes them.
QByteArray range(qsizetype start, qsizetype length)
{
    QByteArray text = QByteArray::number(start + 1);
    if (length != 1)
        text += ',' + QByteArray::number(length);
    return text;
}

// A header's file name as diff -u writes it: as it is, unless it holds a
// space, a quote, a backslash, a control character or a byte beyond ASCII;
// then in double quotes with C's escapes (octal for the bytes that have
// none), so that a name with a line break cannot end the header and patch
// reads back exactly the name.
QByteArray headerName(QByteArrayView name)
{
    // (DEL stays as it is: GNU diff leaves it so.)
    const auto plain = [](char c) { return uchar(c) > 0x20 && uchar(c) <= 0x7f && c != '"' && c != '\\'; };
    if (std::all_of(name.begin(), name.end(), plain))
        return name.toByteArray();
    QByteArray quoted = "\"";
    for (const char c : name) {
        switch (c) {
        case '\a': quoted += "\\a"; break;
        case '\b': quoted += "\\b"; break;
        case '\t': quoted += "\\t"; break;
        case '\n': quoted += "\\n"; break;
        case '\v': quoted += "\\v"; break;
        case '\f': quoted += "\\f"; break;
        case '\r': quoted += "\\r"; break;
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        default:
            if (plain(c) || c == ' ') {
                quoted += c;
            } else {
                const uchar u = uchar(c);
                const char octal[] = {'\\', char('0' + (u >> 6)), char('0' + ((u >> 3) & 7)), char('0' + (u & 7))};
                quoted.append(octal, sizeof octal);
            }
        }
    }
    quoted += '"';
    return quoted;
}

} // namespace

std::vector<ChangedLine> changedLines(const Changes &changes, const std::function<QByteArrayView(qsizetype)> &now)
{
    std::vector<ChangedLine> changed;
    for (const Change &change : changes.records()) {
        if (!changed.empty() && changed.back().line == change.line)
            continue;
        if (now(change.line) != change.lineBefore)
            changed.push_back({change.line, change.lineBefore.toByteArray()});
    }
    // A pass goes through the lines in order; this only makes sure.
    std::stable_sort(changed.begin(), changed.end(),
                     [](const ChangedLine &a, const ChangedLine &b) { return a.line < b.line; });
    changed.erase(std::unique(changed.begin(), changed.end(),
                              [](const ChangedLine &a, const ChangedLine &b) { return a.line == b.line; }),
                  changed.end());
    return changed;
}

QByteArray unifiedDiff(const QString &name, qsizetype lineCount, const std::function<QByteArrayView(qsizetype)> &now,
                       const std::vector<ChangedLine> &changed, bool lastEndedBefore, bool lastEndsNow)
{
    QByteArray out;
    if (changed.empty())
        return out;
    const QByteArray label = FileNames::encodeName(name);
    out += "--- " + headerName("a/" + label) + "\n+++ " + headerName("b/" + label) + '\n';
    auto addLine = [&](char mark, qsizetype line, QByteArrayView text) {
        out += mark;
        out += text;
        out += '\n';
        const bool ended = mark == '-' ? lastEndedBefore : mark == '+' ? lastEndsNow : lastEndedBefore && lastEndsNow;
        if (line == lineCount - 1 && !ended)
            out += "\\ No newline at end of file\n";
    };

    for (size_t first = 0; first < changed.size();) {
        size_t last = first;
        while (last + 1 < changed.size() && changed[last + 1].line - changed[last].line - 1 <= 2 * context)
            ++last;
        const qsizetype start = std::max<qsizetype>(0, changed[first].line - context);
        const qsizetype end = std::min(lineCount, changed[last].line + 1 + context);
        out += "@@ -" + range(start, end - start) + " +" + range(start, end - start) + " @@\n";

        size_t k = first;
        for (qsizetype i = start; i < end;) {
            if (k > last || changed[k].line != i) {
                addLine(' ', i, now(i));
                ++i;
                continue;
            }
            size_t runEnd = k;
            while (runEnd + 1 <= last && changed[runEnd + 1].line == changed[runEnd].line + 1)
                ++runEnd;
            for (size_t r = k; r <= runEnd; ++r)
                addLine('-', changed[r].line, changed[r].before);
            for (size_t r = k; r <= runEnd; ++r)
                addLine('+', changed[r].line, now(changed[r].line));
            i = changed[runEnd].line + 1;
            k = runEnd + 1;
        }
        first = last + 1;
    }
    return out;
}
