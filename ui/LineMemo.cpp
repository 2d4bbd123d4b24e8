/*
 * Shows a plain text as a list of lines and lays out just the lines it needs, until the first edit
 * hands the whole text to a QPlainTextEdit placed over the memo. Before that the line list, caret
 * and anchor hold the state, and the scroll bars count lines vertically and pixels horizontally.
 * startEditing() carries text, selection and scroll position into the edit and empties the list;
 * from then on the text and selection methods ask the edit, and keys are passed on to it. clear()
 * deletes the edit and returns to the first state.
 */
#include "LineMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// A text document's margin around its text, which the plain-text edit keeps
// at the top and on both sides.
constexpr qreal documentMargin = 4;

// The longest lines measured when lines come in; a wider but shorter line
// (in a proportional font) widens the scroll range once it is drawn.
constexpr int measuredAtAppend = 64;

// Decides where word moves and double clicks stop. Marks count, so an accent stored as its own
// character does not split a word. An apostrophe or hyphen does: "auto's" is "auto" and "s".
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

} // namespace

LineMemo::LineMemo(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute composed input would not reach inputMethodEvent(), and so could not
    // start the editing.
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent() draws only text and caret, so the viewport has to fill the background itself.
    viewport()->setAutoFillBackground(true);
    // The line height must be known before anything is scrolled, clicked or drawn, since rows are
    // found by dividing by it.
    updateMetrics();
}

LineMemo::~LineMemo() = default;

// ---------------------------------------------------------------------------
// Content

void LineMemo::clear()
{
    // Back from the edit to the line list. Whether the edit has the focus must be asked before it
    // is deleted, and the focus proxy must be taken off first, so that setFocus() then reaches the
    // memo itself.
    if (m_editor) {
        const bool hadFocus = m_editor->hasFocus();
        setFocusProxy(nullptr);
        delete m_editor;
        m_editor = nullptr;
        if (hadFocus)
            setFocus();
    }
    m_lines = QStringList();
    m_caret = m_anchor = Position();
    m_wantedX = -1;
    // The width only grows while lines are added, so it has to be set back here, or the old text's
    // horizontal range would remain.
    m_widest = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void LineMemo::appendLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    if (m_editor) {
        // One text, laid out once; the user's caret and selection stay.
        QTextCursor cursor = m_editor->textCursor();
        const int anchor = cursor.anchor();
        const int position = cursor.position();
        // A batch is joined into one string, so the edit takes it in a single change. The offsets
        // of anchor and caret stay valid because text is only added behind them.
        m_editor->appendPlainText(lines.join(u'\n'));
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        m_editor->setTextCursor(cursor);
        return;
    }
    // Only the new lines are measured; those before this index already count in m_widest.
    const qsizetype from = m_lines.size();
    if (m_lines.isEmpty())
        m_lines = lines;
    else
        m_lines += lines;
    measureWidth(from);
    updateScrollBars();
    viewport()->update();
}

QString LineMemo::text() const
{
    return m_editor ? m_editor->toPlainText() : m_lines.join(u'\n');
}

qsizetype LineMemo::lineCount() const
{
    // An empty document still has one block, but counts as 0 lines here, as the empty list does.
    if (m_editor)
        return m_editor->document()->isEmpty() ? 0 : m_editor->document()->blockCount();
    return m_lines.size();
}

qsizetype LineMemo::cursorPosition() const
{
    // A character offset into text() in both states. Before editing it is added up over the lines
    // above the caret, so it costs more the further down the caret is.
    return m_editor ? m_editor->textCursor().position() : offsetOf(m_caret);
}

