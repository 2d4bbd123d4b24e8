/*
 * Drives VelkaroLogic through the same handler methods a window would call, with a
 * RecordingDisplay in place of the window. A test usually writes its input into a temporary
 * folder, queues the answer for the coming file dialog, runs a handler, and then compares what the
 * display recorded with the logic's state, its session and the files on disk. Handlers run through
 * runHandler() turn an exception into a text in the display's failures and a false result. The
 * order of steps matters: FormCreate comes first, and a dialog answer must be queued before the
 * handler that asks for it.
 */
#include "RecordingDisplay.h"
#include "TestFixture.h"
#include "TextFile.h"
#include "VelkaroError.h"
#include "VelkaroLogic.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A transcript line in CTM form with `word` as field 4.
QByteArray ctm(const QByteArray &word, QByteArray sep = " ")
{
    // Fields are counted from 0, so the word is field 4 and "0.91" is field 5. A word containing a
    // blank must bring its own quotes, otherwise it would split into two fields.
    return "f" + sep + "1" + sep + "0.50" + sep + "0.25" + sep + word + sep + "0.91";
}

// The line end is also put after the last line, so a test that needs a file without a final line
// break has to build its content by hand.
QByteArray lines(std::initializer_list<QByteArray> l, const QByteArray &eol = "\n")
{
    QByteArray out;
    for (const QByteArray &line : l)
        out += line + eol;
    return out;
}

// The UTF-8 byte-order mark. Tests put it in front of input to show that it is not taken for text,
// and expect it at the start of saved files.
const QByteArray bom("\xEF\xBB\xBF");

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. The private helpers are not slots, so they are not run as tests
// themselves.
class TestLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startUp();
    void exit();
    void failureText_data();
    void failureText();

    void openTranscript_data();
    void openTranscript();
    void openTwiceAddsUp();
    void openCancelled();
    void openFailure_data();
    void openFailure();
    void processReadiness();

    void readWordFile_data();
    void readWordFile();
    void unreadableWordFileKeepsNames();
    void search_data();
    void search();
    void addWord();
    void addEmptyWordAndSave();
    void saveWordFileFails();

    void process();
    void processRewritesLines_data();
    void processRewritesLines();
    void processMatchesNames_data();
    void processMatchesNames();
    void processTwice();
    void processWithEmptyList();
    void processEmptyTranscript();
    void processStopsAtShortLine_data();
    void processStopsAtShortLine();

    void save();
    void saveCancelledOrFailing();

private:
    void start();
    void chooseWordFile(const QString &fileName);
    void open(const QString &fileName);
    // Reads the lines held in memory, which is where processing makes its changes; the file on
    // disk is a separate check.
    QStringList ctmLines() const { return m_logic->session().deCTM().lines().entries(); }

    // The order of these members matters: destruction runs in reverse, so the logic, which was
    // handed a reference to the display, goes before the display, and the folder goes last.
    std::unique_ptr<TempFolder> m_dir;
    std::unique_ptr<RecordingDisplay> m_display;
    std::unique_ptr<VelkaroLogic> m_logic;
};

// Qt Test calls this before each test function and again for each data row, so no row sees words,
// names or failures left by another.
void TestLogic::init()
{
    // The folder has to exist before the logic starts, because the settings location that
    // startUp() checks lies below it.
    m_dir = std::make_unique<TempFolder>();
    m_display = std::make_unique<RecordingDisplay>();
    m_logic = std::make_unique<VelkaroLogic>(*m_display);
}

void TestLogic::cleanup()
{
    // Taken down in the reverse order of init(), since the logic was built on a reference to the
    // display.
    m_logic.reset();
    m_display.reset();
    m_dir.reset();
}

// Brings the logic into the state after window creation. The tests call this first, and a failure
// in FormCreate shows up here as a false result from runHandler().
void TestLogic::start()
{
    QVERIFY(m_logic->runHandler([this] { m_logic->FormCreate(); }));
}

// Answers the open dialog with fileName and presses the word file button. The result of
// runHandler() is dropped on purpose of use: tests with a bad file look at the display's failures
// afterwards.
void TestLogic::chooseWordFile(const QString &fileName)
{
    m_display->openAnswers.append(fileName);
    m_logic->runHandler([this] { m_logic->btWoordfileClick(); });
}

// Same pattern as chooseWordFile(), for the transcript. The answer is appended before the handler
// runs because the handler asks for it while running.
void TestLogic::open(const QString &fileName)
{
    m_display->openAnswers.append(fileName);
    m_logic->runHandler([this] { m_logic->miOpenCTMClick(); });
}

