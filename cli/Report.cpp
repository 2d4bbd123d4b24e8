#include "Report.h"

#include "AtomicFile.h"
#include "RiskCheck.h"


#include <charconv>

namespace {

// A JSON string: quotes, backslashes and control characters escaped; the
// rest goes in as runs of bytes.
void appendString(QByteArray &out, QByteArrayView utf8)
{
    out += '"';
    qsizetype plain = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c != '"' && c != '\\' && uchar(c) >= 0x20)
            continue;
        out.append(utf8.sliced(plain, i - plain));
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += "\\u00" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        }
    }
    out.append(utf8.sliced(plain));
    out += '"';
}

// Text that may hold a name's undecodable bytes: each of those stands as
// one lone surrogate U+DC80 .. U+DCFF (see FileNames::decodeName), which
// UTF-8 cannot carry but a JSON escape can, as "\udcff"; so two names that
// differ only there stay apart, and a reader that maps names the same way
// (Python's surrogateescape) gets the very bytes back.
void appendString(QByteArray &out, QStringView text)
{
    QString run;
    out += '"';
    auto flush = [&] {
        const QByteArray utf8 = run.toUtf8();
        QByteArray quoted;
        appendString(quoted, QByteArrayView(utf8));
        out += QByteArrayView(quoted).sliced(1, quoted.size() - 2);
        run.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (c.isSurrogate() && !pair) {
            flush();
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
            continue;
        }
        run += c;
        if (pair)
            run += text[++i];
    }
    flush();
    out += '"';
}

void appendStrings(QByteArray &out, const QStringList &texts)
{
    out += '[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendString(out, texts.at(i));
    }
    out += ']';
}

} // namespace

void Report::add(const QString &transcript, const qsizetype (&rows)[5], const Changes &changes)
{
    // Entries in the order they first matched, each with its lines; the
    // capitals at sentence starts apart, with their reason.
    std::vector<Entry> entries(size_t(changes.entryCount()));
    std::vector<Hit> sentenceStarts;
    for (const Change &change : changes.records()) {
        const Hit hit{change.line + 1, changes.before(change), changes.after(change)};
        if (!change.byTheList()) {
            sentenceStarts.push_back(hit);
            continue;
        }
        Entry &entry = entries[size_t(change.entry)];
        if (entry.hits.empty()) {
            entry.text = changes.entryText(change);
            entry.name = change.why == Change::Why::Name;
        }
        entry.hits.push_back(hit);
    }
    addTranscript(transcript, rows, entries, sentenceStarts);
}

void Report::addTranscript(const QString &transcript, const qsizetype (&rows)[5], const std::vector<Entry> &entries,
                           const std::vector<Hit> &sentenceStarts)
{
    QByteArray &out = m_transcripts;
    if (!out.isEmpty())
        out += ",\n";
    out += "{\"transcript\": ";
    appendString(out, transcript);
    out += ", \"rows\": [";
    for (int r = 0; r < 5; ++r) {
        if (r)
            out += ", ";
        appendNumber(rows[r]);
    }
    out += "], \"entries\": [";
    for (size_t e = 0; e < entries.size(); ++e) {
        const Entry &entry = entries[e];
        const QStringList why = entry.name ? QStringList() : m_risk.reasons(entry.text);
        out += e ? ",\n  {\"entry\": " : "\n  {\"entry\": ";
        appendString(out, entry.text);
        out += ", \"name\": ";
        out += entry.name ? "true" : "false";
        out += ", \"hits\": ";
        appendNumber(qsizetype(entry.hits.size()));
        out += ", \"risky\": ";
        out += why.isEmpty() ? "false" : "true";
        out += ", \"why\": ";
        appendStrings(out, why);
        out += ", \"lines\": [";
        for (size_t h = 0; h < entry.hits.size(); ++h) {
            out += h ? ", " : "";
            appendHit(entry.hits[h]);
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    // Capitals at sentence starts, when asked for: not the list's work, so
    // apart from its entries, each with its reason.
    if (!sentenceStarts.empty()) {
        out += ", \"sentenceStarts\": [";
        for (size_t h = 0; h < sentenceStarts.size(); ++h) {
            out += h ? ",\n  " : "\n  ";
            appendHit(sentenceStarts[h]);
            out += ", \"why\": \"sentence start\"}";
        }
        out += ']';
    }
    out += '}';
}

// A line's object up to its closing brace, which the caller writes.
void Report::appendHit(const Hit &hit)
{
    m_transcripts += "{\"line\": ";
    appendNumber(hit.line);
    m_transcripts += ", \"old\": ";
    appendString(m_transcripts, hit.before);
    m_transcripts += ", \"new\": ";
    appendString(m_transcripts, hit.after);
}

void Report::appendNumber(qsizetype n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    m_transcripts.append(digits, end - digits);
}

void Report::write(const QString &fileName) const
{
    QByteArray all = "{\"transcripts\": [" + m_transcripts + "],\n\"leftOut\": ";
    appendStrings(all, m_leftOut);
    all += "}\n";
    AtomicFile file(fileName, AtomicFile::WriteFailure::StreamWriteError);
    file.write(all);
    file.commit();
}
