/*
 * Checks loading, reading, changing and saving of the <invoer> settings document. Most tests write
 * bytes to a file in a temporary folder, load it with LoadInvoer(), go through Waarden() to a
 * value and compare either the value or the error text that errorOf() catches. Load errors have
 * three parts: a reason, a line number and the start of the source line. The save tests load the
 * file again or compare its bytes, so that they judge what reached the disk and not what is still
 * in memory.
 */
#include "TestFixture.h"
#include "VelkaroError.h"
#include "xmlSettingsVelkaro.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestXmlSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each of its data rows, so every row
    // starts with a folder of its own.
    void init();

    void parseErrorMessage_data();
    void parseErrorMessage();
    void unreadableFile();
    void loadFailureMessages_data();
    void loadFailureMessages();
    void withinTheBounds_data();
    void withinTheBounds();
    void wrongDocumentElement_data();
    void wrongDocumentElement();
    void readerForms_data();
    void readerForms();
    void valueRule_data();
    void valueRule();
    void entityDeclarations_data();
    void entityDeclarations();
    void nothingExternalIsRead_data();
    void nothingExternalIsRead();
    void savedValueReadsBack_data();
    void savedValueReadsBack();
    void saveInDeclaredEncoding();
    void saveRefusesWhatXmlCannotHold_data();
    void saveRefusesWhatXmlCannotHold();
    void viewsGoToTheDocument();

private:
    QString path(const QString &name) const { return m_dir->path(name); }
    // Returns the path to hand to LoadInvoer(). Calls that give no name share one file name, so a
    // test that needs several files at once must name the others.
    QString fileWith(const QByteArray &bytes, const QString &name = u"velkarosetting.xml"_s) const
    {
        return m_dir->write(name, bytes);
    }
    // The raw bytes, so encoding and line ends can be compared exactly.
    static QByteArray contentOf(const QString &name) { return TempFolder::read(name); }

    std::unique_ptr<TempFolder> m_dir;
};

void TestXmlSettings::init()
{
    m_dir = std::make_unique<TempFolder>();
}

void TestXmlSettings::parseErrorMessage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    // Empty where there is no source text to show.
    QTest::addColumn<QString>("source"); // what the third line must show

    QTest::addRow("zero bytes") << QByteArray() << 1 << QString();
    QTest::addRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << 1 << QString();
    // The text stops inside a value; the error belongs to the line where the input ends.
    QTest::addRow("truncated in a value")
        << QByteArray("<?xml version=\"1.0\"?>\n<invoer>\n<waarden><titel>Vel") << 3 << u"<waarden><titel>Vel"_s;
    // CR LF counts as one line break. Counted as two, the faulty line would be number 7 instead of
    // 4.
    QTest::addRow("mismatched tag, CR LF")
        << QByteArray("<?xml version=\"1.0\"?>\r\n<invoer>\r\n<waarden>\r\n<titel>x</auteur>\r\n</waarden></invoer>")
        << 4 << u"<titel>x</auteur>"_s;
    QTest::addRow("lone CR line breaks") << QByteArray("<invoer>\r<a>\r</b></invoer>") << 3 << u"</b></invoer>"_s;
    // The tags and text up to </titel> take 39 characters, so the cut falls just after the next
    // "<". What is shown is the start of the line, even when the fault lies further on.
    QTest::addRow("long line cut to 40 characters")
        << QByteArray("<invoer><waarden><titel>Velkaro</titel><auteur>Tessmar</auteur><bad</waarden></invoer>")
        << 1 << u"<invoer><waarden><titel>Velkaro</titel><"_s;
    // The tag takes 7 characters and 33 accented letters fill up the 40. Each such letter is two
    // bytes in UTF-8, so a cut at 40 bytes would fall in the middle of the seventeenth.
    QTest::addRow("40 characters, not bytes")
        << QByteArray("<invoer>\n<titel>\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9</x>")
        << 2 << u"<titel>"_s + QString(33, u'\u00E9');
    QTest::addRow("byte-order mark not shown")
        << QByteArray("\xEF\xBB\xBF<invoer><a></b></invoer>") << 1 << u"<invoer><a></b></invoer>"_s;
    QTest::addRow("two document elements") << QByteArray("<invoer/>\n<invoer/>") << 2 << u"<invoer/>"_s;
    QTest::addRow("text before the document element") << QByteArray("Velkaro") << 1 << u"Velkaro"_s;
}