void TestLogic::startUp()
{
    start();
    const RecordingDisplay &d = *m_display;
    QCOMPARE(d.windowPosition, qMakePair(150, 50));
    for (Label footer : {Label::laFooter1, Label::laFooter2, Label::laFooter3})
        QCOMPARE(d.label(footer), QString());
    // Until a word file is read, this label shows its own name as text; readWordFile() checks the
    // count that replaces it.
    QCOMPARE(d.label(Label::laNumHLW), u"laNumHLW"_s);
    QCOMPARE(d.label(Label::laIndex), u"Index Search word"_s);
    QCOMPARE(d.activePage, Page::tiGetallen);
    QVERIFY(!d.miProcessEnabled);
    QVERIFY(!d.miSaveEnabled);
    // A row reads as its two cells joined by a bar, so a lone "|" means that both cells are empty.
    for (int row = 0; row < 10; ++row)
        QCOMPARE(d.row(row), u"|"_s);

    const VelkaroState &s = m_logic->state();
    QCOMPARE(s.dirSetting, m_dir->path(u"config/Velkaro/"_s));
    QCOMPARE(s.fnSetting, u"velkarosetting.xml"_s);
    QCOMPARE(s.deSettingXML, m_dir->path(u"config/Velkaro/velkarosetting.xml"_s));
    QVERIFY2(!QDir(s.dirSetting).exists(), "deriving the location creates nothing");
    QVERIFY(s.fnCTM.isEmpty() && s.fnWoorden.isEmpty() && s.leesDir.isEmpty());
}

void TestLogic::exit()
{
    start();
    m_logic->miExitClick();
    QVERIFY(m_display->closed);
}

// A full stop is added only if the last character has a code above that of '.', U+002E. The digit
// '7' is U+0037, so "Line: 7" gains one; ')' is U+0029 and a blank is U+0020, so those texts stay
// as they are, as do a text already ending in '.' and an empty one.
void TestLogic::failureText_data()
{
    QTest::addColumn<QString>("outer");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("shown");
    QTest::addRow("ends in a letter") << u"Stream write error"_s << false << QString() << u"Stream write error."_s;
    // The rule goes by code: '"' (U+0022) sorts below '.', a typographic quote above.
    QTest::addRow("ends in a straight quote") << u"Interface \"x\""_s << false << QString() << u"Interface \"x\""_s;
    QTest::addRow("ends in a typographic quote") << u"Interface \u201Cx\u201D"_s << false << QString()
                                                 << u"Interface \u201Cx\u201D."_s;
    QTest::addRow("ends in a digit") << u"Line: 7"_s << false << QString() << u"Line: 7."_s;
    QTest::addRow("ends in a parenthesis") << u"List index out of bounds (5)"_s << false << QString()
                                           << u"List index out of bounds (5)"_s;
    QTest::addRow("ends in a full stop") << u"Done."_s << false << QString() << u"Done."_s;
    QTest::addRow("ends in a blank") << u"a "_s << false << QString() << u"a "_s;
    QTest::addRow("empty") << QString() << false << QString() << QString();
    QTest::addRow("innermost message wins") << u"outer"_s << true << u"inner cause"_s << u"inner cause."_s;
    // With nothing to show from the innermost exception, the text falls back to the message around
    // it, and the full stop rule then applies to that one.
    QTest::addRow("empty innermost gives the outer") << u"outer"_s << true << u""_s << u"outer."_s;
}

void TestLogic::failureText()
{
    QFETCH(QString, outer);
    QFETCH(bool, nested);
    QFETCH(QString, inner);
    QFETCH(QString, shown);
    start();
    // The exception is thrown inside the handler itself, so this checks runHandler() alone,
    // without any file or dialog taking part.
    QVERIFY(!m_logic->runHandler([&] {
        if (!nested)
            throw VelkaroError(outer);
        try {
            throw VelkaroError(inner);
        } catch (...) {
            // throw_with_nested() attaches the exception being handled, so it must be called
            // inside the catch block; that makes "inner" the nested cause of "outer".
            std::throw_with_nested(VelkaroError(outer));
        }
    }));
    QCOMPARE(m_display->failures, QStringList{shown});
}

// The unique words are expected sorted and compared without regard to case, while the total counts
// one word per line, repeats included: utrecht, en, utrecht gives 2 unique and 3 in total.
void TestLogic::openTranscript_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QStringList>("unique");
    QTest::addColumn<int>("total");

    QTest::addRow("space separated") << lines({ctm("utrecht"), ctm("en"), ctm("utrecht")}) << QChar(u' ')
                                     << QStringList{u"en"_s, u"utrecht"_s} << 3;
    QTest::addRow("tab separated") << lines({ctm("utrecht", "\t"), ctm("en", "\t")}, "\r\n") << QChar(u'\t')
                                   << QStringList{u"en"_s, u"utrecht"_s} << 2;
    // The first line has no tab, so the separator is a blank for the whole file. The later lines
    // still split at tabs and at runs of mixed blanks: the third one gives f, 1, 0.5, 0.2, c, 0.9,
    // and c is field 4.
    QTest::addRow("first line decides the separator")
        << lines({ctm("a"), ctm("b", "\t"), " f \t 1  0.5\t\t0.2 c 0.9 "}) << QChar(u' ')
        << QStringList{u"a"_s, u"b"_s, u"c"_s} << 3;
    QTest::addRow("seventh field ignored") << lines({ctm("word") + " extra"}) << QChar(u' ')
                                           << QStringList{u"word"_s} << 1;
    // Quotes around a field hold its blank together and are removed, while a quote in the middle
    // of a word stays part of it. The blank, U+0020, sorts before the quote, U+0022, which gives
    // the expected order.
    QTest::addRow("quoted word with a blank") << lines({ctm("\"new york\""), ctm("new\"york")}) << QChar(u' ')
                                              << QStringList{u"new york"_s, u"new\"york"_s} << 2;
    // Both spellings are one entry, and the one met first is kept; the total still counts both
    // lines.
    QTest::addRow("first spelling kept") << lines({ctm("utrecht"), ctm("Utrecht")}) << QChar(u' ')
                                         << QStringList{u"utrecht"_s} << 2;
    // Without removal of the byte-order mark it would stick to the first field, and without a
    // final line break the last line must still count.
    QTest::addRow("no final line break, byte-order mark") << bom + ctm("laatste") << QChar(u' ')
                                                          << QStringList{u"laatste"_s} << 1;
}

