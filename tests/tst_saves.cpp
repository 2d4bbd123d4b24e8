// What a save does to the file system around it: links, owners, modes,
// extended attributes, hard links, long names and leftovers. Every save goes
// through one writer, so the transcript writer stands for all of them here.
// Most cases need root (another owner, a small file system); they skip
// where the suite does not run as root.

#include "FileNames.h"
#include "SideFiles.h"
#include "TestFixture.h"
#include "TextFile.h"
#include "VelkaroError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Owners that no one logs in as: the planted link's owner and a shared group.
constexpr uid_t strangerUid = 54321;
constexpr gid_t sharedGid = 54322;
constexpr uid_t nobodyUid = 65534;
constexpr gid_t nobodyGid = 65534;

const QStringList newLines{u"j 1 0.00 0.45 Utrecht 0.57"_s, u"j 1 0.50 0.18 Den 0.84"_s};
const QByteArray newBytes = "\xEF\xBB\xBFj 1 0.00 0.45 Utrecht 0.57\r\nj 1 0.50 0.18 Den 0.84\r\n";

bool isRoot()
{
    return geteuid() == 0;
}

QByteArray native(const QString &name)
{
    return QFile::encodeName(name);
}

// Everything a save may lose: owner, group, mode, the inode and its links,
// the extended attributes (ACLs are among them) and the content.
struct FileState
{
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    QMap<QByteArray, QByteArray> attributes;
    QByteArray content;

    bool operator==(const FileState &) const = default;
};

QMap<QByteArray, QByteArray> attributesOf(const QByteArray &path)
{
    QMap<QByteArray, QByteArray> out;
    QByteArray names(65536, '\0');
    const ssize_t n = llistxattr(path.constData(), names.data(), size_t(names.size()));
    for (const QByteArray &name : names.left(n < 0 ? 0 : n).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t size = lgetxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        out.insert(name, value.left(size < 0 ? 0 : size));
    }
    return out;
}

