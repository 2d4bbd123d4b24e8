#include "xmlSettingsVelkaro.h"

#include "AtomicFile.h"
#include "FileNames.h"
#include "TextLines.h"
#include "VelkaroError.h"

#include <QDomAttr>
#include <QDomCDATASection>
#include <QDomComment>
#include <QDomNamedNodeMap>
#include <QDomNodeList>
#include <QDomProcessingInstruction>
#include <QDomText>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Internal entities may expand to at most this many characters in all. The
// parser caps each entity at its expansion limit, but a few kilobytes of
// references to one such entity would still expand to hundreds of megabytes.
constexpr qint64 maximumExpandedText = qint64(1) << 20;

// A settings file holds five short values; one of more than a mebibyte is
// not one, and parsing it whole would cost far more (20 MB of empty
// elements take gigabytes as a document tree). Refused before parsing.
constexpr qint64 maximumFileSize = qint64(1) << 20;

// Elements nested deeper than this are refused before parsing: the document
// tree and its clean-up recurse with the depth, and the program's own file
// is three deep. Hand-edited extras stay far below it.
constexpr int maximumDepth = 256;

// The parse error shows at most this many characters of the offending line.
constexpr qsizetype shownLineLength = 40;

const QString invoerName = QStringLiteral("invoer");
const QString waardenName = QStringLiteral("waarden");

// The encoding that an XML declaration's text names, empty when none.
QString declaredEncodingOf(QStringView declaration)
{
    QXmlStreamReader reader(u"<?xml "_s + declaration.toString() + u"?><x/>"_s);
    reader.readNext();
    return reader.documentEncoding().toString();
}

// The document's text as the parser decodes it: by its byte-order mark, else
// by the encoding its declaration names, else as UTF-8.
QString sourceText(const QByteArray &bytes)
{
    if (const auto detected = QStringConverter::encodingForData(bytes))
        return QStringDecoder(*detected)(bytes);
    QXmlStreamReader reader(bytes);
    reader.readNext();
    const QString declared = reader.documentEncoding().toString();
    if (!declared.isEmpty()) {
        QStringDecoder decoder(declared.toLatin1().constData());
        if (decoder.isValid())
            return decoder(bytes);
    }
    return QString::fromUtf8(bytes);
}

// Line `lineNumber` (counted from 1) of the source, cut at CR LF, LF or CR
// as the parser counts lines.
QString sourceLine(const QByteArray &bytes, int lineNumber)
{
    const TextLines lines = TextLines::cut(sourceText(bytes));
    if (lineNumber < 1 || lineNumber > lines.count())
        return QString();
    return lines.at(lineNumber - 1);
}

// The first `count` characters of a text that is made valid first: a text
// decoded from UTF-16 bytes may hold lone surrogates, which no display and
// no conversion can show, and a cut must not split a surrogate pair.
QString firstCharacters(QStringView text, qsizetype count)
{
    QString out;
    for (qsizetype i = 0; i < text.size() && count > 0; ++i, --count) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else {
            out += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return out;
}

// The parser's reason as the user can read it: the reader quotes a refused
// character as it stands, and "Unexpected '\x01'." shows as "Unexpected ''."
// (a line break would even break the message's three lines); such
// characters are shown by their code, "Unexpected 'U+0001'.".
QString readableReason(const QString &reason)
{
    const QString valid = firstCharacters(reason, reason.size());
    QString out;
    for (const QChar c : valid) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += u"U+"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        else
            out += c;
    }
    return out;
}

// Every failure to load has this one form: the reason, "Line: n", and the
// start of that line.
VelkaroError parseError(const QString &reason, int lineNumber, const QString &line)
{
    return VelkaroError(QStringLiteral("%1%2%3: %4%5%6")
                            .arg(readableReason(reason), QStringLiteral("\r\n"), QStringLiteral("Line"),
                                 QString::number(lineNumber), QStringLiteral("\r\n"),
                                 firstCharacters(line, shownLineLength)));
}

