#include "spin_field.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "coordinate.h"

namespace {

// Optional sign, then one or more digits, nothing else.
bool isWholeNumber(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9') return false;
    return true;
}

// The value of a number text, nullopt for a text that is no number.
std::optional<kld2kml::Extended> numberValue(const QString& text, QChar separator)
{
    const char16_t sep = separator.unicode();
    if (sep > 0x7F) return std::nullopt;
    return kld2kml::correctionTextValue(text.toStdString(), static_cast<char>(sep));
}

kld2kml::Extended clampToBounds(kld2kml::Extended value)
{
    return std::clamp<kld2kml::Extended>(value, TSpinField::kMinimum, TSpinField::kMaximum);
}

}  // namespace

TSpinField::TSpinField(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    edit_->setText(QStringLiteral("0"));
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    for (auto [button, arrow, direction] : {std::tuple{up_, Qt::UpArrow, 1}, std::tuple{down_, Qt::DownArrow, -1}}) {
        button->setArrowType(arrow);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(kRepeatDelayMs);
        button->setAutoRepeatInterval(kRepeatIntervalMs);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setFixedWidth(15);
        buttons->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, direction = direction] { step(direction); });
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(edit_);
    row->addLayout(buttons);
}

QString TSpinField::text() const
{
    return edit_->text();
}

void TSpinField::setText(const QString& text)
{
    edit_->setText(text);
}

void TSpinField::step(int direction)
{
    edit_->setText(steppedText(edit_->text(), direction, separator_));
    edit_->selectAll();
}

QString TSpinField::steppedText(const QString& text, int direction, QChar separator)
{
    const auto value = numberValue(text, separator);
    // The step comes first and the bounds after it, so "9" down gives "5".
    const kld2kml::Extended whole = value ? std::trunc(*value) : 0;
    return QString::number(static_cast<int>(clampToBounds(whole + direction)));
}

QString TSpinField::boundedText(const QString& text)
{
    if (!isWholeNumber(text)) return text;
    const auto value = numberValue(text, u'.');
    if (!value) return text;
    if (*value < kMinimum) return QString::number(kMinimum);
    if (*value > kMaximum) return QString::number(kMaximum);
    return text;
}

bool TSpinField::acceptsTyped(QChar character, QChar separator)
{
    return (character >= u'0' && character <= u'9') || character == u'+' || character == u'-' ||
           character == separator;
}

bool TSpinField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            step(1);
            return true;
        case Qt::Key_Down:
            step(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            QApplication::beep();
            emit refused();
            return true;
        default:
            break;
        }
        // Characters are filtered; editing keys and shortcuts (their text, if
        // any, is a control character) pass.
        const QString typed = key->text();
        if (!typed.isEmpty() && typed.front().isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            for (const QChar c : typed) {
                if (!acceptsTyped(c, separator_)) {
                    QApplication::beep();
                    emit refused();
                    return true;
                }
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        const QString bounded = boundedText(edit_->text());
        if (bounded != edit_->text()) edit_->setText(bounded);
    }
    return QWidget::eventFilter(watched, event);
}
