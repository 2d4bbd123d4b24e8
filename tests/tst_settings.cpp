/*
 * Drives the settings logic against real files in a temporary folder and a recording display, then
 * compares the file's bytes, the recorded texts and the logic's state. init makes a new folder and
 * moves the process into its work subfolder; startUp builds display, logic and settings logic anew
 * and runs FormCreate, so a second call in one test acts as a restart over the same files. In
 * between, tests set edits on the display, call a click handler directly and get its error back as
 * text through errorOf. The working directory and the deSettings document live outside the
 * fixture, so two of these tests cannot share a process at the same time.
 */
#include "defSettingsVelkaro.h"
#include "RecordingDisplay.h"
#include "TestFixture.h"
#include "VelkaroError.h"
#include "VelkaroSettingsLogic.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// The plain text as an edit shows it. createdFile holds the same sentence with its > escaped as
// &gt;, so the two must be changed together.
const QString defaultBeschrijving = u"Replacement of words in a CTM-file that needs to be written with one or more "
                                    u"capitals. For example utrecht -> Utrecht"_s;

// What a first start writes, with the settings folder in place of %1.
const QString createdFile =
    u"<?xml version=\"1.0\"?>\n<invoer><waarden><titel>Velkaro</titel><auteur>Tessmar</auteur>"
    u"<beschrijving>Replacement of words in a CTM-file that needs to be written with one or more capitals. "
    u"For example utrecht -&gt; Utrecht</beschrijving><leesdir>%1</leesdir>"
    u"<woordfile>Hoofdletters.txt</woordfile></waarden></invoer>"_s;

// A settings file as the program writes it, with the given woordfile.
QByteArray settingsWith(const QString &woordfile)
{
    // %1 is filled in without escaping, so the name must not contain & or <. The other values are
    // fixed because tests expect them later, above all /data/ as the folder in which dialogs
    // start.
    return (u"<?xml version=\"1.0\"?>\n<invoer><waarden><titel>T</titel><auteur>A</auteur>"
            u"<beschrijving>B</beschrijving><leesdir>/data/</leesdir><woordfile>%1</woordfile>"
            u"</waarden></invoer>"_s)
        .arg(woordfile)
        .toUtf8();
}

// The process's file-size limit, lowered for one scope so that a write fails
// even for root, whom folder permissions do not stop.
class FileSizeLimit
{
public:
    // Only the soft limit is lowered. The hard limit stays as it was, which is what lets the
    // destructor raise the soft limit again without privileges.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // Past the limit the kernel sends SIGXFSZ, whose default action ends the process. With the
        // signal ignored the write fails with EFBIG instead, and the program sees an ordinary
        // write error.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        // RLIM_INFINITY asks for no limit. Under a finite hard limit setrlimit refuses that value
        // and the old limit stays, which serves callers that want no shortage just as well.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit goes back before the handler. The other way round, a write in between could meet
    // the low limit with the default signal action in force and end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

// Qt Test calls init and cleanup around each test function, and around each row when rows are
// supplied, so no row sees files left by the one before.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Qt Test pairs a slot named X_data with the slot X by name, so the two have to be renamed
    // together.
    void firstStart_data();
    void firstStart();
    void firstStartReadsWordFileInWorkingFolder();
    void firstStartThatCannotSave();
    void secondStartReadsWithoutWriting();
    void missingElementsAppendedInAccessOrder_data();
    void missingElementsAppendedInAccessOrder();
    void handEditedFile();
    void unusableFileStopsStartUp_data();
    void unusableFileStopsStartUp();
    void saveTheseSettings_data();
    void saveTheseSettings();
    void woordfileThatDoesNotExist();
    void unreadableWoordfileIsNotNamed();
    void folderPicker_data();
    void folderPicker();
    void failingSaveKeepsOldFile_data();
    void failingSaveKeepsOldFile();
    void sentenceStartsAsTheFileSays_data();
    void sentenceStartsAsTheFileSays();
    void sentenceStartsRoundTrip();

private:
    QString configHome() const { return m_dir->configHome(); }
    // The trailing slash matters: this exact string is also the expected default leesdir, both in
    // the created file and in the edit.
    QString settingsFolder() const { return configHome() + u"/Velkaro/"_s; }
    QString settingsFile() const { return settingsFolder() + u"velkarosetting.xml"_s; }
    // An empty name gives the work folder itself, which is how init uses it.
    QString workFile(const QString &name) const { return m_dir->path(u"work/"_s + name); }