QString LineMemo::selectedText() const
{
    // The edit's cursor separates lines with the Unicode paragraph separator; it is replaced so
    // that both states give plain line feeds.
    if (m_editor)
        return m_editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    // The caret may lie before or after the anchor, depending on the direction of selecting, so
    // the two are put in order first.
    const Position from = std::min(m_caret, m_anchor);
    const Position to = std::max(m_caret, m_anchor);
    if (from == to)
        return QString();
    if (from.line == to.line)
        return m_lines.at(from.line).mid(from.column, to.column - from.column);
    QString text = m_lines.at(from.line).mid(from.column);
    for (qsizetype line = from.line + 1; line < to.line; ++line)
        text += u'\n' + m_lines.at(line);
    text += u'\n' + m_lines.at(to.line).left(to.column);
    return text;
}

void LineMemo::selectAll()
{
    if (m_editor) {
        m_editor->selectAll();
        return;
    }
    // The anchor goes to the start and the caret to the end of the last line. moveCaret() is not
    // used, so the view stays where it is instead of jumping to the end.
    m_anchor = Position();
    m_caret = m_lines.isEmpty() ? Position() : Position{m_lines.size() - 1, m_lines.constLast().size()};
    // -1 means that no column is being held for vertical moves; the next key press measures the
    // caret's place anew.
    m_wantedX = -1;
    publishSelection();
    viewport()->update();
}

void LineMemo::copy() const
{
    if (m_editor) {
        m_editor->copy();
        return;
    }
    const QString selected = selectedText();
    // With nothing selected the clipboard keeps what it has.
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

// Serves platforms with a separate mouse selection, such as X11, where a selection can be pasted
// without copying. An empty selection leaves the former one in place.
void LineMemo::publishSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && m_caret != m_anchor)
        clipboard->setText(selectedText(), QClipboard::Selection);
}

qsizetype LineMemo::offsetOf(const Position &position) const
{
    qsizetype offset = position.column;
    for (qsizetype line = 0; line < position.line && line < m_lines.size(); ++line)
        offset += m_lines.at(line).size() + 1;
    return offset;
}

// ---------------------------------------------------------------------------
// Geometry: line i (counted from the first visible one) lies at
// topOffset() + i * m_lineHeight, its text at documentMargin from the left.

void LineMemo::layLine(QTextLayout &layout, qsizetype line) const
{
    // The index just past the last line is allowed and gives an empty line: an empty memo needs it
    // to draw its caret, and updateMetrics() to measure the height.
    layout.setText(line < m_lines.size() ? m_lines.at(line) : QString());
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Keeps the shaped text after endLayout(), as the callers go on to measure or draw it straight
    // away.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    textLine.setLeadingIncluded(true);
    // The margin is part of the layout, so the x values of xOfColumn() and columnAtX() include it.
    // They are counted from the left edge of the content, not of the view.
    textLine.setPosition(QPointF(documentMargin, 0));
    layout.endLayout();
}

qreal LineMemo::xOfColumn(qsizetype line, qsizetype column) const
{
    QTextLayout layout;
    layLine(layout, line);
    return layout.lineAt(0).cursorToX(int(column));
}

qsizetype LineMemo::columnAtX(qsizetype line, qreal x) const
{
    QTextLayout layout;
    layLine(layout, line);
    return layout.lineAt(0).xToCursor(x);
}

qreal LineMemo::topOffset() const
{
    return firstVisibleLine() == 0 ? documentMargin : 0;
}

qsizetype LineMemo::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

// At least 1, also in a very low window, so that a page key still moves. With a line height of 16
// and a viewport of 484 pixels it is (484 - 4) / 16 = 30.
int LineMemo::fullyVisibleLines() const
{
    return std::max(1, int((viewport()->height() - documentMargin) / m_lineHeight));
}

LineMemo::Position LineMemo::positionAt(const QPoint &point) const
{
    if (m_lines.isEmpty())
        return Position();
    const qreal y = point.y() - topOffset();
    const qsizetype line = std::clamp(firstVisibleLine() + qsizetype(std::floor(y / m_lineHeight)), qsizetype(0),
                                      m_lines.size() - 1);
    return {line, columnAtX(line, point.x() + horizontalScrollBar()->value())};
}