void TestXmlSettings::parseErrorMessage()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, source);
    const QString fileName = fileWith(file);

    const QString message = errorOf([&] { LoadInvoer(fileName); });

    const QStringList parts = message.split(u"\r\n"_s);
    QCOMPARE(parts.size(), 3);
    // A line break inside the reason would upset readers that split the message into its three
    // parts.
    QVERIFY2(!parts[0].isEmpty() && !parts[0].contains(u'\n'), qPrintable(parts[0]));
    QCOMPARE(parts[1], u"Line: %1"_s.arg(line));
    QCOMPARE(parts[2], source);
    QCOMPARE(contentOf(fileName), file); // loading never writes
}

void TestXmlSettings::unreadableFile()
{
    // A folder cannot be read as a file: the parse error's form, line 0.
    const QStringList parts = errorOf([&] { LoadInvoer(m_dir->path()); }).split(u"\r\n"_s);
    QCOMPARE(parts.size(), 3);
    QVERIFY(!parts[0].isEmpty());
    QCOMPARE(parts[1], u"Line: 0"_s);
    QCOMPARE(parts[2], QString());
}

// A document nested `depth` elements deep below <waarden>.
QByteArray nested(int depth)
{
    // <invoer> and <waarden> are two levels themselves, so nested(254) reaches 256 levels and
    // nested(255) reaches 257.
    return "<invoer><waarden><titel>T</titel>" + QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth)
        + "</waarden></invoer>";
}

// A valid document of `size` bytes, padded with blanks between elements
// (dropped on loading, so it saves small).
QByteArray padded(qsizetype size)
{
    const QByteArray head = "<invoer><waarden><titel>T</titel></waarden>";
    const QByteArray tail = "</invoer>";
    // Head and tail take 52 bytes, so a size of 1,048,576 gets 1,048,524 blanks. The size must not
    // be below 52.
    return head + QByteArray(size - head.size() - tail.size(), ' ') + tail;
}

void TestXmlSettings::loadFailureMessages_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    // Searched for with contains(), so an empty text matches any reason.
    QTest::addColumn<QString>("reason"); // a part of the first line

    const auto regression = [](const char *name) {
        const QString fixture = QFINDTESTDATA(QStringLiteral("fuzz/regressions/settings/%1").arg(QLatin1StringView(name)));
        if (fixture.isEmpty())
            qFatal("missing fixture %s", name);
        return TempFolder::read(fixture);
    };
    // Before it is parsed: 20 MB of empty elements would take gigabytes.
    QTest::addRow("over a mebibyte") << padded((1 << 20) + 1) << 0 << u"1 MiB"_s;
    // One level over the limit; withinTheBounds() has the deepest document that is accepted.
    QTest::addRow("nested deeper than 256 elements") << nested(255) << 1 << u"256"_s;
    // Far past the limit, where code that calls itself for every level could run out of stack.
    QTest::addRow("nested 100,000 deep") << nested(100000) << 1 << u"256"_s;
    // The reader names the character it refuses; as a code it can be read.
    QTest::addRow("control character in a value")
        << QByteArray("<invoer><waarden><titel>a\x01</titel></waarden></invoer>") << 1 << u"'U+0001'"_s;
    // No reason is given for these two rows, so they check the form of the message, the line and
    // that the text can be shown.
    QTest::addRow("fuzz: UTF-16 mark, then junk") << regression("utf16-mark-then-junk.bin") << 1 << QString();
    QTest::addRow("fuzz: lone surrogate in the line") << regression("utf16-lone-surrogate-line.bin") << 1 << QString();
}

void TestXmlSettings::loadFailureMessages()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, reason);
    const QString fileName = fileWith(file);

    // Every failure has the parse error's three lines, each of them text
    // that can be shown: no lone surrogate, no control character in the
    // reason, at most 40 characters of the source.
    const QString message = errorOf([&] { LoadInvoer(fileName); });
    const QStringList parts = message.split(u"\r\n"_s);
    QCOMPARE(parts.size(), 3);
    QVERIFY2(!parts[0].isEmpty() && parts[0].contains(reason), qPrintable(parts[0]));
    // isSurrogate() is true for either half of a pair, so the reason may hold no character outside
    // the BMP, not even a complete one.
    for (const QChar c : parts[0])
        QVERIFY2(c.unicode() >= 0x20 && !c.isSurrogate(), qPrintable(parts[0]));
    QCOMPARE(parts[1], u"Line: %1"_s.arg(line));
    // Here complete surrogate pairs are allowed and only a lone half fails. A cut between the two
    // halves would leave one.
    QVERIFY(QStringView(parts[2]).isValidUtf16());
    // Counts code points: a character outside the BMP is two QChars but counts once towards the
    // 40.
    QVERIFY2(parts[2].toUcs4().size() <= 40, qPrintable(parts[2]));
    QCOMPARE(contentOf(fileName), file);
}