    // A new window: new display, new logic, start-up run. Returns the error
    // that stopped the start-up, or an empty text.
    QString startUp();
    void writeSettings(const QByteArray &bytes);
    // Takes absolute paths as well as names relative to the temporary folder:
    // sentenceStartsRoundTrip writes "bad.model" and finds it again at m_dir->path.
    void writeFile(const QString &name, const QByteArray &bytes) const { m_dir->write(name, bytes); }
    // A file that does not exist reads as "<missing>", so a comparison can tell it from an empty
    // one.
    static QByteArray contentOf(const QString &name) { return TempFolder::read(name); }

    std::unique_ptr<TempFolder> m_dir;
    // The working directory from before init, to which cleanup returns.
    QString m_savedCurrent;
    // m_logic is built on *m_display and m_settings on *m_logic. Declared in this order, they are
    // also destroyed in the right one: the user before what it uses.
    std::unique_ptr<RecordingDisplay> m_display;
    std::unique_ptr<VelkaroLogic> m_logic;
    std::unique_ptr<VelkaroSettingsLogic> m_settings;
};

// Saves the current directory before changing it. The change is what makes a bare woordfile name
// resolve inside the temporary folder rather than wherever the test was launched.
void TestSettings::init()
{
    m_dir = std::make_unique<TempFolder>();
    QVERIFY(QDir(m_dir->path()).mkdir(u"work"_s));
    m_savedCurrent = QDir::currentPath();
    // "Hoofdletters.txt" and other bare names are looked for here.
    QVERIFY(QDir::setCurrent(workFile(QString())));
}

// Takes the objects down in reverse order of construction and leaves the work folder before
// deleting it. Otherwise the process would stay in a directory that no longer exists, and relative
// names would stop resolving.
void TestSettings::cleanup()
{
    m_settings.reset();
    m_logic.reset();
    m_display.reset();
    QDir::setCurrent(m_savedCurrent);
    m_dir.reset();
}

// The old settings logic and logic go first, because assigning m_display destroys the display they
// were built on. Files are left alone, but texts typed into the old display are gone: a test that
// needs them after a restart has to copy them beforehand.
QString TestSettings::startUp()
{
    m_settings.reset();
    m_logic.reset();
    m_display = std::make_unique<RecordingDisplay>();
    m_logic = std::make_unique<VelkaroLogic>(*m_display);
    m_settings = std::make_unique<VelkaroSettingsLogic>(*m_logic);
    return errorOf([&] { m_logic->FormCreate(); });
}

// Makes the folder as well, since before a first start it does not exist yet.
void TestSettings::writeSettings(const QByteArray &bytes)
{
    QDir().mkpath(settingsFolder());
    writeFile(settingsFile(), bytes);
}

// ---------------------------------------------------------------------------

void TestSettings::firstStart_data()
{
    QTest::addColumn<QString>("existing"); // folders present before the start
    QTest::addRow("no config folder at all") << QString();
    QTest::addRow("config folder without Velkaro") << u"config"_s;
    QTest::addRow("Velkaro folder without settings file") << u"config/Velkaro"_s;
}

// All three rows must end in the same file and the same display, whichever folders were there
// already.
void TestSettings::firstStart()
{
    QFETCH(QString, existing);
    if (!existing.isEmpty())
        QVERIFY(QDir(m_dir->path()).mkpath(existing));

    QCOMPARE(startUp(), QString());

    // A comparison of the whole file, which also fixes the line break after the declaration and
    // the absence of one at the end.
    QCOMPARE(contentOf(settingsFile()), createdFile.arg(settingsFolder()).toUtf8());
    QCOMPARE(m_display->label(Label::laFilenaam),
             u"Settingfile "_s + settingsFile() + u" succesful created"_s);
    QCOMPARE(m_display->edits.value(Edit::edTitel), u"Velkaro"_s);
    QCOMPARE(m_display->edits.value(Edit::edDescription), defaultBeschrijving);
    // Fixes the constant itself: 77 characters in the first literal, with its closing space, and
    // 40 in the second. A lost or doubled space at the join would show here.
    QCOMPARE(defaultBeschrijving.size(), 117);
    QCOMPARE(m_display->edits.value(Edit::edLeesDir), settingsFolder());
    QCOMPARE(m_display->edits.value(Edit::edWoordfile), u"Hoofdletters.txt"_s);
    QCOMPARE(m_logic->state().leesDir, settingsFolder());
    QCOMPARE(m_logic->state().openDialogInitialDir, settingsFolder());
    QCOMPARE(m_logic->state().fnWoorden, u"Hoofdletters.txt"_s);
    // The work folder holds no Hoofdletters.txt in this test. A missing word list is no error: the
    // list stays empty and the start runs on to select its page.
    QVERIFY(m_logic->session().deHoofd().isEmpty());
    QCOMPARE(m_display->label(Label::laFooter3), QString());
    QVERIFY(!m_display->miProcessEnabled);
    QCOMPARE(m_display->activePage, Page::tiGetallen);
    QVERIFY(m_display->failures.isEmpty());
}