void LineMemo::measureWidth(qsizetype from)
{
    // Measuring every line would cost what the text document cost: only the
    // longest ones by their number of characters.
    qsizetype longest = 0;
    for (qsizetype i = from; i < m_lines.size(); ++i)
        longest = std::max(longest, m_lines.at(i).size());
    const QFontMetricsF metrics(font());
    int measured = 0;
    // Takes the lines that have exactly the greatest number of characters, up to the limit. Of
    // lines with 80, 120, 120 and 95 characters the two with 120 are measured.
    for (qsizetype i = from; i < m_lines.size() && measured < measuredAtAppend; ++i) {
        if (m_lines.at(i).size() == longest) {
            m_widest = std::max(m_widest, metrics.horizontalAdvance(m_lines.at(i)));
            ++measured;
        }
    }
}

void LineMemo::updateScrollBars()
{
    QScrollBar *vertical = verticalScrollBar();
    const int visible = fullyVisibleLines();
    // The greatest value puts the last line at the bottom: 100 lines with 30 visible give 0 to 70.
    // A text that fits gives an empty range.
    vertical->setRange(0, int(std::max(qsizetype(0), lineCount() - visible)));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    // For a widest line of 500.3 pixels this is 508.3, rounded up to 509, plus 1 for the caret:
    // 510. In a viewport 400 wide the range is then 0 to 110.
    const int contentWidth = int(std::ceil(m_widest + 2 * documentMargin)) + 1; // the caret at the end
    horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(20);
}

// ---------------------------------------------------------------------------
// Drawing

void LineMemo::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const Position from = std::min(m_caret, m_anchor);
    const Position to = std::max(m_caret, m_anchor);
    // As a text edit shows it: the inactive colours while another control
    // has the focus.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));

    const qreal left = -horizontalScrollBar()->value();
    // At least one line is drawn, so that an empty memo still shows its caret.
    const qsizetype last = std::max(m_lines.size(), qsizetype(1));
    qreal y = topOffset();
    qreal widest = m_widest;
    // Starts at the first visible line and ends past the lower edge, so the cost depends on the
    // height of the view and not on the length of the text. A last line that is cut off is drawn
    // too.
    for (qsizetype line = firstVisibleLine(); line < last && y < viewport()->height(); ++line) {
        QTextLayout layout;
        layLine(layout, line);
        widest = std::max(widest, layout.lineAt(0).naturalTextWidth());
        QList<QTextLayout::FormatRange> selections;
        if (from != to && line >= from.line && line <= to.line) {
            const qsizetype start = line == from.line ? from.column : 0;
            // A line whose break is selected shows it selected past its end.
            const qsizetype end = line == to.line ? to.column : layout.text().size() + 1;
            if (end > start)
                selections.append({int(start), int(end - start), selected});
        }
        layout.draw(&painter, QPointF(left, y), selections);
        if (line == m_caret.line && m_caretShown && hasFocus())
            layout.drawCursor(&painter, QPointF(left, y), int(m_caret.column), 1);
        y += m_lineHeight;
    }
    // A drawn line may prove wider than those measured when the text came in; the range then grows
    // so that its end can be reached.
    if (widest > m_widest) {
        m_widest = widest;
        updateScrollBars();
    }
}

// The painting works from the scroll bar values, so a scroll needs no more than a repaint.
void LineMemo::scrollContentsBy(int, int)
{
    viewport()->update();
}

void LineMemo::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The edit lies over the memo without a layout, so it has to be given the new size by hand.
    if (m_editor)
        m_editor->setGeometry(rect());
    updateScrollBars();
}

void LineMemo::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMetrics();
}

void LineMemo::updateMetrics()
{
    // The height of a line as the plain-text edit lays it out, leading included.
    QTextLayout layout;
    // The index past the last line gives an empty text, so the height depends on the font alone.
    // All lines are then taken to be this high.
    layLine(layout, m_lines.size());
    // Never below 1, because the line height is a divisor.
    m_lineHeight = std::max(qreal(1), layout.lineAt(0).height());
    // Widths in the former font mean nothing in the new one, so the maximum starts again at 0 and
    // the whole text is measured.
    m_widest = 0;
    measureWidth(0);
    updateScrollBars();
    viewport()->update();
}

