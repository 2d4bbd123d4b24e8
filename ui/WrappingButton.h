#pragma once

#include <QPushButton>

// A push button whose text wraps onto a second line where the button is
// too narrow for it, growing in height instead of cutting the text off
// ("Learn from corrected transcripts…" in the left group's 181 pixels).
// Its text stays the one text given, without a line break in it.
class WrappingButton : public QPushButton
{
    Q_OBJECT

public:
    explicit WrappingButton(const QString &text, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The height of the buttons beside it, which a one-line text keeps.
    static constexpr int lineHeight = 22;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int textFlags() const { return Qt::AlignCenter | Qt::TextWordWrap; }
    // The room the style keeps around the text on each side.
    QMargins textMargins() const;
};
