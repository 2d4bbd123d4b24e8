#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>

// Typed views of the settings document velkarosetting.xml:
//
//   <?xml version="1.0"?>
//   <invoer><waarden><titel>..</titel><auteur>..</auteur>
//     <beschrijving>..</beschrijving><leesdir>..</leesdir>
//     <woordfile>..</woordfile><zinsbegin>..</zinsbegin>
//     <zinsmodel>..</zinsmodel></waarden></invoer>
//
// <zinsbegin> ("1" or "0") and <zinsmodel> came later: files written
// before them lack them, and a reader from before ignores them. Their
// getters do not create them (the setters do), so a file gains them only
// once the user sets the option.
//
// A view holds only a handle to its element (and the document); every getter
// and setter goes to the document each time. A child element that is missing
// is created and appended when it is first reached, by a getter as well, so
// a file lacking <auteur> gains it at the end of <waarden> on the next save.

class IXMLWaardenType
{
public:
    virtual ~IXMLWaardenType() = default;

    // Each getter and setter raises "Element "%s" does not contain a single
    // text node" when its element holds anything but one text or CDATA node.
    virtual QString Titel() = 0;
    virtual QString Auteur() = 0;
    virtual QString Beschrijving() = 0;
    virtual QString Leesdir() = 0;
    virtual QString Woordfile() = 0;
    // "Capitals at sentence starts": on only when it reads "1" or "true".
    virtual bool Zinsbegin() = 0;
    // The sentence model's file; empty for the pause rule.
    virtual QString Zinsmodel() = 0;
    virtual void setTitel(const QString &value) = 0;
    virtual void setAuteur(const QString &value) = 0;
    virtual void setBeschrijving(const QString &value) = 0;
    virtual void setLeesdir(const QString &value) = 0;
    virtual void setWoordfile(const QString &value) = 0;
    virtual void setZinsbegin(bool value) = 0;
    virtual void setZinsmodel(const QString &value) = 0;
};

class IXMLInvoerType
{
public:
    virtual ~IXMLInvoerType() = default;

    // The <waarden> child, created when missing.
    virtual std::shared_ptr<IXMLWaardenType> Waarden() = 0;

    // The document this element belongs to (a shared handle, not a copy).
    virtual QDomDocument OwnerDocument() const = 0;

    // Saves the whole owner document; see saveDocument().
    void SaveToFile(const QString &fileName) const;
};

using IXMLInvoerTypePtr = std::shared_ptr<IXMLInvoerType>;

class TXMLWaardenType : public IXMLWaardenType
{
public:
    TXMLWaardenType(QDomDocument document, QDomElement element);

    QString Titel() override;
    QString Auteur() override;
    QString Beschrijving() override;
    QString Leesdir() override;
    QString Woordfile() override;
    bool Zinsbegin() override;
    QString Zinsmodel() override;
    void setTitel(const QString &value) override;
    void setAuteur(const QString &value) override;
    void setBeschrijving(const QString &value) override;
    void setLeesdir(const QString &value) override;
    void setWoordfile(const QString &value) override;
    void setZinsbegin(bool value) override;
    void setZinsmodel(const QString &value) override;

private:
    QString value(const QString &name);
    QString laterValue(const QString &name);
    void setValue(const QString &name, const QString &value);

    // The document handle keeps the whole tree alive as long as a view does.
    QDomDocument m_document;
    QDomElement m_element;
};

class TXMLInvoerType : public IXMLInvoerType
{
public:
    TXMLInvoerType(QDomDocument document, QDomElement element);

    std::shared_ptr<IXMLWaardenType> Waarden() override;
    QDomDocument OwnerDocument() const override;

private:
    QDomDocument m_document;
    QDomElement m_element;
};

// A new document in memory: the declaration (version 1.0 only) and an empty
// <invoer>. <waarden> and the values come into being on first access.
IXMLInvoerTypePtr NewInvoer();

// Reads and parses the file; whitespace-only text nodes are dropped, nothing
// external is fetched and no external entity is expanded. Raises the parse
// error "<reason>\r\nLine: <n>\r\n<first 40 characters of line n>", or
// "Interface not supported" when the document element is not <invoer>.
IXMLInvoerTypePtr LoadInvoer(const QString &fileName);

// Writes the whole document, without indentation, in the encoding its
// declaration names (UTF-8 when none). The file is replaced only once the new
// content is complete, so a failing save leaves the old file as it was and
// raises "Cannot create file "<name>". <reason>".
void saveDocument(const QDomDocument &document, const QString &fileName);

// The first child element named exactly `name`; created and appended when
// there is none.
QDomElement childElement(QDomElement parent, const QString &name);