void TestLogic::openTranscript()
{
    QFETCH(QByteArray, content);
    QFETCH(QChar, sep);
    QFETCH(QStringList, unique);
    QFETCH(int, total);
    start();
    // Filled beforehand so that the check for an empty memo below proves that opening a transcript
    // clears it.
    m_display->meVervang = QStringList{u"old"_s};
    const QString name = m_dir->write(u"in/t.ctm"_s, content);
    open(name);

    QCOMPARE(m_display->failures, QStringList());
    QCOMPARE(m_display->openRequests.size(), 1);
    // The transcript dialog starts on filter 1 and the word file dialog on filter 2, as
    // readWordFile() checks.
    QCOMPARE(m_display->openRequests[0].filterIndex, 1);
    const VelkaroState &s = m_logic->state();
    QCOMPARE(s.fnCTM, name);
    // The footer shows the name without its folder, whereas fnCTM keeps the full path.
    QCOMPARE(m_display->label(Label::laFooter1), u"t.ctm"_s);
    QCOMPARE(m_logic->session().sep(), sep);
    QCOMPARE(m_logic->session().deWoordenU().entries(), unique);
    QCOMPARE(m_logic->session().deWoordenCount(), total);
    QCOMPARE(m_logic->session().deCTM().lines().entries(), TextFile::readLines(name));
    QCOMPARE(m_display->row(0), u"%1|Number of CTM-words (total)"_s.arg(total));
    QCOMPARE(m_display->row(1), u"%1|Number of CTM-words (unique"_s.arg(unique.size()));
    QVERIFY(m_display->meVervang.isEmpty());
    QVERIFY(!m_display->miProcessEnabled); // no capital-word file yet
}

// Opening does not reset the word counts: three lines read twice give a total of 6. The unique
// count stays at 2, because "B" and "b" are the same word and the second reading brings nothing
// new.
void TestLogic::openTwiceAddsUp()
{
    start();
    const QString name = m_dir->write(u"t.ctm"_s, lines({ctm("a"), ctm("B"), ctm("b")}));
    open(name);
    open(name);
    QCOMPARE(m_display->row(0), u"6|Number of CTM-words (total)"_s);
    QCOMPARE(m_display->row(1), u"2|Number of CTM-words (unique"_s);
    // The dialog shows the name accepted last.
    QCOMPARE(m_display->openRequests[1].fileName, name);
}

void TestLogic::openCancelled()
{
    start();
    const QString name = m_dir->write(u"t.ctm"_s, lines({ctm("a")}));
    open(name);
    m_display->meVervang = QStringList{u"kept"_s};
    // An empty optional stands for a dialog closed without a choice. The memo, the file name and
    // the word count must then all stay as they were.
    m_display->openAnswers.append(std::nullopt);
    m_logic->miOpenCTMClick();
    QCOMPARE(m_display->meVervang, QStringList{u"kept"_s});
    QCOMPARE(m_logic->state().fnCTM, name);
    QCOMPARE(m_logic->session().deWoordenCount(), 1);
}

// There are two kinds of failure. If the file cannot be read at all, the names, the lines and the
// words stay those of the previous transcript. If it is read but a line is too short, the names
// and lines are already those of the new file, and the words found before the bad line have been
// added.
void TestLogic::openFailure_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("namesFollow");
    QTest::addColumn<QStringList>("deCTM");
    QTest::addColumn<QStringList>("unique");

    const QStringList old{QString::fromLatin1(ctm("oud"))};
    // The "%1" is filled with the full path in openFailure(), as the folder differs from run to
    // run. The null content means that no file is written.
    QTest::addRow("missing file") << u"missing.ctm"_s << QByteArray()
        << u"Cannot open file \"%1\". No such file or directory."_s << false << old << QStringList{u"oud"_s};
    // The byte E9 is "é" in Latin-1, but in UTF-8 it opens a longer sequence that the following
    // blank does not continue, so the file cannot be decoded.
    QTest::addRow("not UTF-8") << u"latin1.ctm"_s << lines({ctm("caf\xE9")})
        << noMappingMessage() + u'.' << false << old << QStringList{u"oud"_s};
    QTest::addRow("empty file") << u"empty.ctm"_s << bom << u"List index out of bounds (0)"_s << true
                                << QStringList{} << QStringList{u"oud"_s};
    // Reading needs field 5 even though the word is field 4, so a line with fields 0 to 4 fails
    // and "kort" is not added. All three lines are in deCTM, but of the words only "nieuw" has
    // joined "oud"; "later" is not reached.
    QTest::addRow("five fields") << u"short.ctm"_s << lines({ctm("nieuw"), "f 1 0.5 0.2 kort", ctm("later")})
        << u"List index out of bounds (5)"_s << true
        << QStringList{QString::fromLatin1(ctm("nieuw")), u"f 1 0.5 0.2 kort"_s, QString::fromLatin1(ctm("later"))}
        << QStringList{u"nieuw"_s, u"oud"_s};
    // An empty line also ends the reading, but the failure names index 2 rather than 5.
    QTest::addRow("empty line") << u"gap.ctm"_s << lines({ctm("nieuw"), ""}) << u"List index out of bounds (2)"_s
        << true << QStringList{QString::fromLatin1(ctm("nieuw")), QString()} << QStringList{u"nieuw"_s, u"oud"_s};
}