FileState stateOf(const QString &fileName)
{
    const QByteArray path = native(fileName);
    struct stat st = {};
    if (lstat(path.constData(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), st.st_ino, st.st_nlink, attributesOf(path),
            TempFolder::read(fileName)};
}

QString describe(const FileState &s)
{
    QStringList attributes;
    for (auto it = s.attributes.cbegin(); it != s.attributes.cend(); ++it)
        attributes.append(QString::fromLatin1(it.key() + '=' + it.value().toHex()));
    return u"uid %1 gid %2 mode %3 links %4 [%5] %6 bytes"_s.arg(s.uid)
        .arg(s.gid)
        .arg(s.mode, 4, 8, QChar(u'0'))
        .arg(s.links)
        .arg(attributes.join(u", "_s))
        .arg(s.content.size());
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool runTool(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    QProcess tool;
    tool.start(path, arguments);
    return tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void setAge(const QString &fileName, int seconds)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    utimensat(AT_FDCWD, native(fileName).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// velkaro-cli as the user `uid` with the groups `groups`; exit code 125
// means the child could not become that user.
// Runs `program` as another user: 125 when the user cannot be taken on,
// 126 when the program cannot be started as that user.
Run cliAs(const QString &program, uid_t uid, gid_t gid, QList<gid_t> groups, const QStringList &arguments)
{
    QProcess process;
    process.setChildProcessModifier([uid, gid, groups] {
        if (setgroups(size_t(groups.size()), groups.constData()) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(125);
    });
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) {
        Run run;
        run.exitCode = 126;
        run.err = process.errorString().toUtf8();
        return run;
    }
    return finish(process, -1);
}

} // namespace

class TestSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void symlinkRule_data();
    void symlinkRule();
    void plantedFileRule_data();
    void plantedFileRule();
    void symlinkLoop();
    void streamNames_data();
    void streamNames();
    void keepsOwnerModeAndAttributes_data();
    void keepsOwnerModeAndAttributes();
    void hardLinksKeepTheirName();
    void inPlaceSaveThatDoesNotFit();
    void asAnotherUser_data();
    void asAnotherUser();
    void longNames_data();
    void longNames();
    void staleTemporaries();
    void namesAsBytes_data();
    void namesAsBytes();
    void namesRoundTrip();

private:
    QString path(const QString &name = QString()) const { return m_dir->path(name); }
    QString write(const QString &name, const QByteArray &bytes) const { return m_dir->write(name, bytes); }

    std::unique_ptr<TempFolder> m_dir;
    QStringList m_mounts;
};

void TestSaves::init()
{
    m_dir = std::make_unique<TempFolder>();
    // A folder is looked through once per process; each test's folder may
    // have the inode of an earlier test's.
    SideFiles::forgetSweeps();
}

void TestSaves::cleanup()
{
    for (const QString &folder : std::as_const(m_mounts))
        umount2(native(folder).constData(), MNT_DETACH);
    m_mounts.clear();
    m_dir.reset();
}

void TestSaves::symlinkRule_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<uint>("folderOwner");
    QTest::addColumn<uint>("linkOwner"); // 0: the test's own user
    QTest::addColumn<bool>("folderLink"); // the link names the folder, not the file
    QTest::addColumn<bool>("followed");

    // The planted link of another user in /tmp: the shell's ">" refuses it
    // under fs.protected_symlinks, and so does a save.
    QTest::addRow("another user's link in a shared sticky folder") << 01777 << 0u << uint(strangerUid) << false << false;
    QTest::addRow("another user's folder link in a shared sticky folder")
        << 01777 << 0u << uint(strangerUid) << true << false;
    QTest::addRow("own link in a shared sticky folder") << 01777 << 0u << 0u << false << true;
    QTest::addRow("the folder owner's link") << 01777 << uint(strangerUid) << uint(strangerUid) << false << true;
    QTest::addRow("sticky folder not writable by all") << 01775 << 0u << uint(strangerUid) << false << true;
    QTest::addRow("folder writable by all, not sticky") << 0777 << 0u << uint(strangerUid) << false << true;
}

void TestSaves::symlinkRule()
{
    QFETCH(int, folderMode);
    QFETCH(uint, folderOwner);
    QFETCH(uint, linkOwner);
    QFETCH(bool, folderLink);
    QFETCH(bool, followed);
    if (!isRoot())
        QSKIP("links and folders of another owner need root");

    const QString important = write(u"home/important.ctm"_s, "mine\n");
    const QString shared = path(u"shared"_s);
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(chown(native(shared).constData(), folderOwner, folderOwner), 0);
    QCOMPARE(chmod(native(shared).constData(), mode_t(folderMode)), 0);
    const QString link = shared + (folderLink ? u"/home"_s : u"/out.ctm"_s);
    QVERIFY(QFile::link(folderLink ? path(u"home"_s) : important, link));
    QCOMPARE(lchown(native(link).constData(), linkOwner ? linkOwner : geteuid(), linkOwner ? linkOwner : getegid()), 0);
    const QString target = folderLink ? link + u"/important.ctm"_s : link;

    const QString message = errorOf([&] { TextFile::write(target, newLines); });
    QVERIFY(QFileInfo(link).isSymLink());
    if (followed) {
        QCOMPARE(message, QString());
        QCOMPARE(TempFolder::read(important), newBytes);
    } else {
        QVERIFY2(message.startsWith(u"Cannot create file \"%1\". "_s.arg(target)), qPrintable(message));
        QVERIFY2(message.contains(u"\"%1\""_s.arg(link)) && message.contains(u"not followed"_s), qPrintable(message));
        QCOMPARE(TempFolder::read(important), QByteArray("mine\n"));
    }
    QCOMPARE(entriesOf(shared), QStringList{QFileInfo(link).fileName()});
    QCOMPARE(entriesOf(path(u"home"_s)), QStringList{u"important.ctm"_s});
}

void TestSaves::plantedFileRule_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<uint>("folderOwner");
    QTest::addColumn<uint>("fileOwner"); // 0: the test's own user
    QTest::addColumn<bool>("written");

    // Another user's file, open to all, planted in /tmp: the shell's ">"
    // refuses it under fs.protected_regular, and so does a save.
    QTest::addRow("another user's file in a shared sticky folder") << 01777 << 0u << uint(strangerUid) << false;
    QTest::addRow("own file in a shared sticky folder") << 01777 << 0u << 0u << true;
    QTest::addRow("the folder owner's file") << 01777 << uint(strangerUid) << uint(strangerUid) << true;
    QTest::addRow("sticky folder not writable by all") << 01775 << 0u << uint(strangerUid) << true;
    QTest::addRow("folder writable by all, not sticky") << 0777 << 0u << uint(strangerUid) << true;
}