void LineMemo::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void LineMemo::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
}

// Called at each caret move and on getting the focus, so the caret is visible at once and is not
// caught in the dark half of its blinking.
void LineMemo::restartBlink()
{
    m_caretShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers a full on and off cycle: 1000 ms toggles the caret every 500. Below 2
    // the half would be 0, and the caret stays on without blinking.
    if (flashTime >= 2 && hasFocus())
        m_blink.start(flashTime / 2, this);
    else
        m_blink.stop();
}

void LineMemo::timerEvent(QTimerEvent *event)
{
    // Timers other than the blink are left to the base class.
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Caret and selection

void LineMemo::moveCaret(Position to, bool keepAnchor)
{
    // Moves the caret, and unless the selection is being extended the anchor with it, which
    // removes the selection. It does not touch m_wantedX, which the callers reset for a move that
    // is not vertical.
    m_caret = to;
    if (!keepAnchor)
        m_anchor = to;
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
}

void LineMemo::ensureCaretVisible()
{
    QScrollBar *vertical = verticalScrollBar();
    const int visible = fullyVisibleLines();
    if (m_caret.line < vertical->value())
        vertical->setValue(int(m_caret.line));
    else if (m_caret.line >= vertical->value() + visible)
        vertical->setValue(int(m_caret.line) - visible + 1);

    QTextLayout layout;
    layLine(layout, m_caret.line);
    const qreal lineWidth = layout.lineAt(0).naturalTextWidth();
    // The range must grow before the horizontal value is set: a value beyond the range would be
    // cut off, and the caret would stay outside the view.
    if (lineWidth > m_widest) {
        m_widest = lineWidth;
        updateScrollBars();
    }
    QScrollBar *horizontal = horizontalScrollBar();
    const int x = int(layout.lineAt(0).cursorToX(int(m_caret.column)));
    const int width = viewport()->width();
    if (x - int(documentMargin) < horizontal->value())
        horizontal->setValue(x - int(documentMargin));
    else if (x + int(documentMargin) >= horizontal->value() + width)
        horizontal->setValue(x + int(documentMargin) - width + 1);
}

// Goes left while the character before the column belongs to a word, so a place right behind a
// word still finds its start. A place with no word before it is returned unchanged.
LineMemo::Position LineMemo::wordStart(const Position &from) const
{
    const QString &text = m_lines.at(from.line);
    qsizetype column = from.column;
    while (column > 0 && isWordCharacter(text.at(column - 1)))
        --column;
    return {from.line, column};
}

LineMemo::Position LineMemo::wordEnd(const Position &from) const
{
    const QString &text = m_lines.at(from.line);
    qsizetype column = from.column;
    while (column < text.size() && isWordCharacter(text.at(column)))
        ++column;
    return {from.line, column};
}

LineMemo::Position LineMemo::moved(QKeyEvent *event, bool *handled) const
{
    *handled = true;
    // Works out the target without moving the caret, so event() can ask just whether this is a
    // motion key and keyPressEvent() can compare both places. The list must have at least one
    // line, which both callers check.
    const qsizetype lines = m_lines.size();
    const qsizetype length = m_lines.at(m_caret.line).size();
    Position to = m_caret;
    auto is = [event](QKeySequence::StandardKey move, QKeySequence::StandardKey select) {
        return event->matches(move) || event->matches(select);
    };
    auto toLine = [&](qsizetype line) {
        line = std::clamp(line, qsizetype(0), lines - 1);
        return Position{line, columnAtX(line, m_wantedX)};
    };
    if (is(QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar)) {
        if (to.column < length)
            ++to.column;
        else if (to.line + 1 < lines)
            to = {to.line + 1, 0};
    } else if (is(QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar)) {
        if (to.column > 0)
            --to.column;
        else if (to.line > 0)
            to = {to.line - 1, m_lines.at(to.line - 1).size()};
    } else if (is(QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord)) {
        // To the start of the next word, as a text edit goes.
        const QString &text = m_lines.at(to.line);
        // From the end of a line the move goes to the start of the next and stops there, also when
        // that line begins with a space.
        if (to.column >= length && to.line + 1 < lines)
            return {to.line + 1, 0};
        // Goes past the rest of the word and then past what separates it from the next. In "foo,
        // bar" column 1 goes to 3 and then to 5, the start of "bar".
        to = wordEnd(to);
        while (to.column < length && !isWordCharacter(text.at(to.column)))
            ++to.column;
        if (to.column == m_caret.column && to.column < length)
            ++to.column;
    } else if (is(QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord)) {
        const QString &text = m_lines.at(to.line);
        if (to.column == 0)
            return to.line > 0 ? Position{to.line - 1, m_lines.at(to.line - 1).size()} : to;
        // The same backwards: from column 5 in "foo, bar" it passes the space and the comma to
        // column 3, and wordStart() goes on to 0. From column 0 it goes to the end of the line
        // above.
        while (to.column > 0 && !isWordCharacter(text.at(to.column - 1)))
            --to.column;
        to = wordStart(to);
    } else if (is(QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine)) {
        to = toLine(to.line + 1);
    } else if (is(QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine)) {
        to = toLine(to.line - 1);
    } else if (is(QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage)) {
        to = toLine(to.line + fullyVisibleLines());
    } else if (is(QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage)) {
        to = toLine(to.line - fullyVisibleLines());
    } else if (is(QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine)
               || is(QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock)) {
        to.column = 0;
    } else if (is(QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine)
               || is(QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock)) {
        to.column = length;
    } else if (is(QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument)) {
        to = Position();
    } else if (is(QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument)) {
        to = {lines - 1, m_lines.constLast().size()};
    } else {
        *handled = false;
    }
    return to;
}

bool LineMemo::isEditKey(QKeyEvent *event) const
{
    // Tells which keys end the reading state and start the edit: the editing shortcuts, the keys
    // listed below, and any key that types a printable character. The text of a key such as Ctrl+G
    // is a control character and does not count.
    for (QKeySequence::StandardKey key :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Delete, QKeySequence::Backspace,
          QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
          QKeySequence::DeleteCompleteLine, QKeySequence::InsertParagraphSeparator,
          QKeySequence::InsertLineSeparator}) {
        if (event->matches(key))
            return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    return !text.isEmpty() && text.front().isPrint();
}

bool LineMemo::event(QEvent *event)
{
    // The memo's own keys come to it before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && !m_editor) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only the answer whether it is a motion key is used here, so m_wantedX need not be set
        // for the call. Accepting the override makes Qt send the key as an ordinary key press
        // instead of running a shortcut.
        bool motion = false;
        if (!m_lines.isEmpty())
            moved(key, &motion);
        if (motion || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) || isEditKey(key)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LineMemo::keyPressEvent(QKeyEvent *event)
{
    if (m_editor) {
        // Keys sent to the memo itself rather than to the focus go on to the
        // edit; one that the edit leaves comes back here and goes no further.
        if (m_forwarding) {
            event->ignore();
            return;
        }
        // An ignored key event goes on from the edit to its parent, which is this memo. The flag
        // recognises it there, or the two would send it back and forth without end.
        m_forwarding = true;
        QCoreApplication::sendEvent(m_editor, event);
        m_forwarding = false;
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (!m_lines.isEmpty()) {
        // Remembered at the first of a run of vertical moves and kept during it. A caret at x =
        // 300 that passes down through a short line so comes back to 300 in the next long one. It
        // must be set before moved(), which reads it.
        if (m_wantedX < 0)
            m_wantedX = xOfColumn(m_caret.line, m_caret.column);
        bool motion = false;
        const Position to = moved(event, &motion);
        if (motion) {
            const bool vertical = event->matches(QKeySequence::MoveToNextLine)
                || event->matches(QKeySequence::SelectNextLine) || event->matches(QKeySequence::MoveToPreviousLine)
                || event->matches(QKeySequence::SelectPreviousLine) || event->matches(QKeySequence::MoveToNextPage)
                || event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::MoveToPreviousPage)
                || event->matches(QKeySequence::SelectPreviousPage);
            if (!vertical)
                m_wantedX = -1;
            // A page key moves the view with the caret, which so keeps its
            // place on the screen, as in a text edit.
            if (event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage)
                || event->matches(QKeySequence::MoveToPreviousPage)
                || event->matches(QKeySequence::SelectPreviousPage))
                verticalScrollBar()->setValue(verticalScrollBar()->value() + int(to.line - m_caret.line));
            // Shift separates extending from moving, since moved() gives the same target for both
            // forms of a key.
            const bool select = event->modifiers() & Qt::ShiftModifier;
            moveCaret(to, select);
            if (select)
                publishSelection();
            return;
        }
    }
    // The key that starts the editing is itself handed to the edit, so the first character typed
    // is not lost. As the selection is carried over, it replaces the selected text just as any
    // later key would.
    if (isEditKey(event)) {
        startEditing();
        m_forwarding = true;
        QCoreApplication::sendEvent(m_editor, event);
        m_forwarding = false;
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LineMemo::inputMethodEvent(QInputMethodEvent *event)
{
    // An event without text, which input methods also send, must not turn the memo into an edit.
    if (event->commitString().isEmpty() && event->preeditString().isEmpty()) {
        event->ignore();
        return;
    }
    // While an event is being handed to the edit, one that arrives here is dropped instead of
    // being sent round again.
    if (m_forwarding)
        return;
    startEditing();
    m_forwarding = true;
    QCoreApplication::sendEvent(m_editor, event);
    m_forwarding = false;
}

bool LineMemo::focusNextPrevChild(bool)
{
    // Tab is typed into the memo, as into a text edit.
    return false;
}

// ---------------------------------------------------------------------------
// Mouse

void LineMemo::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_wantedX = -1;
    const QPoint point = event->position().toPoint();
    const QStyleHints *hints = QGuiApplication::styleHints();
    // A third click is a press soon after a double click and near the same point. The timer is
    // then invalidated, so a fourth click sets the caret as usual.
    if (m_sinceDoubleClick.isValid() && m_sinceDoubleClick.elapsed() < hints->mouseDoubleClickInterval()
        && (point - m_doubleClickPoint).manhattanLength() < hints->startDragDistance() && !m_lines.isEmpty()) {
        // A third click selects the line with its break, as in a text edit.
        m_sinceDoubleClick.invalidate();
        const qsizetype line = positionAt(point).line;
        moveCaret({line, 0}, false);
        // On the last line there is no next line to go to, so the selection ends at the end of its
        // text.
        moveCaret(line + 1 < m_lines.size() ? Position{line + 1, 0} : Position{line, m_lines.at(line).size()}, true);
        publishSelection();
        return;
    }
    m_selecting = true;
    // With Shift the anchor stays, and the click extends the selection to the point.
    moveCaret(positionAt(point), event->modifiers() & Qt::ShiftModifier);
}

void LineMemo::mouseMoveEvent(QMouseEvent *event)
{
    // m_selecting is set only by a single press, so moving the mouse after a double or triple
    // click does not spoil the word or line selected.
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the edge scrolls, as ensureCaretVisible follows the caret.
    moveCaret(positionAt(event->position().toPoint()), true);
}

void LineMemo::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    // Published once at the end of the drag and not at every move, as the whole selected text is
    // copied each time.
    publishSelection();
}

void LineMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_lines.isEmpty())
        return;
    const Position at = positionAt(event->position().toPoint());
    // In "one two", a double click at column 5 gives start 4 and end 7, the word "two".
    Position start = wordStart(at);
    Position end = wordEnd(at);
    // Between characters that belong to no word there is nothing to select, so the one after the
    // point is taken; at the end of a line the selection stays empty.
    if (start == end && end.column < m_lines.at(end.line).size())
        ++end.column;
    m_wantedX = -1;
    moveCaret(start, false);
    moveCaret(end, true);
    publishSelection();
    m_sinceDoubleClick.start();
    m_doubleClickPoint = event->position().toPoint();
}