void TestXmlSettings::withinTheBounds_data()
{
    QTest::addColumn<QByteArray>("file");
    // Exactly 1,048,576 bytes; one byte more is refused.
    QTest::addRow("one mebibyte") << padded(1 << 20);
    QTest::addRow("nested 256 elements deep") << nested(254);
}

void TestXmlSettings::withinTheBounds()
{
    // What is just within the bounds loads, saves and loads again.
    QFETCH(QByteArray, file);
    const QString fileName = fileWith(file);
    const IXMLInvoerTypePtr invoer = LoadInvoer(fileName);
    QCOMPARE(invoer->Waarden()->Titel(), u"T"_s);
    // A different value, so that a save that wrote nothing would show up as "T" on the second
    // load.
    invoer->Waarden()->setTitel(u"U"_s);
    invoer->SaveToFile(fileName);
    QCOMPARE(LoadInvoer(fileName)->Waarden()->Titel(), u"U"_s);
}

void TestXmlSettings::wrongDocumentElement_data()
{
    QTest::addColumn<QByteArray>("file");
    // XML names are case-sensitive, so this is another element.
    QTest::addRow("Invoer") << QByteArray("<?xml version=\"1.0\"?><Invoer><waarden/></Invoer>");
    // An <invoer> further down does not count; it must be the document element itself.
    QTest::addRow("another name") << QByteArray("<settings><invoer/></settings>");
    // The local name matches, but the prefix puts it in a namespace.
    QTest::addRow("prefixed") << QByteArray("<x:invoer xmlns:x=\"urn:x\"/>");
}

void TestXmlSettings::wrongDocumentElement()
{
    QFETCH(QByteArray, file);
    // These files are well formed, so the error is this one sentence and not the parse error's
    // three lines.
    QCOMPARE(errorOf([&] { LoadInvoer(fileWith(file)); }), u"Interface not supported"_s);
}

void TestXmlSettings::readerForms_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("titel");

    // The line breaks and indents between the elements must not get in the way of finding
    // <waarden> and <titel>.
    QTest::addRow("byte-order mark and CR LF")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<invoer>\r\n  <waarden>\r\n    <titel>Caf\xC3\xA9</titel>"
                      "\r\n  </waarden>\r\n</invoer>\r\n")
        << u"Caf\u00E9"_s;
    QTest::addRow("LF, no declaration") << QByteArray("<invoer>\n<waarden>\n<titel>T</titel>\n</waarden>\n</invoer>\n")
                                        << u"T"_s;
    // Both forms of an empty element read as an empty value. QCOMPARE makes no difference between
    // a null and an empty QString.
    QTest::addRow("short empty element") << QByteArray("<invoer><waarden><titel/></waarden></invoer>") << QString();
    QTest::addRow("long empty element") << QByteArray("<invoer><waarden><titel></titel></waarden></invoer>")
                                        << QString();
    // The single byte E9 is not valid UTF-8 here, so the value comes out right only if the
    // declared encoding is used.
    QTest::addRow("declared ISO-8859-1")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><invoer><waarden><titel>Caf\xE9</titel>"
                      "</waarden></invoer>")
        << u"Caf\u00E9"_s;
    // The text contains zero bytes, at which the plain QByteArray constructor would stop; hence
    // the explicit length: 2 bytes for the mark and 52 characters of 2 bytes. There is no
    // declaration, so the mark alone tells the encoding.
    QTest::addRow("UTF-16 with byte-order mark")
        << QByteArray::fromRawData("\xFF\xFE<\0i\0n\0v\0o\0e\0r\0>\0<\0w\0a\0a\0r\0d\0e\0n\0>\0<\0t\0i\0t\0e\0l\0>\0"
                                   "\xE9\0<\0/\0t\0i\0t\0e\0l\0>\0<\0/\0w\0a\0a\0r\0d\0e\0n\0>\0<\0/\0i\0n\0v\0o\0e\0r\0>\0",
                                   106)
        << u"\u00E9"_s;
}