void TestSettings::firstStartReadsWordFileInWorkingFolder()
{
    // Written in the order Utrecht, Amsterdam and expected back sorted. The bare name is found
    // through the working folder, not through leesDir, which is the settings folder here.
    writeFile(workFile(u"Hoofdletters.txt"_s), "Utrecht\r\nAmsterdam\r\n");
    QCOMPARE(startUp(), QString());
    QCOMPARE(m_logic->session().deHoofd().entries(), (QStringList{u"Amsterdam"_s, u"Utrecht"_s}));
    QCOMPARE(m_display->label(Label::laFooter3), u"2 Capital words read"_s);
    QVERIFY(!m_display->miProcessEnabled); // no transcript yet
}

void TestSettings::firstStartThatCannotSave()
{
    // The config folder is a file: neither the folder nor the settings can be made.
    writeFile(configHome(), "not a folder");
    const QString error = startUp();
    // Only the start is compared, because the system's own reason follows and differs between
    // platforms.
    QVERIFY2(error.startsWith(u"Cannot create file \"%1\". "_s.arg(settingsFile())), qPrintable(error));
    // An untouched laFilenaam still reads as its own name, so this shows that the start stopped
    // before reporting a created file. For the same reason no page has been selected.
    QCOMPARE(m_display->label(Label::laFilenaam), u"laFilenaam"_s);
    QCOMPARE(m_display->activePage, std::nullopt);
    QCOMPARE(contentOf(configHome()), QByteArray("not a folder"));
}

void TestSettings::secondStartReadsWithoutWriting()
{
    QCOMPARE(startUp(), QString());
    // A copy, because the next startUp replaces the display.
    const QMap<Edit, QString> firstEdits = m_display->edits;
    // Rewriting the same bytes would not show in the content. With the file dated three years
    // back, a write would show in its modification time.
    const QDateTime old = QDateTime::currentDateTime().addYears(-3);
    {
        // setFileTime needs an open file, and the block closes it again before the second start
        // reads it.
        QFile f(settingsFile());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QByteArray before = contentOf(settingsFile());

    QCOMPARE(startUp(), QString());

    QCOMPARE(m_display->label(Label::laFilenaam), u"Settingfile "_s + settingsFile() + u" succesful read"_s);
    QCOMPARE(m_display->edits, firstEdits);
    QCOMPARE(contentOf(settingsFile()), before);
    // Compared in whole seconds, since a file system may store times more coarsely than QDateTime
    // does.
    QCOMPARE(QFileInfo(settingsFile()).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    QCOMPARE(m_display->activePage, Page::tiGetallen);
}

void TestSettings::missingElementsAppendedInAccessOrder_data()
{
    // file is what the start finds, saved is what a save without any typing makes of it.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("leesDir");
    QTest::addColumn<QByteArray>("saved");

    // The missing auteur is added empty after woordfile, at the end of waarden, not between titel
    // and beschrijving where a new file has it.
    QTest::addRow("no auteur")
        << QByteArray("<?xml version=\"1.0\"?><invoer><waarden><titel>T</titel><beschrijving>B</beschrijving>"
                      "<leesdir>/data/</leesdir><woordfile>W</woordfile></waarden></invoer>")
        << u"/data/"_s
        << QByteArray("<?xml version=\"1.0\"?>\n<invoer><waarden><titel>T</titel><beschrijving>B</beschrijving>"
                      "<leesdir>/data/</leesdir><woordfile>W</woordfile><auteur></auteur></waarden></invoer>");
    // Two elements are missing, and auteur comes before leesdir because it is asked for first. The
    // elements already present keep their own order, woordfile in front. An empty leesdir becomes
    // / through the added trailing delimiter.
    QTest::addRow("no auteur, no leesdir")
        << QByteArray("<?xml version=\"1.0\"?><invoer><waarden><woordfile>W</woordfile><titel>T</titel>"
                      "<beschrijving>B</beschrijving></waarden></invoer>")
        << u"/"_s
        << QByteArray("<?xml version=\"1.0\"?>\n<invoer><waarden><woordfile>W</woordfile><titel>T</titel>"
                      "<beschrijving>B</beschrijving><auteur></auteur><leesdir>/</leesdir></waarden></invoer>");
    // With nothing there to begin with, the result shows the order of access itself: titel,
    // auteur, beschrijving, leesdir, woordfile. A file without an XML declaration is saved without
    // one.
    QTest::addRow("no waarden")
        << QByteArray("<invoer/>") << u"/"_s
        << QByteArray("<invoer><waarden><titel></titel><auteur></auteur><beschrijving></beschrijving>"
                      "<leesdir>/</leesdir><woordfile></woordfile></waarden></invoer>");
}

void TestSettings::missingElementsAppendedInAccessOrder()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, leesDir);
    QFETCH(QByteArray, saved);
    writeSettings(file);

    QCOMPARE(startUp(), QString());
    QCOMPARE(m_logic->state().leesDir, leesDir);
    QCOMPARE(m_display->edits.value(Edit::edLeesDir), leesDir);
    QCOMPARE(contentOf(settingsFile()), file); // created in memory only

    m_settings->btSlaInstellingenOpClick();
    QCOMPARE(contentOf(settingsFile()), saved);
}

