#include "xmlSettingsVelkaro.h"

#include "FileNames.h"
#include "VelkaroError.h"

#include <QDomNodeList>
#include <QDomProcessingInstruction>
#include <QDomText>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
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
    if (encoding.isEmpty() || encoding.compare(QLatin1StringView("UTF-8"), Qt::CaseInsensitive) == 0)
        return text.toUtf8();
    QStringEncoder encoder(encoding.toLatin1().constData(), QStringConverter::Flag::WriteBom);
    if (!encoder.isValid())
        throw cannotCreate(fileName, QStringLiteral("The encoding \"%1\" is not supported").arg(encoding));
    QByteArray bytes = encoder(text);
    if (encoder.hasError())
        throw cannotCreate(fileName, QStringLiteral("The settings hold characters that the encoding \"%1\" "
                                                    "cannot store").arg(encoding));
    return bytes;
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
    // Indent -1: no whitespace at all between elements.
    const QByteArray bytes = encoded(document.toString(-1), declaredEncoding(document), fileName);

    // A value the parser would refuse (a control character, say) must not
    // reach the file: every later start would fail on it.
    QDomDocument check;
    QString reason;
    if (!check.setContent(bytes, false, &reason))
        throw cannotCreate(fileName, QStringLiteral("The settings cannot be written as well-formed XML: %1")
                                         .arg(reason));

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw cannotCreate(fileName, file.errorString());
}