void TestLogic::openFailure()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(bool, namesFollow);
    QFETCH(QStringList, deCTM);
    QFETCH(QStringList, unique);
    start();
    // A good transcript and a good list are loaded first, so that each row can tell what the
    // failed opening changed from what it left alone.
    const QString oldName = m_dir->write(u"oud.ctm"_s, lines({ctm("oud")}));
    chooseWordFile(m_dir->write(u"list.txt"_s, "Oud\n"));
    open(oldName);
    QVERIFY(m_display->miProcessEnabled);

    const QString name = m_dir->path(fileName);
    // Only a null array skips the write; an empty but non-null one would still create a file.
    if (!content.isNull())
        m_dir->write(fileName, content);
    open(name);

    QCOMPARE(m_display->failures, QStringList{message.contains(u"%1") ? message.arg(name) : message});
    const VelkaroState &s = m_logic->state();
    // A file that could not be read leaves the names on the transcript that
    // deCTM still holds, so "Save" cannot write it over the other file.
    QCOMPARE(s.fnCTM, namesFollow ? name : oldName);
    QCOMPARE(m_display->label(Label::laFooter1), namesFollow ? fileName : u"oud.ctm"_s);
    QCOMPARE(m_logic->session().deCTM().lines().entries(), deCTM);
    QCOMPARE(m_logic->session().deWoordenU().entries(), unique);
    QCOMPARE(m_display->row(0), u"1|Number of CTM-words (total)"_s); // not updated
    QVERIFY(m_display->miProcessEnabled); // not re-evaluated
}

// Processing is offered when both a transcript and a word file are named and present. This is
// worked out when a file is chosen, not continuously, which is why the test chooses the list a
// second time.
void TestLogic::processReadiness()
{
    start();
    const QString transcript = m_dir->write(u"t.ctm"_s, lines({ctm("a")}));
    const QString list = m_dir->write(u"list.txt"_s, "A\n");
    open(transcript);
    QVERIFY(!m_display->miProcessEnabled);
    chooseWordFile(list);
    QVERIFY(m_display->miProcessEnabled);
    // The test looks at the names, not at what was read.
    QVERIFY(QFile::remove(transcript));
    chooseWordFile(list);
    QVERIFY(!m_display->miProcessEnabled);
    // The line is still in memory although its file is gone, so the button's state says nothing
    // about what the session holds.
    QCOMPARE(m_logic->session().deCTM().lineCount(), 1);
}

void TestLogic::readWordFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("list");
    // Entries differing only in case collapse into the one read first: "Utrecht" beats "utrecht",
    // and "amsterdam" beats "Amsterdam". Sorting ignores case as well, so the lower-case
    // "amsterdam" comes first.
    QTest::addRow("sorted, first spelling, empty line dropped")
        << QByteArray("Utrecht\r\namsterdam\r\nutrecht\r\n\r\nAmsterdam\r\n") << QStringList{u"amsterdam"_s, u"Utrecht"_s};
    QTest::addRow("byte-order mark and lone CR") << bom + "Utrecht\ramsterdam\r" << QStringList{u"amsterdam"_s, u"Utrecht"_s};
    // Words from the file are not trimmed, so "Utrecht" and "Utrecht " are two entries, and a line
    // of two blanks is kept because it is not empty. Text typed into the search field is trimmed,
    // as addWord() shows.
    QTest::addRow("blanks are part of an entry")
        << QByteArray("Utrecht \nUtrecht\n  \n") << QStringList{u"  "_s, u"Utrecht"_s, u"Utrecht "_s};
    QTest::addRow("no bytes") << QByteArray() << QStringList{};
    // These bytes are three line breaks, LF, CRLF and CR, with nothing but empty lines between
    // them.
    QTest::addRow("only line breaks") << QByteArray("\n\r\n\r") << QStringList{};
}

void TestLogic::readWordFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, list);
    start();
    const QString name = m_dir->write(u"lists/Hoofdletters.txt"_s, content);
    chooseWordFile(name);

    QCOMPARE(m_display->failures, QStringList());
    QCOMPARE(m_display->openRequests.at(0).filterIndex, 2);
    QCOMPARE(m_logic->session().deHoofd().entries(), list);
    QCOMPARE(m_display->lbHLW, list);
    // The same count must appear in the row, the label and the footer, so all are compared with
    // the size of the expected list.
    const QString n = QString::number(list.size());
    QCOMPARE(m_display->row(2), n + u"|Number of words in the Hoofdletterlijst"_s);
    QCOMPARE(m_display->label(Label::laNumHLW), n + u" Hoofdletterwoorden"_s);
    QCOMPARE(m_display->label(Label::laFooter3), n + u" Capital words read"_s);
    QCOMPARE(m_display->label(Label::laFooter2), u"Hoofdletters.txt"_s);
    QCOMPARE(m_display->editText(Edit::edWoordfile), name);
    QCOMPARE(m_logic->state().fnWoorden, name);
}

