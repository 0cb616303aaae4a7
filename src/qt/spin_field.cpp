/*
 * TSpinField is a line edit with up and down arrow buttons, each of which hands its input to the
 * session rather than acting on its own. Button clicks call session_.step. An event filter on the
 * edit sends arrow keys and Enter to session_.pressed, and typed characters to session_.typed. The
 * KeyAction each returns decides whether the editor still gets the key. A focus loss tells the
 * session through leave.
 */
#include "spin_field.h"

#include <tuple>

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "qt_seams.h"
#include "window_texts.h"

namespace correction_field = kld2kml::form::correction_field;
using correction_field::KeyAction;

TSpinField::TSpinField(kld2kml::form::Session& session, kld2kml::form::Field field, QWidget* parent)
    : QWidget(parent), session_(session), field_(field), edit_(new QLineEdit(this)), up_(new QToolButton(this)),
      down_(new QToolButton(this))
{
    edit_->setText(qtText(kld2kml::form::kInitialFieldText));
    edit_->installEventFilter(this);
    // Focus given to the spin field, by tab order or setFocus, lands in the edit.
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    // direction is +1 for the up button and -1 for the down button, and is passed to
    // session_.step.
    for (auto [button, arrow, direction] : {std::tuple{up_, Qt::UpArrow, 1}, std::tuple{down_, Qt::DownArrow, -1}}) {
        button->setArrowType(arrow);
        button->setFocusPolicy(Qt::NoFocus);
        // Holding a button repeats clicked after the delay, at the interval; Qt takes both counts
        // as milliseconds.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(static_cast<int>(correction_field::kRepeatDelay.count()));
        button->setAutoRepeatInterval(static_cast<int>(correction_field::kRepeatInterval.count()));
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
    session_.step(field_, direction);
    // The whole text is selected after a step, so the next typed character replaces it.
    edit_->selectAll();
}

bool TSpinField::taken(KeyAction action)
{
    switch (action) {
    case KeyAction::Accept:
        // Accept lets the key go on to the editor.
        return false;
    case KeyAction::Refuse:
        emit refused();
        return true;
    case KeyAction::StepUp:
    case KeyAction::StepDown:
        // The key is consumed, so the editor does not move its cursor.
        edit_->selectAll();
        return true;
    }
    // Any value outside the listed actions consumes the key.
    return true;
}

bool TSpinField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            return taken(session_.pressed(field_, correction_field::Key::Up));
        case Qt::Key_Down:
            return taken(session_.pressed(field_, correction_field::Key::Down));
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return taken(session_.pressed(field_, correction_field::Key::Enter));
        default:
            break;
        }
        // Shortcuts pass to the editor; the characters of any other key go to the session.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            for (const char32_t character : key->text().toUcs4())
                if (taken(session_.typed(field_, character))) return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The session is told of the focus loss, and the event still reaches the editor.
        session_.leave(field_);
    }
    return QWidget::eventFilter(watched, event);
}