void TestSaves::plantedFileRule()
{
    QFETCH(int, folderMode);
    QFETCH(uint, folderOwner);
    QFETCH(uint, fileOwner);
    QFETCH(bool, written);
    if (!isRoot())
        QSKIP("files and folders of another owner need root");

    const QString shared = path(u"shared"_s);
    const QString file = write(u"shared/out.ctm"_s, "planted\n");
    QCOMPARE(chown(native(shared).constData(), folderOwner, folderOwner), 0);
    QCOMPARE(chmod(native(shared).constData(), mode_t(folderMode)), 0);
    QCOMPARE(chown(native(file).constData(), fileOwner, fileOwner), 0);
    QCOMPARE(chmod(native(file).constData(), 0666), 0);

    const QString message = errorOf([&] { TextFile::write(file, newLines); });
    if (written) {
        QCOMPARE(message, QString());
        QCOMPARE(TempFolder::read(file), newBytes);
    } else {
        QCOMPARE(message, u"Cannot create file \"%1\". The file \"%1\" is not written: it lies in a folder that "
                          "everyone may write to (with the sticky bit) and belongs neither to you nor to the "
                          "folder's owner"_s.arg(file));
        QCOMPARE(TempFolder::read(file), QByteArray("planted\n"));
    }
    QCOMPARE(entriesOf(shared), QStringList{u"out.ctm"_s});
}

void TestSaves::symlinkLoop()
{
    QVERIFY(QFile::link(path(u"b.ctm"_s), path(u"a.ctm"_s)));
    QVERIFY(QFile::link(path(u"a.ctm"_s), path(u"b.ctm"_s)));
    QCOMPARE(errorOf([&] { TextFile::write(path(u"a.ctm"_s), newLines); }),
             u"Cannot create file \"%1\". Too many levels of symbolic links"_s.arg(path(u"a.ctm"_s)));
    QVERIFY(QFileInfo(path(u"a.ctm"_s)).isSymLink());
    QVERIFY(QFileInfo(path(u"b.ctm"_s)).isSymLink());
    QCOMPARE(entriesOf(path()), (QStringList{u"a.ctm"_s, u"b.ctm"_s}));
}

void TestSaves::streamNames_data()
{
    QTest::addColumn<QString>("name"); // %1: the descriptor
    QTest::addRow("/dev/fd/N") << u"/dev/fd/%1"_s;
    QTest::addRow("/proc/self/fd/N") << u"/proc/self/fd/%1"_s;
    QTest::addRow("a link to /proc/self/fd/N") << u"link:/proc/self/fd/%1"_s;
}