void TestLogic::unreadableWordFileKeepsNames()
{
    start();
    const QString good = m_dir->write(u"good.txt"_s, "Utrecht\n");
    // The length is given because the data contains zero bytes; without it the array would end
    // after FF FE 'U', at the first zero.
    const QByteArray utf16("\xFF\xFEU\0t\0", 6);
    const QString bad = m_dir->write(u"utf16.txt"_s, utf16);
    chooseWordFile(good);
    chooseWordFile(bad);

    QCOMPARE(m_display->failures, QStringList{noMappingMessage() + u'.'});
    QCOMPARE(m_logic->state().fnWoorden, good);
    QCOMPARE(m_display->label(Label::laFooter2), u"good.txt"_s);
    QCOMPARE(m_display->editText(Edit::edWoordfile), good);
    QCOMPARE(m_logic->session().deHoofd().entries(), QStringList{u"Utrecht"_s});

    // So saving the list cannot destroy the file that could not be read.
    m_logic->btSaveWoordenClick();
    QCOMPARE(TempFolder::read(bad), utf16);
    QCOMPARE(TempFolder::read(good), bom + "Utrecht\r\n");
}

// The list used in search() is sorted as Amsterdam 0, Leiden 1, Utrecht 2, which are the expected
// indexes. A word that is not found gives -1, which also clears the selection.
void TestLogic::search_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("selection");
    QTest::addRow("other case") << u"UTRECHT"_s << u"Index of UTRECHT: 2"_s << 2;
    // The label repeats the trimmed text in the case in which it was typed, not the spelling found
    // in the list.
    QTest::addRow("blanks trimmed") << u"  leiden \t"_s << u"Index of leiden: 1"_s << 1;
    QTest::addRow("absent") << u"xyz"_s << u"Index of xyz: -1"_s << -1;
    QTest::addRow("empty") << QString() << u"Index of : -1"_s << -1;
}

void TestLogic::search()
{
    QFETCH(QString, typed);
    QFETCH(QString, label);
    QFETCH(int, selection);
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, "Utrecht\nAmsterdam\nLeiden\n"));
    // Starts on an entry that no row expects, so an unchanged selection cannot pass for a result.
    m_display->lbHLWSelection = 0;
    m_display->setEditText(Edit::edZoek, typed);
    m_logic->btZoekClick();
    QCOMPARE(m_display->label(Label::laIndex), label);
    QCOMPARE(m_display->lbHLWSelection, selection);
}

void TestLogic::addWord()
{
    start();
    const QString list = m_dir->write(u"list.txt"_s, "Utrecht\n");
    chooseWordFile(list);
    m_display->setLabelText(Label::laIndex, u"Index of x: -1"_s);

    // The blanks are trimmed before the word is added, and Leiden goes in at its sorted place
    // ahead of Utrecht rather than at the end.
    m_display->setEditText(Edit::edZoek, u"  Leiden "_s);
    m_logic->btAddWoordClick();
    // Already present in another case, so nothing is added and the spelling from the file stays;
    // the count is therefore 2 after both clicks.
    m_display->setEditText(Edit::edZoek, u"utrecht"_s);
    m_logic->btAddWoordClick();

    QCOMPARE(m_logic->session().deHoofd().entries(), (QStringList{u"Leiden"_s, u"Utrecht"_s}));
    QCOMPARE(m_display->lbHLW, (QStringList{u"Leiden"_s, u"Utrecht"_s}));
    QCOMPARE(m_display->lbHLWSelection, -1);
    QCOMPARE(m_display->label(Label::laNumHLW), u"2 Hoofdletterwoorden"_s);
    // Adding writes no file and leaves the other reports alone.
    QCOMPARE(m_display->label(Label::laIndex), u"Index of x: -1"_s);
    QCOMPARE(m_display->label(Label::laFooter3), u"1 Capital words read"_s);
    QCOMPARE(m_display->row(2), u"1|Number of words in the Hoofdletterlijst"_s);
    QCOMPARE(TempFolder::read(list), QByteArray("Utrecht\n"));
}

void TestLogic::addEmptyWordAndSave()
{
    start();
    const QString list = m_dir->write(u"list.txt"_s, "Utrecht\n");
    chooseWordFile(list);
    // The search field was never filled, so this adds an empty word. The second click meets it as
    // a duplicate, leaving two entries in total.
    m_logic->btAddWoordClick();
    m_logic->btAddWoordClick();
    QCOMPARE(m_logic->session().deHoofd().entries(), (QStringList{QString(), u"Utrecht"_s}));
    QCOMPARE(m_display->label(Label::laNumHLW), u"2 Hoofdletterwoorden"_s);

    m_logic->btSaveWoordenClick();
    // The empty word is written as an empty line in front, since it sorts first, and is counted
    // among the 2 words written.
    QCOMPARE(TempFolder::read(list), bom + "\r\nUtrecht\r\n");
    QCOMPARE(m_display->label(Label::laFooter2), u"Woordfile saved as: "_s + list);
    QCOMPARE(m_display->label(Label::laFooter3), u"2 Capital words were written"_s);

    chooseWordFile(list); // reading drops the empty line again
    QCOMPARE(m_logic->session().deHoofd().entries(), QStringList{u"Utrecht"_s});
}

