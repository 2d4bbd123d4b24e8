#include "VelkaroLogic.h"

#include "FileNames.h"
#include "IVelkaroDisplay.h"
#include "TextFile.h"
#include "VelkaroError.h"

#include <algorithm>

namespace {

QString number(qsizetype n)
{
    return QString::number(n);
}

QChar separatorOf(const QString &firstLine)
{
    return firstLine.contains(u'\t') ? QChar(u'\t') : QChar(u' ');
}

} // namespace

VelkaroLogic::VelkaroLogic(IVelkaroDisplay &display)
    : display(display)
{
}

VelkaroLogic::~VelkaroLogic() = default;

bool VelkaroLogic::runHandler(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        display.showFailure(failureText(std::current_exception()));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Start-up

void VelkaroLogic::FormCreate()
{
    // The five lists already exist, empty and of their kinds (VelkaroState).
    ResetForm();

    dirSetting = FileNames::includeTrailingPathDelimiter(
        FileNames::includeTrailingPathDelimiter(FileNames::homePath()) + QStringLiteral("Velkaro"));
    fnSetting = QStringLiteral("velkarosetting.xml");
    deSettingXML = dirSetting + fnSetting;

    ReadSettings();

    display.setActivePage(Page::tiGetallen);
}

void VelkaroLogic::ResetForm()
{
    display.setWindowPosition(150, 50);
    leesDir.clear();
    fnCTM.clear();
    fnWoorden.clear();
    display.setLabelText(Label::laFooter1, QString());
    display.setLabelText(Label::laFooter2, QString());
    display.setLabelText(Label::laFooter3, QString());
}

void VelkaroLogic::CheckProcessReady()
{
    display.setMenuItemEnabled(MenuItem::miProcess,
                               FileNames::fileExists(fnCTM) && FileNames::fileExists(fnWoorden));
}

// One open-file dialog serves transcripts and word files: it starts in the
// reading directory and shows the name accepted last for either.
bool VelkaroLogic::executeOpenDialog(int filterIndex, QString *fileName)
{
    OpenDialogRequest request;
    request.filterIndex = filterIndex;
    request.initialDir = openDialogInitialDir;
    request.fileName = openDialogFileName;
    if (!display.executeOpenDialog(request, fileName))
        return false;
    openDialogFileName = *fileName;
    return true;
}

void VelkaroLogic::miExitClick()
{
    display.closeWindow();
}

// ---------------------------------------------------------------------------
// Transcript reading and saving

void VelkaroLogic::miOpenCTMClick()
{
    QString fileName;
    if (!executeOpenDialog(1, &fileName))
        return;

    ClearReplacementLists();
    ReadCTM(fileName);
    CheckProcessReady();
}

void VelkaroLogic::ClearReplacementLists()
{
    display.clearMemo(Memo::meVervang);
    display.clearMemo(Memo::meVervangen);
}

// Field 4 of line i of deCTM as UTF-8; a line with fewer than six fields
// raises the list error. Plain ASCII lines are cut as bytes; any other line
// is decoded and split into deOrde by the full rules.
QByteArrayView VelkaroLogic::wordOfLine(qsizetype i, QByteArray *scratch)
{
    const Utf8Span line = deCTM.utf8At(i);
    QByteArrayView word;
    if (LineFields::plainAsciiWord(line.view(), &word))
        return word;
    m_lineText = line.toString();
    deOrde.split(m_lineText);
    deOrde.requireSixFields();
    *scratch = deOrde.at(4).toUtf8();
    return *scratch;
}

void VelkaroLogic::ReadCTM(const QString &fileName)
{
    TextFile::read(fileName, deCTM);
    // Only now, with the new lines in deCTM, do the names follow the file:
    // were they set before a failing read, "Save" would propose the new
    // file's name for the old transcript and overwrite it.
    fnCTM = fileName;
    display.setLabelText(Label::laFooter1, FileNames::extractFileName(fnCTM));

    sep = separatorOf(deCTM.at(0));

    // New distinct spellings are collected and merged into deWoordenU in one
    // go; on failure the words of the lines read so far still get there.
    const qsizetype lineCount = deCTM.count();
    m_lineWords.assign(size_t(lineCount), -1);
    std::vector<qint32> newSpellings;
    deWoorden.reserve(deWoorden.count() + lineCount);
    // A transcript of n words has far fewer distinct ones; growing the table
    // step by step would touch each size of it in turn.
    m_spellings.reserve(std::min<qsizetype>(m_spellings.count() + lineCount / 16, 1 << 16));
    auto addNewSpellings = [&] {
        m_lineWordsRevision = deCTM.revision();
        deWoorden.shareBlocksOf(m_spellings.bytes());
        std::vector<Utf8Span> words;
        words.reserve(newSpellings.size());
        for (qint32 id : newSpellings)
            words.push_back(m_spellings.span(id));
        deWoordenU.addAll(words);
    };
    // Lines go in batches: the words of a batch are found and their slots in
    // the spelling table fetched into cache first, so that the look-ups of
    // rare words do not each wait for memory in turn.
    constexpr int batch = 16;
    QByteArray scratch[batch];
    QByteArrayView words[batch];
    quint64 hashes[batch];
    auto addWords = [&](qsizetype first, int count) {
        Utf8Span stored[batch];
        for (int j = 0; j < count; ++j) {
            const qint32 id = m_spellings.intern(words[j], hashes[j], &stored[j]);
            m_lineWords[size_t(first + j)] = id;
            if (size_t(id) >= m_addedToWoordenU.size())
                m_addedToWoordenU.resize(size_t(id) + 1, 0);
            if (!m_addedToWoordenU[size_t(id)]) {
                m_addedToWoordenU[size_t(id)] = 1;
                newSpellings.push_back(id);
            }
        }
        // The spelling table keeps the bytes; deWoorden shares them.
        deWoorden.addShared(stored, count);
    };
    try {
        for (qsizetype first = 0; first < lineCount; first += batch) {
            const int count = int(std::min<qsizetype>(batch, lineCount - first));
            int ready = 0;
            try {
                for (; ready < count; ++ready) {
                    words[ready] = wordOfLine(first + ready, &scratch[ready]);
                    hashes[ready] = SpellingTable::hash(words[ready]);
                    m_spellings.prefetch(hashes[ready]);
                }
            } catch (...) {
                // The lines before the failing one count, as they would
                // one by one.
                addWords(first, ready);
                throw;
            }
            addWords(first, count);
        }
    } catch (...) {
        addNewSpellings();
        throw;
    }
    addNewSpellings();

    display.setGridCell(0, 0, number(deWoorden.count()));
    display.setGridCell(1, 0, QStringLiteral("Number of CTM-words (total)"));
    display.setGridCell(0, 1, number(deWoordenU.count()));
    display.setGridCell(1, 1, QStringLiteral("Number of CTM-words (unique"));
}

void VelkaroLogic::miSaveClick()
{
    QString fileName;
    if (!display.executeSaveDialog(fnCTM, &fileName))
        return;
    TextFile::write(fileName, deCTM, transcriptFormat);
}

// ---------------------------------------------------------------------------
// Capital-word list

void VelkaroLogic::ReadWoordfile(const QString &fileName)
{
    TextFile::read(fileName, deHoofd);
    // Empty lines all compare equal and sort first: at most one is left, here.
    if (!deHoofd.isEmpty() && deHoofd.at(0).isEmpty())
        deHoofd.remove(0);

    const QString n = number(deHoofd.count());
    display.setGridCell(0, 2, n);
    display.setGridCell(1, 2, QStringLiteral("Number of words in the Hoofdletterlijst"));
    display.setListBoxWords(deHoofd);
    display.setLabelText(Label::laNumHLW, n + QStringLiteral(" Hoofdletterwoorden"));
    display.setLabelText(Label::laFooter3, n + QStringLiteral(" Capital words read"));
}

void VelkaroLogic::btZoekClick()
{
    const QString word = trimBlanks(display.editText(Edit::edZoek));
    const qsizetype index = deHoofd.indexOf(word);
    display.setLabelText(Label::laIndex, QStringLiteral("Index of %1: %2").arg(word, number(index)));
    display.setListBoxSelection(index);
}

void VelkaroLogic::btAddWoordClick()
{
    deHoofd.add(trimBlanks(display.editText(Edit::edZoek)));
    display.setListBoxWords(deHoofd);
    display.setLabelText(Label::laNumHLW, number(deHoofd.count()) + QStringLiteral(" Hoofdletterwoorden"));
}

void VelkaroLogic::btSaveWoordenClick()
{
    TextFile::write(fnWoorden, deHoofd);
    display.setLabelText(Label::laFooter2, QStringLiteral("Woordfile saved as: ") + fnWoorden);
    display.setLabelText(Label::laFooter3,
                         number(deHoofd.count()) + QStringLiteral(" Capital words were written"));
}

void VelkaroLogic::btWoordfileClick()
{
    QString fileName;
    if (!executeOpenDialog(2, &fileName))
        return;

    // The file is read before the names follow it: were a file that cannot be
    // read named here, "Save the Woordenfile" would write the previous list
    // over it.
    ReadWoordfile(fileName);
    fnWoorden = fileName;
    display.setLabelText(Label::laFooter2, FileNames::extractFileName(fnWoorden));
    display.setEditText(Edit::edWoordfile, fnWoorden);
    CheckProcessReady();
}

// ---------------------------------------------------------------------------
// Replacement pass

void VelkaroLogic::miProcessClick()
{
    SelectUniqueWords();
    ReplaceWords();
    display.setActivePage(Page::tiGetallen);
    display.setMenuItemEnabled(MenuItem::miSave, true);
}

void VelkaroLogic::SelectUniqueWords()
{
    display.clearMemo(Memo::meVervang);

    // Keeps each distinct word the capital-word list knows, in the list's
    // spelling; the others go. Built anew rather than deleted one by one.
    deWoordenU.setSorted(false);
    QStringList kept;
    QStringList shown;
    const qsizetype n = deWoordenU.count();
    for (qsizetype i = 0; i < n; ++i) {
        const QStringView word = trimBlanks(deWoordenU.stringAt(i));
        const qsizetype found = deHoofd.indexOf(word);
        // A spelling holding a NUL (a stray NUL byte in the word file, which
        // the collation ignores) would end the rewritten line there for every
        // later reading, and the fields after the word would be lost.
        if (found < 0 || deHoofd.at(found).contains(QChar(0)))
            continue;
        kept.append(deHoofd.stringAt(found).toString());
        shown.append(word.toString());
    }
    deWoordenU.assign(kept);
    deWoordenU.setSorted(true);
    std::fill(m_addedToWoordenU.begin(), m_addedToWoordenU.end(), 0);

    display.appendMemoLines(Memo::meVervang, shown);
    display.setGridCell(0, 3, number(kept.size()));
    display.setGridCell(1, 3, QStringLiteral("Number of unique words that will be replaced"));
}

qint32 VelkaroLogic::rewriteLine(qsizetype i, QChar separator, qsizetype spellingIndex)
{
    const QString &spelling = m_spellingText[size_t(spellingIndex)];
    const Utf8Span line = deCTM.utf8At(i);
    QByteArrayView fields[16];
    int n = 0;
    if (separator.unicode() < 0x80 && LineFields::writesPlain(spelling)
        && LineFields::splitPlainAscii(line.view(), fields, 16, &n) && n >= 6) {
        // Nothing in such a line needs quotes: the rebuilt line is its
        // fields joined, which can be done on the bytes.
        QByteArray &word = m_spellingUtf8[size_t(spellingIndex)];
        if (word.isNull())
            word = spelling.toUtf8();
        m_rebuilt.clear();
        for (int f = 0; f < n; ++f) {
            if (f > 0)
                m_rebuilt += char(separator.unicode());
            const QByteArrayView field = f == 4 ? QByteArrayView(word) : fields[f];
            m_rebuilt.append(field.data(), size_t(field.size()));
        }
        deCTM.replaceUtf8(i, QByteArrayView(m_rebuilt.data(), qsizetype(m_rebuilt.size())));
        return m_spellings.intern(word);
    }
    m_lineText = line.toString();
    deOrde.split(m_lineText);
    deOrde.requireSixFields();
    deCTM.replace(i, deOrde.joined(separator, 4, spelling));
    return -1;
}

void VelkaroLogic::ReplaceWords()
{
    display.clearMemo(Memo::meVervangen);

    const QChar separator = separatorOf(deCTM.at(0));

    // One look-up per distinct spelling, not per line; and while deCTM is as
    // ReadCTM (or the last pass) left it, the lines need no splitting to find
    // their words.
    const qsizetype lineCount = deCTM.count();
    const bool knownWords = m_lineWordsRevision == deCTM.revision() && qsizetype(m_lineWords.size()) == lineCount;
    if (!knownWords)
        m_lineWords.assign(size_t(lineCount), -1);
    constexpr qint32 notLookedUp = -2;
    std::vector<qint32> lookedUp(size_t(m_spellings.count()), notLookedUp);
    m_spellingUtf8.assign(size_t(deWoordenU.count()), QByteArray());
    m_spellingText.assign(size_t(deWoordenU.count()), QString());
    QStringList replaced;
    try {
        QByteArray scratch;
        for (qsizetype i = 0; i < lineCount; ++i) {
            qint32 id = m_lineWords[size_t(i)];
            if (id < 0) {
                id = m_spellings.intern(wordOfLine(i, &scratch));
                m_lineWords[size_t(i)] = id;
            }
            if (size_t(id) >= lookedUp.size())
                lookedUp.resize(size_t(m_spellings.count()), notLookedUp);
            qint32 &index = lookedUp[size_t(id)];
            if (index == notLookedUp)
                index = qint32(deWoordenU.indexOf(m_spellings.text(id)));
            if (index < 0)
                continue;
            QString &spelling = m_spellingText[size_t(index)];
            if (spelling.isNull())
                spelling = deWoordenU.at(index);
            replaced.append(spelling);
            m_lineWords[size_t(i)] = rewriteLine(i, separator, index);
        }
    } catch (...) {
        m_lineWordsRevision = deCTM.revision();
        display.appendMemoLines(Memo::meVervangen, replaced);
        throw;
    }
    m_lineWordsRevision = deCTM.revision();
    display.appendMemoLines(Memo::meVervangen, replaced);

    display.setGridCell(0, 4, number(replaced.size()));
    display.setGridCell(1, 4, QStringLiteral("Total amount of words that was replaced"));
}