// The file's bytes, at most maximumFileSize of them; opened by the name's
// own bytes.
QByteArray readSettingsFile(const QString &fileName)
{
    const int fd = fileName.isEmpty() ? (errno = ENOENT, -1)
                                      : ::open(FileNames::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw parseError(qt_error_string(errno), 0, QString());
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    // One byte more than allowed tells a file that is too large, also one
    // that never ends (a device, a pipe).
    QByteArray bytes(maximumFileSize + 1, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw parseError(qt_error_string(errno), 0, QString());
        if (n == 0)
            break;
        done += n;
    }
    if (done > maximumFileSize)
        throw parseError(QStringLiteral("The settings file is larger than 1 MiB"), 0, QString());
    bytes.truncate(done);
    return bytes;
}

// What is refused before the document is parsed into a tree, in one pass
// of the stream reader:
// - a DTD that declares entities, unless all its references together cannot
//   expand beyond maximumExpandedText, counting every "&" as a reference to
//   an entity of the largest size the parser allows;
// - elements nested deeper than maximumDepth.
// Malformed XML is left to the parse, which reports it.
void refuseBeforeParsing(const QByteArray &bytes)
{
    QXmlStreamReader probe(bytes);
    int depth = 0;
    while (!probe.atEnd()) {
        switch (probe.readNext()) {
        case QXmlStreamReader::DTD: {
            if (!probe.text().contains(QLatin1StringView("<!ENTITY")))
                break;
            const qint64 references = bytes.count('&');
            if (references * probe.entityExpansionLimit() > maximumExpandedText) {
                const int line = int(probe.lineNumber());
                throw parseError(QStringLiteral("The document declares entities that could expand to "
                                                "more text than a settings file may hold."),
                                 line, sourceLine(bytes, line));
            }
            break;
        }
        case QXmlStreamReader::StartElement:
            if (++depth > maximumDepth) {
                const int line = int(probe.lineNumber());
                throw parseError(QStringLiteral("The document nests elements deeper than %1 levels.").arg(maximumDepth),
                                 line, sourceLine(bytes, line));
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

// The one text (or CDATA) node of a value element; an empty element gets an
// empty text node.
QDomText singleTextNode(QDomElement element)
{
    const QDomNodeList children = element.childNodes();
    if (children.isEmpty()) {
        QDomText text = element.ownerDocument().createTextNode(QString());
        element.appendChild(text);
        return text;
    }
    if (children.size() == 1) {
        const QDomNode only = children.at(0);
        if (only.isText() || only.isCDATASection())
            return only.toText();
    }
    throw VelkaroError(QStringLiteral("Element \"%1\" does not contain a single text node")
                           .arg(element.nodeName()));
}

QString declaredEncoding(const QDomDocument &document)
{
    for (QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isProcessingInstruction() && n.nodeName() == QLatin1StringView("xml"))
            return declaredEncodingOf(n.toProcessingInstruction().data());
    }
    return QString();
}

QByteArray encoded(const QString &text, const QString &encoding, const QString &fileName)
{
    const bool utf8 = encoding.isEmpty() || encoding.compare(QLatin1StringView("UTF-8"), Qt::CaseInsensitive) == 0;
    QStringEncoder encoder = utf8 ? QStringEncoder(QStringConverter::Utf8)
                                  : QStringEncoder(encoding.toLatin1().constData(), QStringConverter::Flag::WriteBom);
    if (!encoder.isValid())
        throw VelkaroError::cannotCreate(fileName, QStringLiteral("The encoding \"%1\" is not supported").arg(encoding));
    QByteArray bytes = encoder(text);
    if (encoder.hasError())
        throw VelkaroError::cannotCreate(fileName, QStringLiteral("The settings hold characters that the encoding "
                                                                  "\"%1\" cannot store")
                                                       .arg(utf8 ? QStringLiteral("UTF-8") : encoding));
    return bytes;
}

// Text as the writer escapes it, but with each carriage return as a
// character reference: written as it is, it would read back as a line feed.
void writeText(QXmlStreamWriter &writer, const QString &text)
{
    qsizetype start = 0;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', start)) {
        writer.writeCharacters(text.mid(start, cr - start));
        writer.writeEntityReference(QStringLiteral("#xd"));
        start = cr + 1;
    }
    writer.writeCharacters(text.mid(start));
}

// What a node holds that is not an element.
void writeLeaf(QXmlStreamWriter &writer, const QDomNode &node)
{
    switch (node.nodeType()) {
    case QDomNode::CDATASectionNode:
        writer.writeCDATA(node.toCDATASection().data());
        break;
    case QDomNode::TextNode:
        writeText(writer, node.toText().data());
        break;
    case QDomNode::CommentNode:
        writer.writeComment(node.toComment().data());
        break;
    case QDomNode::ProcessingInstructionNode:
        writer.writeProcessingInstruction(node.toProcessingInstruction().target(),
                                          node.toProcessingInstruction().data());
        break;
    case QDomNode::EntityReferenceNode:
        writer.writeEntityReference(node.nodeName());
        break;
    default:
        break; // nothing else can stand inside an element
    }
}

// The element tree, without any whitespace between nodes, walked without
// recursion so that no nesting depth can exhaust the stack.
void writeTree(QXmlStreamWriter &writer, const QDomElement &root)
{
    QDomNode node = root;
    for (;;) {
        if (node.isElement()) {
            const QDomElement element = node.toElement();
            writer.writeStartElement(element.tagName());
            const QDomNamedNodeMap attributes = element.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomAttr attribute = attributes.item(i).toAttr();
                writer.writeAttribute(attribute.name(), attribute.value());
            }
            if (element.hasChildNodes()) {
                node = element.firstChild();
                continue;
            }
            writer.writeEndElement();
        } else {
            writeLeaf(writer, node);
        }
        // Up past every element whose last child this was.
        while (node != root && node.nextSibling().isNull()) {
            node = node.parentNode();
            writer.writeEndElement();
        }
        if (node == root)
            return;
        node = node.nextSibling();
    }
}

// The declaration, a DOCTYPE and comments around the document element are
// written as QDom writes them, each on a line of its own. `writable` tells
// whether the writer could write every character (XML has no form for most
// control characters).
QString serialized(const QDomDocument &document, bool *writable)
{
    QString out;
    QXmlStreamWriter writer(&out);
    for (QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement()) {
            writeTree(writer, n.toElement());
        } else if (n.isProcessingInstruction() && n.nodeName() == QLatin1StringView("xml")) {
            // The parser hands a loaded declaration back in single quotes;
            // written as the program writes a new one, a file keeps its form.
            QString data = n.toProcessingInstruction().data();
            data.replace(u'\'', u'"');
            out += QLatin1StringView("<?xml ") + data + QLatin1StringView("?>\n");
        } else {
            QString part;
            QTextStream stream(&part);
            n.save(stream, -1);
            stream.flush();
            out += part;
        }
    }
    *writable = !writer.hasError();
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Element access

QDomElement childElement(QDomElement parent, const QString &name)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement() && n.nodeName() == name)
            return n.toElement();
    }
    QDomElement created = parent.ownerDocument().createElement(name);
    parent.appendChild(created);
    return created;
}