void TestLogic::saveWordFileFails()
{
    start(); // no word file chosen: fnWoorden is empty
    m_display->setLabelText(Label::laFooter2, u"before"_s);
    // The save goes to fnWoorden, which is empty here, so creating the file fails; the footer
    // keeps its text because the report comes only after a successful write.
    QVERIFY(!m_logic->runHandler([this] { m_logic->btSaveWoordenClick(); }));
    QCOMPARE(m_display->failures, QStringList{u"Cannot create file \"\". No such file or directory."_s});
    QCOMPARE(m_display->label(Label::laFooter2), u"before"_s);
}

void TestLogic::process()
{
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, "Utrecht\nAmsterdam\n"));
    open(m_dir->write(u"t.ctm"_s, lines({ctm("utrecht"), ctm("de"), ctm("UTRECHT"), ctm("Utrecht")})));
    // Set to another page so that the return to tiGetallen after a completed pass can be seen.
    m_display->activePage = Page::tiBewerken;
    m_logic->miProcessClick();

    QCOMPARE(m_display->failures, QStringList());
    // The three spellings of Utrecht count as one unique word, while row 4 counts lines: 3,
    // including the line that was already spelled like the list. Amsterdam does not occur, and
    // "de" is not in the list.
    QCOMPARE(m_display->row(3), u"1|Number of unique words that will be replaced"_s);
    QCOMPARE(m_display->row(4), u"3|Total amount of words that was replaced"_s);
    // This memo holds the spelling found in the transcript, once per unique word; meVervangen
    // holds the list's spelling, once per replacement.
    QCOMPARE(m_display->meVervang, QStringList{u"utrecht"_s});
    QCOMPARE(m_display->meVervangen, QStringList(3, u"Utrecht"_s));
    QCOMPARE(ctmLines(), (QStringList{QString::fromLatin1(ctm("Utrecht")), QString::fromLatin1(ctm("de")),
                                      QString::fromLatin1(ctm("Utrecht")), QString::fromLatin1(ctm("Utrecht"))}));
    // After the pass only the matched words remain here, in the list's spelling; "de" is gone.
    QCOMPARE(m_logic->session().deWoordenU().entries(), QStringList{u"Utrecht"_s});
    QCOMPARE(m_display->activePage, Page::tiGetallen);
    QVERIFY(m_display->miSaveEnabled);
}

void TestLogic::processRewritesLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    // A line with a match is built anew from its fields, with one separator between them, so the
    // doubled tab and the trailing blank vanish. A line without a match keeps its text exactly,
    // here with two blanks at the end.
    QTest::addRow("tabs: single tabs")
        << lines({"f\t1\t\t0.5\t0.2\tutrecht\t0.9 \t", "f\t1\t0.5\t0.2\tde\t0.9  "})
        << QStringList{u"f\t1\t0.5\t0.2\tUtrecht\t0.9"_s, u"f\t1\t0.5\t0.2\tde\t0.9  "_s};
    // The separator was settled by the first line, so the tabs of the rewritten second line become
    // blanks. The seventh field, x, is carried along.
    QTest::addRow("no tab in the first line: spaces everywhere")
        << lines({ctm("de"), "  f\t1\t0.5\t0.2\tutrecht\t0.9 x"})
        << QStringList{QString::fromLatin1(ctm("de")), u"f 1 0.5 0.2 Utrecht 0.9 x"_s};
    // A field with a blank in it gets its quotes back, otherwise the rewritten line would split
    // into more fields when read again. This holds for "file a", which was not matched, as well.
    QTest::addRow("quoted fields are written back quoted")
        << lines({"\"file a\" 1 0.5 0.2 \"new york\" 0.9"})
        << QStringList{u"\"file a\" 1 0.5 0.2 \"New York\" 0.9"_s};
    // The literal is split in two because a hexadecimal escape takes in as many hex digits as
    // follow, and the 'c' of "cht" would be one of them.
    QTest::addRow("accented word is another word") << lines({ctm("utr\xC3\xA9" "cht")})
                                                   << QStringList{u"f 1 0.50 0.25 utr\u00E9cht 0.91"_s};
}

void TestLogic::processRewritesLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, "Utrecht\nNew York\n"));
    open(m_dir->write(u"t.ctm"_s, content));
    m_logic->miProcessClick();
    QCOMPARE(m_display->failures, QStringList());
    QCOMPARE(ctmLines(), expected);
}