void TestXmlSettings::readerForms()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, titel);
    QCOMPARE(LoadInvoer(fileWith(file))->Waarden()->Titel(), titel);
}

void TestXmlSettings::valueRule_data()
{
    QTest::addColumn<QByteArray>("waarden"); // content of <waarden>
    QTest::addColumn<QString>("titel");
    // Empty where the value can be read and set.
    QTest::addColumn<QString>("error");

    const QString notSingle = u"Element \"titel\" does not contain a single text node"_s;
    QTest::addRow("blanks kept around text") << QByteArray("<titel>  A  </titel>") << u"  A  "_s << QString();
    // Blanks count as part of a value only when there is other text beside them.
    QTest::addRow("blanks only read as empty") << QByteArray("<titel> \t\r\n </titel>") << QString() << QString();
    QTest::addRow("CDATA section") << QByteArray("<titel><![CDATA[a <b> & c]]></titel>") << u"a <b> & c"_s
                                   << QString();
    // Hex 55 is "U" and decimal 233 is the accented e, so both ways of writing a character code
    // are covered.
    QTest::addRow("references resolved") << QByteArray("<titel>&#x55;trecht &lt;&amp;&gt; &#233;</titel>")
                                         << u"Utrecht <&> \u00E9"_s << QString();
    QTest::addRow("first of two") << QByteArray("<titel>A</titel><titel>B</titel>") << u"A"_s << QString();
    // The element asked for is absent, which reads as empty and is no error.
    QTest::addRow("name is case-sensitive") << QByteArray("<Titel>A</Titel>") << QString() << QString();
    QTest::addRow("attributes ignored") << QByteArray("<titel lang=\"nl\">A</titel>") << u"A"_s << QString();
    QTest::addRow("text and comment") << QByteArray("<titel>A<!-- c --></titel>") << QString() << notSingle;
    // A single child is not enough; it must be text.
    QTest::addRow("comment only") << QByteArray("<titel><!-- c --></titel>") << QString() << notSingle;
    QTest::addRow("child element") << QByteArray("<titel><b>A</b></titel>") << QString() << notSingle;
    QTest::addRow("processing instruction") << QByteArray("<titel><?pi x?></titel>") << QString() << notSingle;
    // The value must be one node: text followed by a CDATA section is two.
    QTest::addRow("text and CDATA") << QByteArray("<titel>A<![CDATA[B]]></titel>") << QString() << notSingle;
}

void TestXmlSettings::valueRule()
{
    QFETCH(QByteArray, waarden);
    QFETCH(QString, titel);
    QFETCH(QString, error);
    // Loads outside errorOf(), because the file itself is acceptable: the rule on single text
    // nodes applies when a value is read or set.
    const IXMLInvoerTypePtr invoer = LoadInvoer(fileWith("<invoer><waarden>" + waarden + "</waarden></invoer>"));

    QString read;
    // When Titel() throws, the assignment does not happen and `read` stays empty, as the rows with
    // an error expect.
    QCOMPARE(errorOf([&] { read = invoer->Waarden()->Titel(); }), error);
    QCOMPARE(read, titel);
    // The setter makes the same check; where it passes only the text changes.
    QCOMPARE(errorOf([&] { invoer->Waarden()->setTitel(u"new"_s); }), error);
    // In the row with <Titel>, and no <titel>, this also shows that setting a value adds the
    // element.
    if (error.isEmpty())
        QCOMPARE(invoer->Waarden()->Titel(), u"new"_s);
}

void TestXmlSettings::entityDeclarations_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("titel"); // empty: refused

    // lol0 is 3 characters and each further entity repeats the one before it ten times, so lol9
    // would come to 3 * 10^9 characters from a file of about a kilobyte.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE invoer [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&lol" + QByteArray::number(i - 1) + ';';
        laughs += "\">\n";
    }
    laughs += "]>\n<invoer><waarden><titel>&lol9;</titel></waarden></invoer>";
    QTest::addRow("billion laughs") << laughs << QString();

    // Each entity stays under the parser's limit; the many references do not.
    QByteArray quadratic = "<!DOCTYPE invoer [<!ENTITY a \"" + QByteArray(4000, 'a') + "\">]><invoer><waarden><titel>";
    // 20,000 references to 4,000 characters would make 80 million, while the file stays near 64
    // KB. The limit on file size does not catch this; the limit on expansion has to.
    for (int i = 0; i < 20000; ++i)
        quadratic += "&a;";
    quadratic += "</titel></waarden></invoer>";
    QTest::addRow("quadratic blow-up") << quadratic << QString();

    // Declaring entities is not refused as such. The &amp; inside the entity is resolved as well.
    QTest::addRow("a few internal entities")
        << QByteArray("<!DOCTYPE invoer [<!ENTITY firma \"Tessmar &amp; Co\"><!ENTITY stad \"Utrecht\">]>"
                      "<invoer><waarden><titel>&firma; in &stad;</titel></waarden></invoer>")
        << u"Tessmar & Co in Utrecht"_s;
}

