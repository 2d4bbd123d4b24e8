#include "xmlSettingsVelkaro.h"

#include "AtomicFile.h"
#include "TextLines.h"
#include "VelkaroError.h"

#include <QDomAttr>
#include <QDomCDATASection>
#include <QDomComment>
#include <QDomNamedNodeMap>
#include <QDomNodeList>
#include <QDomProcessingInstruction>
#include <QDomText>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

// Internal entities may expand to at most this many characters in all. The
// parser caps each entity at its expansion limit, but a few kilobytes of
// references to one such entity would still expand to hundreds of megabytes.
constexpr qint64 maximumExpandedText = qint64(1) << 20;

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

VelkaroError parseError(const QString &reason, int lineNumber, const QString &line)
{
    // The first 40 characters, without half of a surrogate pair.
    QString start = line.left(40);
    if (start.size() == 40 && start.back().isHighSurrogate())
        start.chop(1);
    return VelkaroError(QStringLiteral("%1%2%3: %4%5%6")
                            .arg(reason, QStringLiteral("\r\n"), QStringLiteral("Line"),
                                 QString::number(lineNumber), QStringLiteral("\r\n"), start));
}

// A document whose DTD declares entities is read only when all its
// references together cannot expand beyond maximumExpandedText, counting
// every "&" as a reference to an entity of the largest size the parser allows.
void refuseEntityBlowUp(const QByteArray &bytes)
{
    QXmlStreamReader probe(bytes);
    while (!probe.atEnd()) {
        switch (probe.readNext()) {
        case QXmlStreamReader::StartElement:
            return; // entities are declared before the document element
        case QXmlStreamReader::DTD: {
            if (!probe.text().contains(QLatin1StringView("<!ENTITY")))
                return;
            const qint64 references = bytes.count('&');
            if (references * probe.entityExpansionLimit() > maximumExpandedText) {
                const int line = int(probe.lineNumber());
                throw parseError(QStringLiteral("The document declares entities that could expand to "
                                                "more text than a settings file may hold."),
                                 line, sourceLine(bytes, line));
            }
            return;
        }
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
void TXMLWaardenType::setTitel(const QString &v) { setValue(QStringLiteral("titel"), v); }
void TXMLWaardenType::setAuteur(const QString &v) { setValue(QStringLiteral("auteur"), v); }
void TXMLWaardenType::setBeschrijving(const QString &v) { setValue(QStringLiteral("beschrijving"), v); }
void TXMLWaardenType::setLeesdir(const QString &v) { setValue(QStringLiteral("leesdir"), v); }
void TXMLWaardenType::setWoordfile(const QString &v) { setValue(QStringLiteral("woordfile"), v); }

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
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw parseError(file.errorString(), 0, QString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw parseError(file.errorString(), 0, QString());
    file.close();

    refuseEntityBlowUp(bytes);

    // QDomDocument parses with QXmlStreamReader: no validation, nothing
    // external is fetched or expanded, and whitespace-only text is dropped.
    QDomDocument document;
    QString reason;
    int line = 0;
    int column = 0;
    if (!document.setContent(bytes, false, &reason, &line, &column))
        throw parseError(reason, line, sourceLine(bytes, line));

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
    QDomDocument check;
    QString reason;
    if (!check.setContent(bytes, false, &reason))
        throw VelkaroError::cannotCreate(fileName, QStringLiteral("The settings cannot be written as well-formed XML: %1")
                                         .arg(reason));

    AtomicFile file(fileName, AtomicFile::WriteFailure::CannotCreate);
    file.write(bytes);
    file.commit();
}
