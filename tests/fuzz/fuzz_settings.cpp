// Loading a settings file, any bytes, and reading the five values: either
// the program's own messages or five texts. A document that loads saves,
// and the saved file loads again with the same five values, or the save is
// refused with its own message and the file is left alone.

#include "FuzzSupport.h"

#include "VelkaroError.h"
#include "xmlSettingsVelkaro.h"

#include <QRegularExpression>

namespace {

struct Values
{
    QString titel, auteur, beschrijving, leesdir, woordfile;
    bool operator==(const Values &) const = default;
};

Values valuesOf(const IXMLInvoerTypePtr &invoer)
{
    Values v;
    v.titel = invoer->Waarden()->Titel();
    v.auteur = invoer->Waarden()->Auteur();
    v.beschrijving = invoer->Waarden()->Beschrijving();
    v.leesdir = invoer->Waarden()->Leesdir();
    v.woordfile = invoer->Waarden()->Woordfile();
    return v;
}

// The reading messages: the parse error (the parser's reason, with any
// character it quotes that cannot be shown given by its code, then
// "Line: n", then at most 40 characters of that line), the wrong document
// element, or a value that is not a single text. All of it valid text, so
// that it can be shown at all.
bool isReadingMessage(const QString &message)
{
    if (!QStringView(message).isValidUtf16())
        return false;
    static const QRegularExpression parseError(
        QStringLiteral("\\A[^\\x00-\\x1F\\x7F]+\\r\\nLine: \\d+\\r\\n[^\\r\\n]{0,40}\\z"));
    static const QRegularExpression notSingle(
        QStringLiteral("\\AElement \"(titel|auteur|beschrijving|leesdir|woordfile)\" does not contain a "
                       "single text node\\z"));
    return message == QStringLiteral("Interface not supported") || notSingle.match(message).hasMatch()
        || parseError.match(message).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = FuzzSupport::writeScratch(QStringLiteral("velkarosetting.xml"), bytes);

    IXMLInvoerTypePtr invoer;
    Values values;
    try {
        invoer = LoadInvoer(file);
        values = valuesOf(invoer);
    } catch (const VelkaroError &e) {
        if (!isReadingMessage(e.message()))
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(e.message()));
        FUZZ_CHECK(isReadingMessage(e.message()));
        return 0;
    }
    // Reading never writes.
    QFile original(file);
    FUZZ_CHECK(original.open(QIODevice::ReadOnly) && original.readAll() == bytes);

    const QString copy = FuzzSupport::writeScratch(QStringLiteral("copy.xml"), "old");
    try {
        invoer->SaveToFile(copy);
    } catch (const VelkaroError &e) {
        FUZZ_CHECK(e.message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(copy)));
        QFile kept(copy);
        FUZZ_CHECK(kept.open(QIODevice::ReadOnly) && kept.readAll() == "old");
        return 0;
    }
    Values again;
    try {
        again = valuesOf(LoadInvoer(copy));
    } catch (const VelkaroError &e) {
        std::fprintf(stderr, "saved file does not load: %s\n", qPrintable(e.message()));
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(again == values);
    return 0;
}