void TestXmlSettings::entityDeclarations()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, titel);

    QString read;
    const QString error = errorOf([&] { read = LoadInvoer(fileWith(file))->Waarden()->Titel(); });
    // For a refused file the form of the message is checked, but not which line it names.
    if (titel.isEmpty()) {
        QCOMPARE(error.split(u"\r\n"_s).size(), 3);
        QVERIFY(error.split(u"\r\n"_s).at(1).startsWith(u"Line: "_s));
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(read, titel);
    }
}

void TestXmlSettings::nothingExternalIsRead_data()
{
    QTest::addColumn<QByteArray>("file"); // %1: the folder of the secret files

    // Entity e stands for the contents of the text file, which would become the title if it were
    // fetched.
    QTest::addRow("external entity")
        << QByteArray("<!DOCTYPE invoer [<!ENTITY e SYSTEM \"file://%1/secret.txt\">]>"
                      "<invoer><waarden><titel>&e;</titel></waarden></invoer>");
    // Entity t is declared nowhere but in the DTD file, so its text can appear only if that file
    // was read.
    QTest::addRow("external DTD")
        << QByteArray("<!DOCTYPE invoer SYSTEM \"file://%1/secret.dtd\">"
                      "<invoer><waarden><titel>&t;</titel></waarden></invoer>");
    // As above, but the DTD file is drawn in from within the internal subset. arg() leaves "% p"
    // and "%p;" alone, since a place marker needs a digit after the percent sign.
    QTest::addRow("external parameter entity")
        << QByteArray("<!DOCTYPE invoer [<!ENTITY % p SYSTEM \"file://%1/secret.dtd\"> %p;]>"
                      "<invoer><waarden><titel>&t;</titel></waarden></invoer>");
}

void TestXmlSettings::nothingExternalIsRead()
{
    QFETCH(QByteArray, file);
    // Both files really exist, so a parser that followed the reference would find them, and an
    // empty result is not due to a missing file.
    fileWith("SECRET", u"secret.txt"_s);
    fileWith("<!ENTITY t \"SECRET\">", u"secret.dtd"_s);

    // Refusing the file or reading it without the secret are both safe.
    QString read;
    errorOf([&] { read = LoadInvoer(fileWith(QString::fromUtf8(file).arg(m_dir->path()).toUtf8()))
                             ->Waarden()
                             ->Titel(); });
    QVERIFY2(!read.contains(u"SECRET"_s), qPrintable(read));
}

void TestXmlSettings::savedValueReadsBack_data()
{
    // Decides what the setter finds: a CDATA section, a text node or no node at all.
    QTest::addColumn<QByteArray>("titel"); // the element as the file has it
    QTest::addColumn<QString>("value");

    // A CDATA section ends at the first "]]>", so this value cannot be written into one as it
    // stands, yet it must read back as one value.
    QTest::addRow("CDATA given a \"]]>\"") << QByteArray("<titel><![CDATA[x]]></titel>") << u"a]]>b"_s;
    // XML does not allow a bare "]]>" in text either; the ">" has to be escaped.
    QTest::addRow("text given a \"]]>\"") << QByteArray("<titel>x</titel>") << u"a]]>b"_s;
    QTest::addRow("markup characters") << QByteArray("<titel/>") << u"<a href=\"x\">&amp;'</a>"_s;
    // An XML reader turns CR LF and a lone CR into LF. The CRs survive only if they are written as
    // character references.
    QTest::addRow("line breaks") << QByteArray("<titel/>") << u"one\r\ntwo\rthree\nfour"_s;
    QTest::addRow("tabs and blanks around") << QByteArray("<titel/>") << u"\t x \t"_s;
    // A surrogate pair in the QString; it must reach the file as one character.
    QTest::addRow("outside the BMP") << QByteArray("<titel/>") << u"\U0001F600 \u00E9"_s;
}