void TestSaves::streamNames()
{
    QFETCH(QString, name);
    // A log the caller appends to (`-o /dev/fd/3 3>>app.log`): the save adds
    // to it through the caller's descriptor and never replaces the file.
    const QString log = write(u"app.log"_s, "log line\n");
    const int fd = open(native(log).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const FileState before = stateOf(log);
    QString target = name.arg(fd);
    if (target.startsWith(u"link:"_s)) {
        QVERIFY(QFile::link(target.mid(5), path(u"out.ctm"_s)));
        target = path(u"out.ctm"_s);
    }

    const QString message = errorOf([&] { TextFile::write(target, newLines, TextFile::Format{false, false}); });
    close(fd);
    QCOMPARE(message, QString());
    const FileState after = stateOf(log);
    QCOMPARE(after.content, QByteArray("log line\nj 1 0.00 0.45 Utrecht 0.57\nj 1 0.50 0.18 Den 0.84\n"));
    QCOMPARE(after.inode, before.inode);
    QCOMPARE(entriesOf(path()).filter(u"velkaro"_s), QStringList{});
}

void TestSaves::keepsOwnerModeAndAttributes_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("attribute"); // name=value of a user attribute
    QTest::addColumn<QStringList>("setfacl");  // on the file; "-d ..." on the folder

    QTest::addRow("another user's file, group readable") << uint(nobodyUid) << uint(sharedGid) << 0640 << QByteArray()
                                                         << QStringList{};
    QTest::addRow("read-only for all") << 0u << 0u << 0444 << QByteArray() << QStringList{};
    QTest::addRow("set-group-ID and sticky bits") << 0u << uint(sharedGid) << 03770 << QByteArray() << QStringList{};
    QTest::addRow("user attribute") << 0u << 0u << 0644 << QByteArray("user.velkaro.origin=recorder 7")
                                    << QStringList{};
    QTest::addRow("access ACL") << 0u << 0u << 0640 << QByteArray()
                                << QStringList{u"-m"_s, u"u:%1:rw,g:%2:r"_s.arg(nobodyUid).arg(sharedGid)};
    QTest::addRow("folder's default ACL not taken over")
        << 0u << 0u << 0600 << QByteArray() << QStringList{u"-d"_s, u"-m"_s, u"u:%1:rwx"_s.arg(nobodyUid)};
}

void TestSaves::keepsOwnerModeAndAttributes()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(int, mode);
    QFETCH(QByteArray, attribute);
    QFETCH(QStringList, setfacl);
    if (!isRoot())
        QSKIP("files of another owner need root");

    const QString file = write(u"shared/out.ctm"_s, "old transcript\r\n");
    const QByteArray name = native(file);
    if (!setfacl.isEmpty()) {
        const bool onFolder = setfacl.first() == u"-d"_s;
        // The folder's default ACL reaches only files made after it.
        if (onFolder)
            QVERIFY(QFile::remove(file));
        if (!runTool(u"setfacl"_s, setfacl + QStringList{onFolder ? path(u"shared"_s) : file}))
            QSKIP("setfacl is missing or the file system has no ACLs");
        if (onFolder)
            write(u"shared/out.ctm"_s, "old transcript\r\n");
    }
    if (!attribute.isEmpty()) {
        const QList<QByteArray> parts = attribute.split('=');
        if (lsetxattr(name.constData(), parts[0].constData(), parts[1].constData(), size_t(parts[1].size()), 0) != 0)
            QSKIP("the file system has no user attributes");
    }
    QCOMPARE(chown(name.constData(), owner, group), 0);
    QCOMPARE(chmod(name.constData(), mode_t(mode)), 0);
    const FileState before = stateOf(file);

    TextFile::write(file, newLines);

    FileState after = stateOf(file);
    QCOMPARE(after.content, newBytes);
    after.content = before.content;
    after.inode = before.inode; // a new inode is fine, what it carries is not
    QVERIFY2(after == before, qPrintable(describe(before) + u" became "_s + describe(after)));
    QCOMPARE(entriesOf(path(u"shared"_s)), QStringList{u"out.ctm"_s});
}

void TestSaves::hardLinksKeepTheirName()
{
    const QString first = write(u"a/out.ctm"_s, "old transcript\r\n");
    const QString second = path(u"b/same.ctm"_s);
    QVERIFY(QDir().mkpath(path(u"b"_s)));
    QCOMPARE(link(native(first).constData(), native(second).constData()), 0);
    const FileState before = stateOf(first);

    TextFile::write(first, newLines);

    // Both names still name one file, and it holds the new text.
    const FileState after = stateOf(first);
    QCOMPARE(after.content, newBytes);
    QCOMPARE(after.inode, before.inode);
    QCOMPARE(after.links, nlink_t(2));
    QCOMPARE(TempFolder::read(second), newBytes);
    QCOMPARE(entriesOf(path(u"a"_s)), QStringList{u"out.ctm"_s});
}