// Entries of two or more words match runs of lines of one file and channel.
void TestLogic::processMatchesNames_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("words");    // field 4 of each line afterwards
    QTest::addColumn<QStringList>("memo");     // "Words to be replaced"
    QTest::addColumn<int>("replaced");         // row 4

    const QByteArray cities = "New York\nNew York City\nYork\nUtrecht\n";
    // A name counts once in the memo but once per line in row 4: New York covers two lines and
    // Utrecht one, so two entries and 3 replaced.
    QTest::addRow("each line gets its word of the name")
        << cities << lines({ctm("in"), ctm("new"), ctm("york"), ctm("en"), ctm("utrecht")})
        << QStringList{u"in"_s, u"New"_s, u"York"_s, u"en"_s, u"Utrecht"_s} << QStringList{u"New York"_s, u"Utrecht"_s}
        << 3;
    // Three entries could start or match within these lines. "New York City" takes the first
    // three, and the york left over matches on its own: 3 + 1 = 4 lines.
    QTest::addRow("the longest name wins")
        << cities << lines({ctm("new"), ctm("york"), ctm("city"), ctm("york")})
        << QStringList{u"New"_s, u"York"_s, u"City"_s, u"York"_s} << QStringList{u"New York City"_s, u"York"_s} << 4;
    QTest::addRow("a word inside a name is not matched again")
        << QByteArray("York\nNew York\n") << lines({ctm("new"), ctm("YORK")})
        << QStringList{u"New"_s, u"York"_s} << QStringList{u"New York"_s} << 2;
    // Field 1 differs between the lines, so they form no run; york is then still matched as the
    // single word from the list. The next row does the same with field 0.
    QTest::addRow("another channel breaks the name")
        << cities << lines({ctm("new"), "f 2 0.50 0.25 york 0.91"})
        << QStringList{u"new"_s, u"York"_s} << QStringList{u"York"_s} << 1;
    QTest::addRow("another file breaks the name")
        << cities << lines({ctm("new"), "g 1 0.50 0.25 york 0.91"})
        << QStringList{u"new"_s, u"York"_s} << QStringList{u"York"_s} << 1;
    // The two words are there but in the wrong order, and the "new" on the last line has nothing
    // after it, so the look-ahead must stop at the end of the transcript.
    QTest::addRow("half a name at the end is nothing")
        << QByteArray("New York\n") << lines({ctm("york"), ctm("new")})
        << QStringList{u"york"_s, u"new"_s} << QStringList{} << 0;
    QTest::addRow("a quoted field holding the name matches as one word")
        << cities << lines({ctm("\"new york\"")}) << QStringList{u"New York"_s} << QStringList{u"New York"_s} << 1;
    // An entry is a name only if it holds two or more words, and " Utrecht " holds one. It does
    // not match as a single word either, because its blanks are part of the entry.
    QTest::addRow("blanks around one word make no name")
        << QByteArray(" Utrecht \n") << lines({ctm("utrecht"), ctm("utrecht")})
        << QStringList{u"utrecht"_s, u"utrecht"_s} << QStringList{} << 0;
    // Case is ignored but accents are not: cafe noir stays, while café NOIR takes the list's
    // spelling.
    QTest::addRow("accents count in a name as in a word")
        << QByteArray("Caf\xC3\xA9 Noir\n") << lines({ctm("cafe"), ctm("noir"), ctm("caf\xC3\xA9"), ctm("NOIR")})
        << QStringList{u"cafe"_s, u"noir"_s, u"Caf\u00E9"_s, u"Noir"_s} << QStringList{u"Caf\u00E9 Noir"_s} << 2;
}

void TestLogic::processMatchesNames()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, words);
    QFETCH(QStringList, memo);
    QFETCH(int, replaced);
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, list));
    open(m_dir->write(u"t.ctm"_s, content));
    // The second pass works on lines already rewritten and must give the same words, memo and
    // count, so names have to be recognised in the list's spelling too.
    for (int pass = 0; pass < 2; ++pass) {
        m_logic->miProcessClick();
        QCOMPARE(m_display->failures, QStringList());
        QStringList after;
        for (const QString &line : ctmLines())
            after.append(fieldsOf(line).value(4));
        QCOMPARE(after, words);
        QCOMPARE(m_display->meVervangen, memo);
        QCOMPARE(m_display->row(4), u"%1|Total amount of words that was replaced"_s.arg(replaced));
    }
}

// A pass counts matches, not changed lines, so the second one reports the same numbers although no
// text changes: 2 unique words and 3 lines.
void TestLogic::processTwice()
{
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, "Utrecht\nLeiden\n"));
    open(m_dir->write(u"t.ctm"_s, lines({ctm("utrecht"), ctm("de"), ctm("leiden"), ctm("UTRECHT")})));
    m_logic->miProcessClick();
    const QStringList once = ctmLines();
    const QString row3 = m_display->row(3);
    const QString row4 = m_display->row(4);
    m_logic->miProcessClick();
    QCOMPARE(ctmLines(), once);
    QCOMPARE(m_display->row(3), row3);
    QCOMPARE(m_display->row(4), row4);
    // The second pass starts from the list's spellings.
    QCOMPARE(m_display->meVervang, (QStringList{u"Leiden"_s, u"Utrecht"_s}));
}