void TestSettings::handEditedFile()
{
    const QString fixture = QFINDTESTDATA("testdata/settings/handedited.xml");
    // QFINDTESTDATA gives an empty text when it finds nothing. Stopping here keeps that from
    // showing up later as a puzzling settings error.
    QVERIFY(!fixture.isEmpty());
    writeSettings(contentOf(fixture));

    QCOMPARE(startUp(), QString());
    QCOMPARE(m_display->edits.value(Edit::edTitel), u"Mijn Velkaro"_s);
    QCOMPARE(m_display->edits.value(Edit::edDescription), u"Hoofdletters & meer"_s);
    QCOMPARE(m_display->edits.value(Edit::edLeesDir), u"/"_s); // an empty leesdir
    QCOMPARE(m_display->edits.value(Edit::edWoordfile), u"nowhere.txt"_s);

    // Markup characters typed by the user have to be stored as text: <titel> must become
    // &lt;titel&gt; and not a nested element.
    m_display->setEditText(Edit::edTitel, u"Nieuw <titel> & zo"_s);
    m_settings->btSlaInstellingenOpClick();

    // Indentation gone, comments, attributes, the extra element and the
    // hand-written author kept, the byte-order mark not written again.
    QCOMPARE(contentOf(settingsFile()),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Velkaro settings, edited by hand -->\n"
                        "<invoer versie=\"2\"><waarden><titel lang=\"nl\">Nieuw &lt;titel&gt; &amp; zo</titel>"
                        "<auteur>Someone Else</auteur><!-- the description follows -->"
                        "<beschrijving>Hoofdletters &amp; meer</beschrijving><leesdir>/</leesdir>"
                        "<woordfile>nowhere.txt</woordfile><extra>kept</extra></waarden></invoer>"));

    // What was saved reads back the same.
    QCOMPARE(startUp(), QString());
    QCOMPARE(m_display->edits.value(Edit::edTitel), u"Nieuw <titel> & zo"_s);
}

void TestSettings::unusableFileStopsStartUp_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    // Separates files that fail while loading from those that load and fail when a value is read.
    // The difference shows in laFilenaam.
    QTest::addColumn<bool>("loaded"); // whether the document itself could be loaded

    // Element names are case-sensitive, so Invoer is not the expected invoer.
    QTest::addRow("document element Invoer")
        << QByteArray("<?xml version=\"1.0\"?><Invoer><waarden/></Invoer>") << u"Interface not supported"_s
        << false;
    QTest::addRow("truncated")
        << QByteArray("<?xml version=\"1.0\"?>\r\n<invoer>\r\n<waarden><titel>Vel")
        << u"Premature end of document.\r\nLine: 3\r\n<waarden><titel>Vel"_s << false;
    QTest::addRow("zero bytes") << QByteArray() << u"Premature end of document.\r\nLine: 1\r\n"_s << false;
    QTest::addRow("comment in titel")
        << QByteArray("<invoer><waarden><titel>Velkaro<!-- mine --></titel></waarden></invoer>")
        << u"Element \"titel\" does not contain a single text node"_s << true;
    // titel is sound here and the error comes only at woordfile, the last value asked for. As the
    // edits must still be empty, no value may be shown before all have been read.
    QTest::addRow("element in woordfile")
        << QByteArray("<invoer><waarden><titel>T</titel><woordfile><b>x</b></woordfile></waarden></invoer>")
        << u"Element \"woordfile\" does not contain a single text node"_s << true;
}