void TestSaves::inPlaceSaveThatDoesNotFit()
{
    // A file that must be written in place (it has a second name) on a file
    // system with room for the new text once but not twice: both names keep
    // the old text and nothing is left behind.
    const QString small = path(u"small"_s);
    QVERIFY(QDir().mkpath(small));
    static const bool ownNamespace =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ownNamespace || mount("tmpfs", native(small).constData(), "tmpfs", 0, "size=512k") != 0)
        QSKIP("mounting a small file system needs root");
    m_mounts.append(small);
    const QByteArray old = "old transcript\r\n";
    const QString first = write(u"small/out.ctm"_s, old);
    QCOMPARE(link(native(first).constData(), native(small + u"/other.ctm"_s).constData()), 0);
    QStringList lines;
    for (int i = 0; i < 2500; ++i)
        lines.append(u"j 1 0.00 0.45 Utrecht 0.57 %1"_s.arg(i, 4, 10, QChar(u'0')));
    const qint64 newSize = 3 + 2500 * 33;
    const int filler = open(native(small + u"/filler"_s).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(filler >= 0);
    const QByteArray block(4096, 'f');
    struct statvfs fs = {};
    while (statvfs(native(small).constData(), &fs) == 0 && qint64(fs.f_bavail * fs.f_frsize) > newSize + 12 * 1024
           && ::write(filler, block.constData(), size_t(block.size())) == block.size()) {
    }
    close(filler);
    const QStringList before = entriesOf(small);

    QCOMPARE(errorOf([&] { TextFile::write(first, lines); }), u"Stream write error"_s);
    QCOMPARE(TempFolder::read(first), old);
    QCOMPARE(TempFolder::read(small + u"/other.ctm"_s), old);
    QCOMPARE(entriesOf(small), before);
}

void TestSaves::asAnotherUser_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addRow("group member saves over a shared file") << u"shared"_s;
    QTest::addRow("planted link in a shared sticky folder") << u"planted"_s;
}

void TestSaves::asAnotherUser()
{
    QFETCH(QString, situation);
    if (!isRoot())
        QSKIP("running as another user needs root");
    // The user "nobody" runs velkaro-cli; the folders let it in.
    QCOMPARE(chmod(native(path()).constData(), 0755), 0);
    const QString words = write(u"in/words.txt"_s, "Utrecht\n");
    const QString transcript = write(u"in/t.ctm"_s, "j 1 0.00 0.45 utrecht 0.57\n");
    const QString work = path(u"work"_s);
    QVERIFY(QDir().mkpath(work));
    QString output;
    QString kept;
    if (situation == u"shared"_s) {
        // A file of another member of the group, in the group's folder.
        QCOMPARE(chown(native(work).constData(), strangerUid, sharedGid), 0);
        QCOMPARE(chmod(native(work).constData(), 02775), 0);
        output = write(u"work/shared.ctm"_s, "old transcript\r\n");
        QCOMPARE(chown(native(output).constData(), strangerUid, sharedGid), 0);
        QCOMPARE(chmod(native(output).constData(), 0664), 0);
    } else {
        // nobody saves into a shared /tmp-like folder where a stranger has
        // planted a link to a file of nobody's own.
        QCOMPARE(chmod(native(work).constData(), 01777), 0);
        kept = write(u"home/important.ctm"_s, "mine\n");
        QCOMPARE(chown(native(path(u"home"_s)).constData(), nobodyUid, nobodyGid), 0);
        QCOMPARE(chown(native(kept).constData(), nobodyUid, nobodyGid), 0);
        output = work + u"/out.ctm"_s;
        QVERIFY(QFile::link(kept, output));
        QCOMPARE(lchown(native(output).constData(), strangerUid, strangerUid), 0);
    }
    const FileState before = stateOf(kept.isEmpty() ? output : kept);

    // The build folder may be closed to other users (a clone in a private
    // folder): nobody runs a copy in the test's own folder, which it may
    // enter.
    const QString program = path(u"bin/velkaro-cli"_s);
    QVERIFY(QDir().mkpath(path(u"bin"_s)));
    QVERIFY(QFile::copy(QStringLiteral(VELKARO_CLI), program));
    QCOMPARE(chmod(native(path(u"bin"_s)).constData(), 0755), 0);
    QCOMPARE(chmod(native(program).constData(), 0755), 0);
    const Run run = cliAs(program, nobodyUid, nobodyGid, {sharedGid}, {u"-w"_s, words, u"-o"_s, output, transcript});
    if (run.exitCode == 125)
        QSKIP("cannot run as nobody");
    if (run.exitCode == 126)
        QSKIP(qPrintable(u"nobody cannot start velkaro-cli from the test's folder (is a folder above it closed "
                         "to other users?): "_s + QString::fromUtf8(run.err)));

    if (situation == u"shared"_s) {
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        FileState after = stateOf(output);
        QCOMPARE(after.content, QByteArray("\xEF\xBB\xBFj 1 0.00 0.45 Utrecht 0.57\r\n"));
        after.content = before.content;
        QVERIFY2(after == before, qPrintable(describe(before) + u" became "_s + describe(after)));
        QCOMPARE(entriesOf(work), QStringList{u"shared.ctm"_s});
    } else {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("not followed"), run.err.constData());
        QCOMPARE(stateOf(kept), before);
        QVERIFY(QFileInfo(output).isSymLink());
        QCOMPARE(entriesOf(work), QStringList{u"out.ctm"_s});
    }
}