TXMLWaardenType::TXMLWaardenType(QDomDocument document, QDomElement element)
    : m_document(std::move(document))
    , m_element(std::move(element))
{
}

QString TXMLWaardenType::value(const QString &name)
{
    return singleTextNode(childElement(m_element, name)).data();
}

void TXMLWaardenType::setValue(const QString &name, const QString &value)
{
    QDomElement element = childElement(m_element, name);
    QDomText text = singleTextNode(element);
    // A CDATA section cannot hold "]]>"; written as one it would end early
    // and the next start could not read the file. Plain text escapes it.
    if (text.isCDATASection() && value.contains(QLatin1StringView("]]>"))) {
        element.replaceChild(element.ownerDocument().createTextNode(value), text);
        return;
    }
    text.setData(value);
}

QString TXMLWaardenType::Titel() { return value(QStringLiteral("titel")); }
QString TXMLWaardenType::Auteur() { return value(QStringLiteral("auteur")); }
QString TXMLWaardenType::Beschrijving() { return value(QStringLiteral("beschrijving")); }
QString TXMLWaardenType::Leesdir() { return value(QStringLiteral("leesdir")); }
QString TXMLWaardenType::Woordfile() { return value(QStringLiteral("woordfile")); }
// The later elements are read without being created: a file is written as
// before until the user sets the option.
QString TXMLWaardenType::laterValue(const QString &name)
{
    for (QDomNode n = m_element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement() && n.nodeName() == name)
            return singleTextNode(n.toElement()).data();
    }
    return QString();
}