void TestSettings::unusableFileStopsStartUp()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(bool, loaded);
    writeSettings(file);

    QCOMPARE(startUp(), message);
    // A document that loads is reported as read before its values are fetched, so this label can
    // say "succesful read" although the start then fails.
    QCOMPARE(m_display->label(Label::laFilenaam),
             loaded ? u"Settingfile "_s + settingsFile() + u" succesful read"_s : u"laFilenaam"_s);
    QCOMPARE(m_display->activePage, std::nullopt);
    QVERIFY(m_display->edits.isEmpty());

    // "Save these settings" does not replace a file the program cannot use.
    m_display->setEditText(Edit::edTitel, u"typed"_s);
    // The text of this error is left open. What counts is that the save fails and the user's file
    // keeps its bytes.
    const QString saveError = errorOf([&] { m_settings->btSlaInstellingenOpClick(); });
    QVERIFY(!saveError.isEmpty());
    QCOMPARE(contentOf(settingsFile()), file);

    // ... and the next start meets the same error.
    QCOMPARE(startUp(), message);
}

void TestSettings::saveTheseSettings_data()
{
    QTest::addColumn<QString>("typedLeesDir");
    QTest::addColumn<QString>("storedLeesDir");
    QTest::addRow("without trailing delimiter") << u"/data"_s << u"/data/"_s;
    QTest::addRow("with trailing delimiter") << u"/data/"_s << u"/data/"_s;
    QTest::addRow("empty") << QString() << u"/"_s;
    // Only / counts as a trailing delimiter here, so one is added after the backslash too.
    QTest::addRow("ends in a backslash") << u"C:\\data\\"_s << u"C:\\data\\/"_s;
}

// The typed folder is completed for the file and the state, while the edit keeps what was typed
// until the next start. For the first row: edit /data, state and file /data/, and after the
// restart the edit shows /data/ as well.
void TestSettings::saveTheseSettings()
{
    QFETCH(QString, typedLeesDir);
    QFETCH(QString, storedLeesDir);
    QCOMPARE(startUp(), QString());

    m_display->setEditText(Edit::edTitel, u"Titel 2"_s);
    m_display->setEditText(Edit::edDescription, u"a < b & c"_s);
    m_display->setEditText(Edit::edLeesDir, typedLeesDir);
    m_display->setEditText(Edit::edWoordfile, u"lijst.txt"_s);
    m_settings->btSlaInstellingenOpClick();

    // A save names the bare file, while the start-up messages give the full path.
    QCOMPARE(m_display->label(Label::laFilenaam), u"Settingfile velkarosetting.xml was saved"_s);
    QCOMPARE(m_display->edits.value(Edit::edLeesDir), typedLeesDir); // not shown again
    QCOMPARE(m_logic->state().leesDir, storedLeesDir);
    QCOMPARE(m_logic->state().openDialogInitialDir, storedLeesDir);
    QCOMPARE(m_logic->state().fnWoorden, u"lijst.txt"_s);

    const QByteArray saved = contentOf(settingsFile());
    // auteur has no edit of its own and keeps the value from the first start, while < and & from
    // the description are stored escaped.
    QCOMPARE(saved,
             (u"<?xml version=\"1.0\"?>\n<invoer><waarden><titel>Titel 2</titel><auteur>Tessmar</auteur>"
              u"<beschrijving>a &lt; b &amp; c</beschrijving><leesdir>%1</leesdir>"
              u"<woordfile>lijst.txt</woordfile></waarden></invoer>"_s)
                 .arg(storedLeesDir)
                 .toUtf8());

    QCOMPARE(startUp(), QString());
    QCOMPARE(m_display->edits.value(Edit::edTitel), u"Titel 2"_s);
    QCOMPARE(m_display->edits.value(Edit::edDescription), u"a < b & c"_s);
    QCOMPARE(m_display->edits.value(Edit::edLeesDir), storedLeesDir);
}

