#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QStringList>

class QPlainTextEdit;
class QTextLayout;

// A memo for long lists of lines: "Process" may write 700,000 of them. The
// lines are kept as the list the logic hands over and only the visible ones
// are laid out, so filling it costs no text document with a block per line.
// It looks as a plain-text edit does (frame, font, margins, no wrapping) and
// scrolls, selects and copies as one: caret and selection by character, with
// the mouse (double-click selects a word, triple-click a line) and the
// keyboard's usual keys, Ctrl+A and Ctrl+C. The user can still type into it:
// the first edit hands the lines, caret and selection to a plain-text edit
// laid over it, which then holds the text until the memo is cleared.
class LineMemo : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit LineMemo(QWidget *parent = nullptr);
    ~LineMemo() override;

    void clear();
    // Appends the lines at the end in one go; an empty memo shares the list.
    void appendLines(const QStringList &lines);

    // The whole text, its lines joined by '\n', as the user would copy it.
    QString text() const;
    qsizetype lineCount() const;
    bool isEmpty() const { return lineCount() == 0; }
    // The caret as a character offset into text().
    qsizetype cursorPosition() const;
    QString selectedText() const;
    // Whether the user has typed into it, so that a text edit holds the text.
    bool isEditing() const { return m_editor != nullptr; }

    void selectAll();
    void copy() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Position
    {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Position &, const Position &) = default;
        friend auto operator<=>(const Position &, const Position &) = default;
    };

    // The one line laid out as the plain-text edit lays out a block.
    void layLine(QTextLayout &layout, qsizetype line) const;
    qreal xOfColumn(qsizetype line, qsizetype column) const;
    qsizetype columnAtX(qsizetype line, qreal x) const;
    // y of the first visible line's top in the viewport: the document's
    // margin when the first line of all is in view, as in a plain-text edit.
    qreal topOffset() const;
    qsizetype firstVisibleLine() const;
    int fullyVisibleLines() const;
    Position positionAt(const QPoint &viewportPoint) const;
    qsizetype offsetOf(const Position &position) const;

    void moveCaret(Position to, bool keepAnchor);
    Position moved(QKeyEvent *event, bool *handled) const;
    Position wordStart(const Position &from) const;
    Position wordEnd(const Position &from) const;
    void ensureCaretVisible();
    void restartBlink();
    // The line height and widths for the current font.
    void updateMetrics();
    void measureWidth(qsizetype from);
    void updateScrollBars();
    void publishSelection() const;

    // The first edit: the text goes into a plain-text edit over this one.
    void startEditing();
    bool isEditKey(QKeyEvent *event) const;

    QStringList m_lines;
    Position m_caret;
    Position m_anchor;
    // Up and Down keep to this x, as a text edit does.
    qreal m_wantedX = -1;
    qreal m_lineHeight = 0;
    qreal m_widest = 0;
    bool m_caretShown = false;
    bool m_selecting = false;
    // A key or input on its way to the edit, which must not come back to it.
    bool m_forwarding = false;
    QBasicTimer m_blink;
    // A press soon after a double-click, where it was, is a triple-click.
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickPoint;
    QPlainTextEdit *m_editor = nullptr;
};