bool TXMLWaardenType::Zinsbegin()
{
    const QString v = laterValue(QStringLiteral("zinsbegin")).trimmed();
    return v == QLatin1StringView("1") || v.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
}
QString TXMLWaardenType::Zinsmodel() { return laterValue(QStringLiteral("zinsmodel")); }
void TXMLWaardenType::setTitel(const QString &v) { setValue(QStringLiteral("titel"), v); }
void TXMLWaardenType::setAuteur(const QString &v) { setValue(QStringLiteral("auteur"), v); }
void TXMLWaardenType::setBeschrijving(const QString &v) { setValue(QStringLiteral("beschrijving"), v); }
void TXMLWaardenType::setLeesdir(const QString &v) { setValue(QStringLiteral("leesdir"), v); }
void TXMLWaardenType::setWoordfile(const QString &v) { setValue(QStringLiteral("woordfile"), v); }
void TXMLWaardenType::setZinsbegin(bool v) { setValue(QStringLiteral("zinsbegin"), v ? u"1"_s : u"0"_s); }
void TXMLWaardenType::setZinsmodel(const QString &v) { setValue(QStringLiteral("zinsmodel"), v); }

TXMLInvoerType::TXMLInvoerType(QDomDocument document, QDomElement element)
    : m_document(std::move(document))
    , m_element(std::move(element))
{
}

std::shared_ptr<IXMLWaardenType> TXMLInvoerType::Waarden()
{
    return std::make_shared<TXMLWaardenType>(m_document, childElement(m_element, waardenName));
}

QDomDocument TXMLInvoerType::OwnerDocument() const
{
    return m_document;
}

void IXMLInvoerType::SaveToFile(const QString &fileName) const
{
    saveDocument(OwnerDocument(), fileName);
}

// ---------------------------------------------------------------------------
// Documents

IXMLInvoerTypePtr NewInvoer()
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\"")));
    QDomElement invoer = document.createElement(invoerName);
    document.appendChild(invoer);
    return std::make_shared<TXMLInvoerType>(document, invoer);
}

IXMLInvoerTypePtr LoadInvoer(const QString &fileName)
{
    const QByteArray bytes = readSettingsFile(fileName);
    refuseBeforeParsing(bytes);

    // QDomDocument parses with QXmlStreamReader: no validation, nothing
    // external is fetched or expanded, and whitespace-only text is dropped.
    QDomDocument document;
    QString reason;
    int line = 0;
    int column = 0;
    if (!document.setContent(bytes, false, &reason, &line, &column)) {
        const QString source = sourceLine(bytes, line);
        // The reader leaves out the character it refuses ("Unexpected ''.");
        // the column points at it.
        if (reason.contains(QLatin1StringView("''")) && column >= 1 && column <= source.size())
            reason.replace(QLatin1StringView("''"), u'\'' + QString(source.at(column - 1)) + u'\'');
        throw parseError(reason, line, source);
    }

    QDomElement invoer = document.documentElement();
    if (invoer.nodeName() != invoerName)
        throw VelkaroError(QStringLiteral("Interface not supported"));
    return std::make_shared<TXMLInvoerType>(document, invoer);
}

void saveDocument(const QDomDocument &document, const QString &fileName)
{
    bool writable = false;
    const QString text = serialized(document, &writable);
    // A value the parser would refuse (a control character, say) must not
    // reach the file: every later start would fail on it.
    if (!writable)
        throw VelkaroError::cannotCreate(fileName, QStringLiteral("The settings hold a character that XML "
                                                                  "cannot store"));
    const QByteArray bytes = encoded(text, declaredEncoding(document), fileName);
    if (bytes.size() > maximumFileSize)
        throw VelkaroError::cannotCreate(fileName, QStringLiteral("The settings would take more than 1 MiB, which "
                                                                  "Velkaro does not read back"));
    QDomDocument check;
    QString reason;
    if (!check.setContent(bytes, false, &reason))
        throw VelkaroError::cannotCreate(fileName, QStringLiteral("The settings cannot be written as well-formed XML: %1")
                                         .arg(reason));

    AtomicFile file(fileName, AtomicFile::WriteFailure::CannotCreate);
    file.write(bytes);
    file.commit();
}