void TestSaves::longNames_data()
{
    QTest::addColumn<int>("length"); // bytes of the name
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message");

    QTest::addRow("existing name of 249 bytes") << 249 << true << QString();
    QTest::addRow("existing name of 255 bytes") << 255 << true << QString();
    QTest::addRow("new name of 255 bytes") << 255 << false << QString();
    QTest::addRow("new name of 256 bytes") << 256 << false << u"Cannot create file \"%1\". File name too long"_s;
    QTest::addRow("existing name of 255 bytes, 2-byte letters") << 255 << true << QString();
}

void TestSaves::longNames()
{
    QFETCH(int, length);
    QFETCH(bool, exists);
    QFETCH(QString, message);
    QString name;
    if (QByteArray(QTest::currentDataTag()).contains("2-byte"))
        name = QString((length - 4) / 2, u'\u00E9') + QString((length - 4) % 2, u'x') + u".ctm"_s;
    else
        name = QString(length - 4, u'x') + u".ctm"_s;
    QCOMPARE(native(name).size(), length);
    const QString file = path(name);
    if (exists)
        write(name, "old transcript\r\n");

    QCOMPARE(errorOf([&] { TextFile::write(file, newLines); }), QString(message).replace(u"%1"_s, file));
    if (message.isEmpty()) {
        QCOMPARE(TempFolder::read(file), newBytes);
        QCOMPARE(entriesOf(path()), QStringList{name});
    } else {
        QCOMPARE(entriesOf(path()), QStringList{});
    }
}

