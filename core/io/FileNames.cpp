#include "FileNames.h"

#include "TextLines.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The length of the well-formed UTF-8 sequence at `p` (at most `n` bytes
// there), or 0 when the bytes there are not one: overlong forms, encoded
// surrogates and values above U+10FFFF are not.
int utf8SequenceLength(const unsigned char *p, qsizetype n)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (n < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

constexpr char16_t escapeBase = 0xDC00; // byte b >= 0x80 <-> U+DC00 + b

// A lone low surrogate in the escape range; the low half of a pair (U+10080
// is D800 DC80) belongs to a character and is no byte.
bool isEscapedByte(QStringView name, qsizetype i)
{
    const char16_t c = name[i].unicode();
    return c >= escapeBase + 0x80 && c <= escapeBase + 0xFF && (i == 0 || !name[i - 1].isHighSurrogate());
}

} // namespace

namespace FileNames {

QByteArray encodeName(const QString &name)
{
    QByteArray out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscapedByte(name, i))
            continue;
        out += QStringView(name).sliced(start, i - start).toUtf8();
        out += char(name[i].unicode() - escapeBase);
        start = i + 1;
    }
    if (start == 0)
        return name.toUtf8();
    out += QStringView(name).sliced(start).toUtf8();
    return out;
}

QString decodeName(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    qsizetype start = 0; // of the valid run not yet decoded
    qsizetype i = 0;
    while (i < n) {
        const int length = utf8SequenceLength(p + i, n - i);
        if (length > 0) {
            i += length;
            continue;
        }
        out += decodeUtf8(bytes.sliced(start, i - start));
        out += QChar(char16_t(escapeBase + p[i]));
        start = ++i;
    }
    if (start == 0)
        return decodeUtf8(bytes);
    out += decodeUtf8(bytes.sliced(start));
    return out;
}

QStringList arguments(int argc, char *argv[])
{
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out.append(decodeName(QByteArrayView(argv[i])));
    return out;
}

bool fileExists(const QString &name)
{
    struct stat st;
    return !name.isEmpty() && ::stat(encodeName(name).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const QString &name)
{
    struct stat st;
    return !name.isEmpty() && ::stat(encodeName(name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString includeTrailingPathDelimiter(const QString &text)
{
    if (text.endsWith(pathDelimiter))
        return text;
    return text + pathDelimiter;
}

QString absoluteName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(pathDelimiter))
        return name;
    // By its bytes: the working folder's name may be no more UTF-8 than a
    // file's.
    QByteArray cwd(4096, Qt::Uninitialized);
    while (!::getcwd(cwd.data(), size_t(cwd.size()))) {
        if (errno != ERANGE)
            return QDir::current().absoluteFilePath(name);
        cwd.resize(cwd.size() * 2);
    }
    const QString folder = decodeName(QByteArrayView(cwd.constData()));
    return folder.endsWith(pathDelimiter) ? folder + name : folder + pathDelimiter + name;
}

QString homePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString dialogStartFolder(const QString &initialDir)
{
    QString dir = initialDir;
    if (dir.size() > 1 && dir.endsWith(pathDelimiter))
        dir.chop(1);
    return directoryExists(dir) ? dir : QString();
}

namespace {

// Whether descriptor `fd` is open on `file`.
bool isOpenOnFile(int fd, const struct stat &file)
{
    struct stat open;
    return ::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino;
}

} // namespace

bool writesToAStream(const QString &fileName)
{
    struct stat target;
    if (::stat(encodeName(fileName).constData(), &target) != 0)
        return false; // a new file
    if (S_ISDIR(target.st_mode))
        return false; // will not be written at all
    if (!S_ISREG(target.st_mode))
        return true;
    return isOpenOnFile(STDOUT_FILENO, target);
}

bool sameOpenFile(int a, int b)
{
    struct stat target;
    return ::fstat(a, &target) == 0 && isOpenOnFile(b, target);
}

} // namespace FileNames
