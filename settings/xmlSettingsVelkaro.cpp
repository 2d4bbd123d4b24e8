#include "xmlSettingsVelkaro.h"

#include "FileNames.h"
#include "VelkaroError.h"

#include <QDomAttr>
#include <QDomCDATASection>
#include <QDomComment>
#include <QDomNamedNodeMap>
#include <QDomNodeList>
#include <QDomProcessingInstruction>
#include <QDomText>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

// Internal entities may expand to at most this many characters in all. The
// parser caps each entity at its expansion limit, but a few kilobytes of
// references to one such entity would still expand to hundreds of megabytes.
constexpr qint64 maximumExpandedText = qint64(1) << 20;

const QString invoerName = QStringLiteral("invoer");
const QString waardenName = QStringLiteral("waarden");

// The declared encoding, from `encoding="..."` in the XML declaration's text.
QString encodingIn(const QString &declaration)
{
    static const QRegularExpression pattern(QStringLiteral("encoding\\s*=\\s*([\"'])([^\"']*)\\1"));
    return pattern.match(declaration).captured(2);
}

QString sourceText(const QByteArray &bytes)
{
    if (const auto detected = QStringConverter::encodingForData(bytes))
        return QStringDecoder(*detected)(bytes);
    const QString declared = encodingIn(QString::fromLatin1(bytes.left(200)));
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
    if (lineNumber < 1)
        return QString();
    const QString text = sourceText(bytes);
    int line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        const QChar c = atEnd ? QChar() : text.at(i);
        if (!atEnd && c != u'\n' && c != u'\r')
            continue;
        if (line == lineNumber)
            return text.mid(start, i - start);
        if (atEnd)
            break;
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
        ++line;
    }
    return QString();
}

VelkaroError parseError(const QString &reason, int lineNumber, const QString &line)
{
    return VelkaroError(QStringLiteral("%1%2%3: %4%5%6")
                            .arg(reason, QStringLiteral("\r\n"), QStringLiteral("Line"),
                                 QString::number(lineNumber), QStringLiteral("\r\n"), line.left(40)));
}

VelkaroError cannotCreate(const QString &fileName, const QString &why)
{
    return VelkaroError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(FileNames::absoluteName(fileName), why));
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
            return encodingIn(n.toProcessingInstruction().data());
    }
    return QString();
}

QByteArray encoded(const QString &text, const QString &encoding, const QString &fileName)
{
    const bool utf8 = encoding.isEmpty() || encoding.compare(QLatin1StringView("UTF-8"), Qt::CaseInsensitive) == 0;
    QStringEncoder encoder = utf8 ? QStringEncoder(QStringConverter::Utf8)
                                  : QStringEncoder(encoding.toLatin1().constData(), QStringConverter::Flag::WriteBom);
    if (!encoder.isValid())
        throw cannotCreate(fileName, QStringLiteral("The encoding \"%1\" is not supported").arg(encoding));
    QByteArray bytes = encoder(text);
    if (encoder.hasError())
        throw cannotCreate(fileName, QStringLiteral("The settings hold characters that the encoding \"%1\" "
                                                    "cannot store").arg(utf8 ? QStringLiteral("UTF-8") : encoding));
    return bytes;
}

QString escapedText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&')
            out += QLatin1StringView("&amp;");
        else if (c == u'<')
            out += QLatin1StringView("&lt;");
        else if (c == u'>' && i >= 2 && text.at(i - 1) == u']' && text.at(i - 2) == u']')
            out += QLatin1StringView("&gt;"); // "]]>" may not stand in text
        else if (c == u'\r')
            out += QLatin1StringView("&#xd;"); // else read back as a line feed
        else
            out += c;
    }
    return out;
}

QString escapedAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += QLatin1StringView("&amp;"); break;
        case u'<': out += QLatin1StringView("&lt;"); break;
        case u'"': out += QLatin1StringView("&quot;"); break;
        case u'\t': out += QLatin1StringView("&#x9;"); break;
        case u'\n': out += QLatin1StringView("&#xa;"); break;
        case u'\r': out += QLatin1StringView("&#xd;"); break;
        default: out += c;
        }
    }
    return out;
}

// The element tree written without any whitespace between nodes. QDom's own
// writer puts a line break after every comment and processing instruction,
// even when asked for no indentation.
void appendTree(const QDomNode &node, QString &out)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        out += u'<' + element.tagName();
        const QDomNamedNodeMap attributes = element.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr attribute = attributes.item(i).toAttr();
            out += u' ' + attribute.name() + QLatin1StringView("=\"") + escapedAttribute(attribute.value()) + u'"';
        }
        if (!element.hasChildNodes()) {
            out += QLatin1StringView("/>");
            break;
        }
        out += u'>';
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            appendTree(child, out);
        out += QLatin1StringView("</") + element.tagName() + u'>';
        break;
    }
    case QDomNode::CDATASectionNode: {
        QString data = node.toCDATASection().data();
        data.replace(QLatin1StringView("]]>"), QLatin1StringView("]]]]><![CDATA[>"));
        out += QLatin1StringView("<![CDATA[") + data + QLatin1StringView("]]>");
        break;
    }
    case QDomNode::TextNode:
        out += escapedText(node.toText().data());
        break;
    case QDomNode::CommentNode: {
        const QString data = node.toComment().data();
        out += QLatin1StringView("<!--") + data + (data.endsWith(u'-') ? QLatin1StringView(" -->")
                                                                         : QLatin1StringView("-->"));
        break;
    }
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        out += QLatin1StringView("<?") + pi.target() + u' ' + pi.data() + QLatin1StringView("?>");
        break;
    }
    case QDomNode::EntityReferenceNode:
        out += u'&' + node.nodeName() + u';';
        break;
    default:
        break; // nothing else can stand inside an element
    }
}

// The declaration, a DOCTYPE and comments around the document element are
// written as QDom writes them, each on a line of its own.
QString serialized(const QDomDocument &document)
{
    QString out;
    for (QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement()) {
            appendTree(n, out);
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
    return out;
}

// Writes through an unbuffered QSaveFile, so that a short write (a full disk)
// is seen here: with QFileDevice's buffer it gets lost in flushing and
// commit() renames the cut-off file over the old one.
void writeWhole(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotCreate(fileName, file.errorString());
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            throw cannotCreate(fileName, file.errorString());
        written += n;
    }
    if (!file.commit())
        throw cannotCreate(fileName, file.errorString());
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
    const QByteArray bytes = encoded(serialized(document), declaredEncoding(document), fileName);

    // A value the parser would refuse (a control character, say) must not
    // reach the file: every later start would fail on it.
    QDomDocument check;
    QString reason;
    if (!check.setContent(bytes, false, &reason))
        throw cannotCreate(fileName, QStringLiteral("The settings cannot be written as well-formed XML: %1")
                                         .arg(reason));

    writeWhole(fileName, bytes);
}