void TestSettings::woordfileThatDoesNotExist()
{
    writeFile(workFile(u"Hoofdletters.txt"_s), "Utrecht\r\n");
    writeFile(workFile(u"a.ctm"_s), "A 1 0.0 0.1 utrecht 1.0\r\n");
    writeSettings(settingsWith(u"Hoofdletters.txt"_s));
    QCOMPARE(startUp(), QString());
    // Queued ahead of the click: the display hands it out when the logic asks for a file to open.
    m_display->openAnswers.append(workFile(u"a.ctm"_s));
    m_logic->miOpenCTMClick();
    // Needs both a word list and an opened transcript; with the list alone it stays off, as
    // firstStartReadsWordFileInWorkingFolder shows.
    QVERIFY(m_display->miProcessEnabled);

    m_display->setEditText(Edit::edWoordfile, u"missing.txt"_s);
    m_settings->btSlaInstellingenOpClick();

    // The new name is taken over although there is nothing to read, while the list of the old file
    // stays in memory and processing stays possible.
    QCOMPARE(m_logic->state().fnWoorden, u"missing.txt"_s);
    QCOMPARE(m_logic->session().deHoofd().entries(), QStringList{u"Utrecht"_s});
    QVERIFY(m_display->miProcessEnabled);

    // At start-up it is only named.
    QCOMPARE(startUp(), QString());
    QCOMPARE(m_logic->state().fnWoorden, u"missing.txt"_s);
    // The new logic has no earlier list to keep, so here the same missing file leaves it empty.
    QVERIFY(m_logic->session().deHoofd().isEmpty());
    QCOMPARE(m_display->activePage, Page::tiGetallen);
}

// Shows how far the save handler gets when the word list cannot be decoded. The settings file and
// leesDir already have the new values, but the dialog folder and the name of the word list do not.
void TestSettings::unreadableWoordfileIsNotNamed()
{
    // Byte E9 followed by a plain c is not valid UTF-8. The literal is split because a hex escape
    // takes in all hex digits that follow, and c is one.
    const QByteArray latin1("Utr\xE9" "cht\r\n");
    writeFile(workFile(u"latin1.txt"_s), latin1);
    writeFile(workFile(u"Hoofdletters.txt"_s), "Utrecht\r\n");
    writeSettings(settingsWith(u"Hoofdletters.txt"_s));
    QCOMPARE(startUp(), QString());

    m_display->setEditText(Edit::edLeesDir, u"/elsewhere"_s);
    m_display->setEditText(Edit::edWoordfile, u"latin1.txt"_s);
    QCOMPARE(errorOf([&] { m_settings->btSlaInstellingenOpClick(); }),
             u"No mapping for the Unicode character exists in the target multi-byte code page"_s);
    QCOMPARE(m_logic->state().leesDir, u"/elsewhere/"_s);
    QCOMPARE(m_logic->state().openDialogInitialDir, u"/data/"_s);

    // The list in memory is still that of Hoofdletters.txt, and saving it
    // goes there, not over the file that could not be read.
    QCOMPARE(m_logic->state().fnWoorden, u"Hoofdletters.txt"_s);
    m_display->setEditText(Edit::edZoek, u"Amsterdam"_s);
    m_logic->btAddWoordClick();
    m_logic->btSaveWoordenClick();
    QCOMPARE(contentOf(workFile(u"latin1.txt"_s)), latin1);
    // The added word is sorted in before Utrecht, and the list is written with a UTF-8 byte-order
    // mark. That literal is split because the A of Amsterdam is a hex digit as well.
    QCOMPARE(contentOf(workFile(u"Hoofdletters.txt"_s)), QByteArray("\xEF\xBB\xBF" "Amsterdam\r\nUtrecht\r\n"));

    // At start-up the same: the start stops, and nothing names the file.
    QCOMPARE(startUp(), u"No mapping for the Unicode character exists in the target multi-byte code page"_s);
    // The settings were saved before the word list was read, so they name latin1.txt and the
    // restart fails on it. This logic never had a list, hence the empty name.
    QCOMPARE(m_logic->state().fnWoorden, QString());
}

void TestSettings::folderPicker_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("leesDir");
    QTest::addColumn<QString>("edit");
    // The state takes the folder as the dialog gives it, and the edit shows it with a trailing
    // slash. For the root both are /, without a second slash. On a cancel the edit keeps its text
    // and the state's leesDir is empty.
    QTest::addRow("folder chosen") << true << u"/picked/dir"_s << u"/picked/dir"_s << u"/picked/dir/"_s;
    QTest::addRow("root chosen") << true << u"/"_s << u"/"_s << u"/"_s;
    QTest::addRow("cancelled") << false << QString() << QString() << u"/typed"_s;
}