void TestSaves::staleTemporaries()
{
    // What a killed save leaves: a hidden temporary of our own pattern,
    // marked as ours. The next save into the folder removes those that are
    // old and that no running save holds, and nothing else: not a file that
    // merely has such a name.
    const QStringList removed{u".out.ctm.velkaro-Ab12Cd"_s, u".other list.txt.velkaro-zZ09aB"_s};
    const QStringList kept{
        u".out.ctm.velkaro-Fresh1"_s,        // young: a save may be writing it
        u".out.ctm.velkaro-Lckd01"_s,        // a running save holds it
        u".out.ctm.velkaro-backup-Ab12Cd"_s, // the old text of an interrupted save in place
        u".plan.velkaro-2024ab"_s,           // a user's file of that form, unmarked
        u"out.ctm.Ab12Cd"_s,                 // not ours
        u".out.ctm.velkaro-Ab12C"_s,         // five letters
        u".out.ctm.velkaro-Ab!2Cd"_s,        // not a letter or digit
        u"out.ctm.velkaro-Ab12Cd"_s,         // not hidden
        u".velkaro-Ab12Cd"_s,                // no name
        u"notes.txt"_s,
    };
    for (const QString &name : removed + kept) {
        write(name, "full copy of a transcript\r\n");
        if (name != u".out.ctm.velkaro-Fresh1"_s)
            setAge(path(name), 3600);
        if (name != u".plan.velkaro-2024ab"_s && name != u".out.ctm.velkaro-backup-Ab12Cd"_s
            && setxattr(native(path(name)).constData(), "user.velkaro.save", "1", 1, 0) != 0)
            QSKIP("the file system takes no user attributes");
    }
    QVERIFY(QDir().mkdir(path(u".dir.velkaro-Ab12Cd"_s)));
    setAge(path(u".dir.velkaro-Ab12Cd"_s), 3600);
    const int held = open(native(path(u".out.ctm.velkaro-Lckd01"_s)).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(flock(held, LOCK_EX), 0);

    TextFile::write(path(u"out.ctm"_s), newLines);
    close(held);

    QStringList expected = kept + QStringList{u"out.ctm"_s, u".dir.velkaro-Ab12Cd"_s};
    expected.sort();
    QCOMPARE(entriesOf(path()), expected);
    // The new file does not carry the temporary's mark.
    char value[8];
    QCOMPARE(getxattr(native(path(u"out.ctm"_s)).constData(), "user.velkaro.save", value, sizeof value), ssize_t(-1));
}

void TestSaves::namesAsBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addRow("Latin-1 letter") << QByteArray("caf\xE9.ctm");
    QTest::addRow("byte FF") << QByteArray("bad\xFF.ctm");
    QTest::addRow("encoded surrogate") << QByteArray("\xED\xA0\x80.ctm");
    QTest::addRow("valid UTF-8 beside a stray byte") << QByteArray("\xC3\xA9\x80\xF0\x90\x80\x80.ctm");
}

void TestSaves::namesAsBytes()
{
    // A name that is not UTF-8 is saved under, and read from, exactly its
    // bytes; its replacement character twin stays untouched.
    QFETCH(QByteArray, name);
    const QByteArray folder = native(path()) + '/';
    const QString fileName = FileNames::decodeName(folder + name);
    const QString twin = path(QString::fromUtf8(name));
    write(QString::fromUtf8(name), "twin\n");

    TextFile::write(fileName, newLines);
    TextFile::write(fileName, newLines); // replacing it as well

    QFile file;
    const int fd = ::open((folder + name).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QVERIFY(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(file.readAll(), newBytes);
    QCOMPARE(TextFile::readLines(fileName), newLines);
    QCOMPARE(TempFolder::read(twin), QByteArray("twin\n"));
    QCOMPARE(FileNames::encodeName(fileName), folder + name);
    ::unlink((folder + name).constData()); // Qt's clean-up cannot name it
}

void TestSaves::namesRoundTrip()
{
    // Any bytes come back as themselves; valid UTF-8 reads as it always
    // did, also characters whose UTF-16 form ends in the escape range.
    QRandomGenerator random(1405);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes(random.bounded(1, 24), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(round % 2 ? 0x80 : 1, 0x100));
        QCOMPARE(FileNames::encodeName(FileNames::decodeName(bytes)), bytes);
    }
    // A name may begin with the bytes of a byte-order mark, also right
    // after a stray byte; they are part of the name.
    for (const QByteArray &bytes : {QByteArray("\xEF\xBB\xBFx.ctm"), QByteArray("\xFF\xEF\xBB\xBFx.ctm")}) {
        QCOMPARE(FileNames::decodeName(bytes).size(), bytes.startsWith('\xFF') ? 7 : 6);
        QCOMPARE(FileNames::encodeName(FileNames::decodeName(bytes)), bytes);
    }
    for (const QString &text : {u"caf\u00E9 \U00010080\U000100FF.ctm"_s, u"\U0001F600.ctm"_s}) {
        QCOMPARE(FileNames::decodeName(text.toUtf8()), text);
        QCOMPARE(FileNames::encodeName(text), text.toUtf8());
    }
}

QTEST_GUILESS_MAIN(TestSaves)
#include "tst_saves.moc"