void TestXmlSettings::savedValueReadsBack()
{
    QFETCH(QByteArray, titel);
    QFETCH(QString, value);
    const QString fileName = fileWith("<invoer><waarden>" + titel + "</waarden></invoer>");
    const IXMLInvoerTypePtr invoer = LoadInvoer(fileName);
    invoer->Waarden()->setTitel(value);
    invoer->SaveToFile(fileName);
    // Loads the file anew, so the value has gone through both writer and reader.
    QCOMPARE(LoadInvoer(fileName)->Waarden()->Titel(), value);
}

void TestXmlSettings::saveInDeclaredEncoding()
{
    const QByteArray original("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><invoer><waarden><titel>Caf\xE9</titel>"
                              "</waarden></invoer>");
    const QString fileName = fileWith(original);
    const IXMLInvoerTypePtr invoer = LoadInvoer(fileName);
    invoer->Waarden()->setTitel(u"Na\u00EFef"_s);
    invoer->SaveToFile(fileName);
    // The literal is split because a hex escape takes in every hex digit that follows, and "e" and
    // "f" are hex digits. The byte EF is the i with diaeresis in ISO-8859-1.
    QVERIFY(contentOf(fileName).contains("<titel>Na\xEF" "ef</titel>"));
    QCOMPARE(LoadInvoer(fileName)->Waarden()->Titel(), u"Na\u00EFef"_s);

    // A character the declared encoding lacks is not written as a substitute.
    const QByteArray saved = contentOf(fileName);
    invoer->Waarden()->setTitel(u"\u4E2D"_s);
    QVERIFY(errorOf([&] { invoer->SaveToFile(fileName); }).startsWith(u"Cannot create file \""_s));
    QCOMPARE(contentOf(fileName), saved);
}

void TestXmlSettings::saveRefusesWhatXmlCannotHold_data()
{
    QTest::addColumn<QString>("value");
    // XML 1.0 has no way to write U+0001, not even as a character reference.
    QTest::addRow("control character") << u"a\u0001b"_s;
    QTest::addRow("lone surrogate") << QString(QChar(0xD800));
    // The letters alone fill the loader's 1 MiB; with the tags around them the file would be too
    // large to load again.
    QTest::addRow("more than the loader reads back") << QString(1 << 20, u'a');
}

void TestXmlSettings::saveRefusesWhatXmlCannotHold()
{
    QFETCH(QString, value);
    const QByteArray original("<invoer><waarden><titel>old</titel></waarden></invoer>");
    const QString fileName = fileWith(original);
    const IXMLInvoerTypePtr invoer = LoadInvoer(fileName);
    // The setter takes the value without complaint; the refusal comes on saving.
    invoer->Waarden()->setTitel(value);
    const QString error = errorOf([&] { invoer->SaveToFile(fileName); });
    QVERIFY2(error.startsWith(u"Cannot create file \"%1\". "_s.arg(fileName)), qPrintable(error));
    // The old file must survive a refused save, so it must not be emptied or partly overwritten
    // before the new content is known to be good.
    QCOMPARE(contentOf(fileName), original);
}

void TestXmlSettings::viewsGoToTheDocument()
{
    // A view alone keeps the document, and two views see one document.
    const std::shared_ptr<IXMLWaardenType> first = NewInvoer()->Waarden();
    // The object that NewInvoer() returned was a temporary and is gone by now. The view must still
    // have a document to write to.
    first->setTitel(u"one"_s);
    QCOMPARE(first->Titel(), u"one"_s);

    const IXMLInvoerTypePtr invoer = NewInvoer();
    const std::shared_ptr<IXMLWaardenType> a = invoer->Waarden();
    const std::shared_ptr<IXMLWaardenType> b = invoer->Waarden();
    a->setAuteur(u"A"_s);
    QCOMPARE(b->Auteur(), u"A"_s);
    // An indent of -1 makes Qt add no line breaks or blanks between the elements. Asking for
    // Waarden() twice made one <waarden>, and the title that was not set has no element.
    QCOMPARE(invoer->OwnerDocument().toString(-1),
             u"<?xml version=\"1.0\"?>\n<invoer><waarden><auteur>A</auteur></waarden></invoer>"_s);
}

QTEST_GUILESS_MAIN(TestXmlSettings)
#include "tst_xmlsettings.moc"
