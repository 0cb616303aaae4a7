#pragma once

#include <QChar>
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A one-line text field with up and down buttons for a correction text.
// Typing accepts digits, "+", "-" and the decimal separator; any other
// character, Enter included, is refused with a beep. Pasted text is taken as
// it is. The buttons and the arrow keys step the whole-number value by one
// within the bounds; leaving the field pulls a whole number outside the bounds
// to the nearer one and leaves any other text as typed.
class TSpinField final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimum = -5;
    static constexpr int kMaximum = 5;
    static constexpr int kRepeatDelayMs = 400;
    static constexpr int kRepeatIntervalMs = 100;

    explicit TSpinField(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setDecimalSeparator(QChar separator) { separator_ = separator; }
    QChar decimalSeparator() const { return separator_; }

    // One step up (+1) or down (-1) from the field's text.
    void step(int direction);

    QLineEdit* editor() const { return edit_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

    // The text a step writes: the whole part of a number (toward zero, 0 for a
    // text that is no number), moved by `direction` and kept within the bounds.
    static QString steppedText(const QString& text, int direction, QChar separator);
    // The text leaving the field leaves: a whole number outside the bounds
    // becomes the nearer bound, any other text stays.
    static QString boundedText(const QString& text);
    // Whether typing `character` is accepted.
    static bool acceptsTyped(QChar character, QChar separator);

signals:
    // A key was refused (and the beep sounded).
    void refused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
    QChar separator_ = u'.';
};