void TestSettings::folderPicker()
{
    QFETCH(bool, accept);
    QFETCH(QString, answer);
    QFETCH(QString, leesDir);
    QFETCH(QString, edit);
    writeSettings(settingsWith(u"none.txt"_s));
    QCOMPARE(startUp(), QString());
    const QByteArray before = contentOf(settingsFile());
    m_display->setEditText(Edit::edLeesDir, u"/typed"_s);

    // An answer of nullopt plays a cancelled dialog.
    m_display->directoryAnswers.append(accept ? std::optional<QString>(answer) : std::nullopt);
    m_settings->btOpenLeesDirClick();

    // Exactly one dialog, opened at the stored /data/ and not at the /typed that stands in the
    // edit.
    QCOMPARE(m_display->directoryRequests,
             (QList<QPair<QString, QString>>{{u"Select your default reading directory "_s, u"/data/"_s}}));
    QCOMPARE(m_logic->state().leesDir, leesDir);
    QCOMPARE(m_display->edits.value(Edit::edLeesDir), edit);
    // Picking is only a proposal: dialog folder, document and file stay as they were until the
    // settings are saved.
    QCOMPARE(m_logic->state().openDialogInitialDir, u"/data/"_s);
    QCOMPARE(deSettings->Waarden()->Leesdir(), u"/data/"_s);
    QCOMPARE(contentOf(settingsFile()), before);
}

void TestSettings::failingSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("removeFolder");
    QTest::addRow("disk full") << false;
    QTest::addRow("settings folder removed") << true;
}

void TestSettings::failingSaveKeepsOldFile()
{
    QFETCH(bool, removeFolder);
    QCOMPARE(startUp(), QString());
    const QByteArray before = contentOf(settingsFile());
    if (removeFolder)
        QVERIFY(QDir(settingsFolder()).removeRecursively());

    m_display->setEditText(Edit::edTitel, u"Nieuw"_s);
    m_display->setEditText(Edit::edLeesDir, u"/nieuw"_s);
    QString error;
    {
        // 16 bytes cannot hold even the XML declaration, which takes 21, so the write must fail
        // partway. The block lifts the limit before the checks, whose own output may go to a file
        // too.
        FileSizeLimit limit(removeFolder ? RLIM_INFINITY : 16);
        error = errorOf([&] { m_settings->btSlaInstellingenOpClick(); });
    }
    QVERIFY2(error.startsWith(u"Cannot create file \"%1\". "_s.arg(settingsFile())), qPrintable(error));
    // Something has to follow the fixed part, namely the reason for the failure.
    QVERIFY2(error.size() > u"Cannot create file \"%1\". "_s.arg(settingsFile()).size(), "no reason given");
    QCOMPARE(contentOf(settingsFile()), removeFolder ? QByteArray("<missing>") : before);
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // noticed.
    QCOMPARE(QDir(settingsFolder()).entryList(QDir::Files | QDir::Hidden),
             removeFolder ? QStringList() : QStringList{u"velkarosetting.xml"_s});
    // The handler stopped at the save: label and state as they were ...
    QCOMPARE(m_display->label(Label::laFilenaam), u"Settingfile "_s + settingsFile() + u" succesful created"_s);
    QCOMPARE(m_logic->state().leesDir, settingsFolder());
    // ... while the document holds the new values for a later save.
    QCOMPARE(deSettings->Waarden()->Titel(), u"Nieuw"_s);

    // Brings the folder back in the row that removed it and changes nothing in the other. The
    // second click then succeeds without anything being typed again.
    QVERIFY(QDir().mkpath(settingsFolder()));
    m_settings->btSlaInstellingenOpClick();
    QVERIFY(contentOf(settingsFile()).contains("<titel>Nieuw</titel>"));
    QCOMPARE(m_display->label(Label::laFilenaam), u"Settingfile velkarosetting.xml was saved"_s);
}

// ---------------------------------------------------------------------------
// "Capitals at sentence starts" and its model

void TestSettings::sentenceStartsAsTheFileSays_data()
{
    QTest::addColumn<QByteArray>("later"); // what follows <woordfile>; "-": no file at all
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("model");

    QTest::addRow("a new settings file") << QByteArray("-") << false << QString();
    QTest::addRow("an older file without the elements") << QByteArray() << false << QString();
    QTest::addRow("on") << QByteArray("<zinsbegin>1</zinsbegin><zinsmodel></zinsmodel>") << true << QString();
    // Surrounding spaces and capitals do not matter for true, whereas the yes in the last row
    // counts as off.
    QTest::addRow("on, spelled true") << QByteArray("<zinsbegin> True </zinsbegin>") << true << QString();
    // The model's name is kept while the option is off, so switching it on later can use it.
    QTest::addRow("off, with a model named")
        << QByteArray("<zinsbegin>0</zinsbegin><zinsmodel>/m/sentences.txt</zinsmodel>") << false
        << u"/m/sentences.txt"_s;
    QTest::addRow("anything else is off") << QByteArray("<zinsbegin>yes</zinsbegin>") << false << QString();
}