void TestLogic::processWithEmptyList()
{
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, ""));
    // The doubled blank and the one at the end would be lost if the line were rebuilt, so they
    // show that an unmatched line is left as it was.
    const QByteArray content = lines({"f 1 0.5 0.2  utrecht 0.9 "});
    open(m_dir->write(u"t.ctm"_s, content));
    m_logic->miProcessClick();
    QCOMPARE(m_display->row(3), u"0|Number of unique words that will be replaced"_s);
    QCOMPARE(m_display->row(4), u"0|Total amount of words that was replaced"_s);
    QVERIFY(m_display->meVervang.isEmpty() && m_display->meVervangen.isEmpty());
    QVERIFY(m_logic->session().deWoordenU().isEmpty());
    QCOMPARE(ctmLines(), QStringList{u"f 1 0.5 0.2  utrecht 0.9 "_s});
    // A pass that replaces nothing is still a completed pass, and saving is offered.
    QVERIFY(m_display->miSaveEnabled);
}

void TestLogic::processEmptyTranscript()
{
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, "Utrecht\n"));
    open(m_dir->write(u"empty.ctm"_s, ""));
    m_display->activePage = Page::tiBewerken;
    QVERIFY(!m_logic->runHandler([this] { m_logic->miProcessClick(); }));
    QCOMPARE(m_display->failures.last(), u"List index out of bounds (0)"_s);
    // Row 3 is filled before the lines are visited and row 4 after them, so a pass that breaks off
    // leaves only the first of the two. The page and the save button are also left as they were.
    QCOMPARE(m_display->row(3), u"0|Number of unique words that will be replaced"_s);
    QCOMPARE(m_display->row(4), u"|"_s);
    QCOMPARE(m_display->activePage, Page::tiBewerken);
    QVERIFY(!m_display->miSaveEnabled);
}

void TestLogic::processStopsAtShortLine_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addRow("words") << QByteArray("Utrecht\n");
    // Looking ahead for "Utrecht Centraal" must not fail before the pass
    // reaches the short line itself.
    QTest::addRow("a name looking past the short line") << QByteArray("Utrecht\nUtrecht Centraal\n");
}

void TestLogic::processStopsAtShortLine()
{
    QFETCH(QByteArray, list);
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, list));
    // The middle line ends at field 4. Opening already fails on it, yet all three lines are held,
    // so the pass below meets it again.
    open(m_dir->write(u"t.ctm"_s, lines({ctm("utrecht"), "f 1 0.5 0.2 utrecht", ctm("utrecht")})));
    QVERIFY(!m_logic->runHandler([this] { m_logic->miProcessClick(); }));
    QCOMPARE(m_display->failures.last(), u"List index out of bounds (5)"_s);
    // Lines are changed one by one and nothing is undone on failure: the first line is rewritten,
    // the short one stops the pass, and the third keeps its lower-case word. Saving stays disabled
    // for this half-done result.
    QCOMPARE(m_display->meVervangen, QStringList{u"Utrecht"_s});
    QCOMPARE(ctmLines(), (QStringList{QString::fromLatin1(ctm("Utrecht")), u"f 1 0.5 0.2 utrecht"_s,
                                      QString::fromLatin1(ctm("utrecht"))}));
    QCOMPARE(m_display->row(4), u"|"_s);
    QVERIFY(!m_display->miSaveEnabled);
}

void TestLogic::save()
{
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, "Utrecht\n"));
    // Written with a bare LF and no final line break, so that the saved form below differs: a
    // byte-order mark in front and CRLF after both lines.
    const QString in = m_dir->write(u"t.ctm"_s, ctm("utrecht") + "\n" + ctm("de"));
    open(in);
    m_logic->miProcessClick();
    const QString out = m_dir->write(u"out.ctm"_s, "existing file, replaced without a question");
    m_display->saveAnswers.append(out);
    m_logic->miSaveClick();

    QCOMPARE(m_display->failures, QStringList());
    QCOMPARE(m_display->saveProposals, QStringList{in});
    QCOMPARE(TempFolder::read(out), bom + ctm("Utrecht") + "\r\n" + ctm("de") + "\r\n");
    // Saving under another name does not make that file the current transcript; the dialog had
    // proposed the input name.
    QCOMPARE(m_logic->state().fnCTM, in);
}

void TestLogic::saveCancelledOrFailing()
{
    start();
    chooseWordFile(m_dir->write(u"list.txt"_s, "Utrecht\n"));
    open(m_dir->write(u"t.ctm"_s, lines({ctm("utrecht")})));
    m_logic->miProcessClick();

    const QString out = m_dir->write(u"out.ctm"_s, "keep me");
    m_display->saveAnswers.append(std::nullopt);
    m_logic->miSaveClick();
    // A cancelled dialog must not touch the file, not even to empty it.
    QCOMPARE(TempFolder::read(out), QByteArray("keep me"));

    // Missing folders are not created on saving; the failure names the full path that was asked
    // for.
    const QString noFolder = m_dir->path(u"no/such/folder/out.ctm"_s);
    m_display->saveAnswers.append(noFolder);
    QVERIFY(!m_logic->runHandler([this] { m_logic->miSaveClick(); }));
    QCOMPARE(m_display->failures,
             QStringList{u"Cannot create file \"%1\". No such file or directory."_s.arg(noFolder)});
}

// Starts the tests with a QCoreApplication, so no display system is needed. The moc output is
// included below because a class with Q_OBJECT defined in a .cpp file needs its generated code in
// the same translation unit.
QTEST_GUILESS_MAIN(TestLogic)
#include "tst_logic.moc"
