#include "TextFile.h"

#include "FileNames.h"
#include "VelkaroError.h"
#include "WordList.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <memory>

namespace {

constexpr qint64 maximumFileSize = qint64(2) * 1024 * 1024 * 1024; // 2 GiB: not supported
constexpr qsizetype writeChunkSize = 1 << 20;

// The system's description without the trailing blanks, line breaks and
// full stops, so that it fits the middle of a sentence.
QString reason(const QString &description)
{
    qsizetype end = description.size();
    while (end > 0) {
        const QChar c = description.at(end - 1);
        if (c != u'.' && c != u' ' && c != u'\r' && c != u'\n' && c != u'\t')
            break;
        --end;
    }
    return description.left(end);
}

VelkaroError cannotOpen(const QString &fileName, const QString &why)
{
    return VelkaroError(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(FileNames::absoluteName(fileName), reason(why)));
}

VelkaroError cannotCreate(const QString &fileName, const QString &why)
{
    return VelkaroError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(FileNames::absoluteName(fileName), reason(why)));
}

VelkaroError streamWriteError()
{
    return VelkaroError(QStringLiteral("Stream write error"));
}

QByteArray readWhole(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw cannotOpen(fileName, file.errorString());
    if (file.size() >= maximumFileSize)
        throw cannotOpen(fileName, QStringLiteral("Files of 2 GiB or more are not supported"));
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw cannotOpen(fileName, file.errorString());
    // Devices and pipes report no size up front.
    if (content.size() >= maximumFileSize)
        throw cannotOpen(fileName, QStringLiteral("Files of 2 GiB or more are not supported"));
    return content;
}

} // namespace

namespace TextFile {

QString noMappingMessage()
{
    return QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
}

QStringList readLines(const QString &fileName)
{
    const QByteArray content = readWhole(fileName);
    const char *p = content.constData();
    const char *end = p + content.size();
    if (content.startsWith("\xEF\xBB\xBF"))
        p += 3;

    // CR and LF never occur inside a multi-byte UTF-8 sequence, so the bytes
    // can be cut into lines first and each line decoded on its own. Only the
    // file's first byte-order mark is skipped; one at the start of a later
    // line is the character U+FEFF.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QStringList lines;
    while (p < end) {
        const char *lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        lines.append(decoder.decode(QByteArrayView(p, lineEnd - p)));
        if (decoder.hasError())
            throw VelkaroError(noMappingMessage());
        p = lineEnd;
        if (p < end) {
            // CR LF is one break; LF CR is two.
            if (*p == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            ++p;
        }
    }
    return lines;
}

void read(const QString &fileName, WordList &list)
{
    list.assign(readLines(fileName));
}

void write(const QString &fileName, const QStringList &lines, Format format)
{
    // QSaveFile writes beside the target and renames over it; a device or a
    // pipe (say /dev/stdout) cannot be replaced that way and is written to.
    const QFileInfo target(fileName);
    const bool replaceWhole = !target.exists() || target.isFile() || target.isDir();
    std::unique_ptr<QFileDevice> file;
    if (replaceWhole)
        file = std::make_unique<QSaveFile>(fileName);
    else
        file = std::make_unique<QFile>(fileName);
    // Unbuffered: Qt 6.4's QSaveFile only notices a failing write that goes
    // through its own write, not one of its buffer's flush on commit, and
    // would then put a short or empty file in the old one's place. Our
    // chunks are large, so Qt's buffer adds nothing anyway.
    if (fileName.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw cannotCreate(fileName, fileName.isEmpty() ? QStringLiteral("No such file or directory")
                                                        : file->errorString());

    const QLatin1StringView lineBreak(format.crlf ? "\r\n" : "\n");
    QByteArray chunk;
    chunk.reserve(writeChunkSize + 4096);
    if (format.byteOrderMark)
        chunk.append("\xEF\xBB\xBF");
    auto flush = [&] {
        if (file->write(chunk) != chunk.size())
            throw streamWriteError();
        chunk.clear();
    };
    for (const QString &line : lines) {
        chunk.append(line.toUtf8());
        chunk.append(lineBreak.data(), lineBreak.size());
        if (chunk.size() >= writeChunkSize)
            flush();
    }
    flush();
    if (auto *saveFile = dynamic_cast<QSaveFile *>(file.get())) {
        if (!saveFile->commit())
            throw streamWriteError();
    } else if (!file->flush()) {
        throw streamWriteError();
    }
}

void write(const QString &fileName, const WordList &list, Format format)
{
    write(fileName, list.entries(), format);
}

} // namespace TextFile