void TestSettings::sentenceStartsAsTheFileSays()
{
    QFETCH(QByteArray, later);
    QFETCH(bool, on);
    QFETCH(QString, model);
    if (later != "-")
        writeSettings("<?xml version=\"1.0\"?><invoer><waarden><titel>T</titel><auteur>A</auteur>"
                      "<beschrijving>B</beschrijving><leesdir>/data/</leesdir><woordfile>W</woordfile>"
                      + later + "</waarden></invoer>");
    const QByteArray before = contentOf(settingsFile());

    QCOMPARE(startUp(), QString());
    QCOMPARE(m_logic->state().sentenceStarts, on);
    QCOMPARE(m_logic->state().sentenceModelFile, model);
    // The fallback is the opposite of the expected value, so a check box that was never set fails
    // the comparison instead of passing by chance.
    QCOMPARE(m_display->checkBoxes.value(CheckBox::cbSentenceStarts, !on), on);
    QVERIFY(!m_logic->usesSentenceModel()); // a model is read only while the option is on
    // Reading creates no element: a new file and an older one are written
    // as before.
    if (later == "-")
        QVERIFY(!contentOf(settingsFile()).contains("zins"));
    else
        QCOMPARE(contentOf(settingsFile()), before);
    // True only for the older file, not for "-". Even an explicit save of the settings must not
    // add the two elements to it.
    if (later.isEmpty()) {
        m_settings->btSlaInstellingenOpClick();
        QVERIFY(!contentOf(settingsFile()).contains("zins"));
    }
}

void TestSettings::sentenceStartsRoundTrip()
{
    QCOMPARE(startUp(), QString());
    QVERIFY(!m_logic->state().sentenceStarts);

    // As the user ticks it: saved at once, and read back at the next start.
    m_logic->setSentenceStarts(true);
    // endsWith fixes the place as well: the two new elements come after the five known ones, the
    // model empty.
    QVERIFY(contentOf(settingsFile()).endsWith("<woordfile>Hoofdletters.txt</woordfile>"
                                               "<zinsbegin>1</zinsbegin><zinsmodel></zinsmodel></waarden></invoer>"));
    QCOMPARE(startUp(), QString());
    QVERIFY(m_logic->state().sentenceStarts);
    QCOMPARE(m_display->checkBoxes.value(CheckBox::cbSentenceStarts), true);

    // Off again: the elements stay, and the values before them read as
    // before (a reader that knows nothing of them finds its five).
    m_logic->setSentenceStarts(false);
    QVERIFY(contentOf(settingsFile()).contains("<zinsbegin>0</zinsbegin>"));
    // Loaded afresh from disk, so it shows what was written and not what deSettings still holds in
    // memory.
    const IXMLInvoerTypePtr reread = LoadInvoer(settingsFile());
    QCOMPARE(reread->Waarden()->Titel(), u"Velkaro"_s);
    QCOMPARE(reread->Waarden()->Woordfile(), u"Hoofdletters.txt"_s);
    QCOMPARE(reread->Waarden()->Leesdir(), settingsFolder());
    QCOMPARE(startUp(), QString());
    QVERIFY(!m_logic->state().sentenceStarts);

    // A model that does not load is shown and leaves the pause rule, the
    // option on.
    writeFile(u"bad.model"_s, "not a model\n");
    const QString bad = m_dir->path(u"bad.model"_s);
    // Put in through the document while the option is off. The next start therefore reads the name
    // but does not open the model, and reports no failure.
    deSettings->Waarden()->setZinsmodel(bad);
    deSettings->SaveToFile(settingsFile());
    QCOMPARE(startUp(), QString());
    QCOMPARE(m_display->failures, QStringList());
    m_logic->setSentenceStarts(true);
    // Switching the option on is what loads the model. The failure is reported once, with the
    // file's name, and does not come back as an error that stops the call.
    QCOMPARE(m_display->failures.size(), 1);
    QVERIFY2(m_display->failures.at(0).contains(bad), qPrintable(m_display->failures.at(0)));
    QVERIFY(m_logic->state().sentenceStarts);
    QVERIFY(!m_logic->usesSentenceModel());
    // Remembered with its model all the same: a corrected file may load.
    QCOMPARE(LoadInvoer(settingsFile())->Waarden()->Zinsmodel(), bad);
}

// No GUI application is needed, because RecordingDisplay takes the place of the window. The moc
// file is included below because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