void LineMemo::contextMenuEvent(QContextMenuEvent *event)
{
    // A text edit's menu without Undo and Redo, there being nothing to undo
    // yet: the editing entries hand the text to the edit first.
    QMenu menu(this);
    const bool hasSelection = m_caret != m_anchor;
    auto add = [&](const QString &text, QKeySequence::StandardKey key, bool enabled, auto action) {
        QAction *item = menu.addAction(text);
        if (key != QKeySequence::UnknownKey)
            item->setShortcut(key);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, action);
    };
    // Can be null, in which case Paste is disabled.
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    add(tr("Cu&t"), QKeySequence::Cut, hasSelection, [this] {
        startEditing();
        m_editor->cut();
    });
    add(tr("&Copy"), QKeySequence::Copy, hasSelection, [this] { copy(); });
    add(tr("&Paste"), QKeySequence::Paste, clipboard && clipboard->hasText(), [this] {
        startEditing();
        m_editor->paste();
    });
    add(tr("Delete"), QKeySequence::UnknownKey, hasSelection, [this] {
        startEditing();
        m_editor->textCursor().removeSelectedText();
    });
    menu.addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, !m_lines.isEmpty(), [this] { selectAll(); });
    menu.exec(event->globalPos());
}

// ---------------------------------------------------------------------------
// The first edit

void LineMemo::startEditing()
{
    if (m_editor)
        return;
    // The offsets and scroll values must be read first, since the line list and the caret are
    // emptied below.
    const qsizetype anchor = offsetOf(m_anchor);
    const qsizetype caret = offsetOf(m_caret);
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();

    // A child of the memo, so it is deleted with the memo if clear() does not do it before.
    auto *editor = new QPlainTextEdit(this);
    editor->setFrameStyle(frameStyle());
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Shown at its size before it takes the text: its first resize would
    // lay every line out again.
    editor->setGeometry(rect());
    editor->show();
    editor->raise();
    // One text, laid out once (setPlainText would lay it out anew), which
    // the user's first undo does not take out again.
    if (!m_lines.isEmpty()) {
        // Hundreds of thousands of lines take seconds.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        editor->document()->setUndoRedoEnabled(false);
        editor->appendPlainText(m_lines.join(u'\n'));
        editor->document()->setUndoRedoEnabled(true);
        QGuiApplication::restoreOverrideCursor();
    }
    QTextCursor cursor = editor->textCursor();
    // The edit gets the same lines joined by line feeds, so offsets counted by offsetOf() are
    // valid in it. The anchor is set first and the caret with KeepAnchor, which keeps the
    // direction of the selection.
    cursor.setPosition(int(anchor));
    cursor.setPosition(int(caret), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    // Without wrapping the edit's vertical bar counts lines too, so the value can be carried over
    // as it is. This comes after the cursor, because setting that may scroll.
    editor->verticalScrollBar()->setValue(top);
    editor->horizontalScrollBar()->setValue(left);

    // The edit now holds the only copy of the text. Keeping the list would double the memory and
    // leave a text that no longer follows the edits.
    m_lines = QStringList();
    m_caret = m_anchor = Position();
    m_blink.stop();
    // Set only once the edit has its text and selection, because from here on the other methods
    // ask it instead of the list.
    m_editor = editor;
    // Focus given to the memo from now on goes to the edit, so a window that calls setFocus() on
    // the memo need not know which state it is in.
    setFocusProxy(editor);
    editor->setFocus();
}
