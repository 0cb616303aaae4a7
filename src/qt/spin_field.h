#pragma once

// The Qt correction field: a text field with up and down buttons that hands its keys to the session.

#include <QString>
#include <QWidget>

#include "session.h"

class QLineEdit;
class QToolButton;

// A one-line text field with up and down buttons for a correction text. It
// hands its keys, its buttons and the loss of its focus to the session, which
// decides what they do (correction_field.h); the field only draws.
class TSpinField final : public QWidget {
    Q_OBJECT
public:
    TSpinField(kld2kml::form::Session& session, kld2kml::form::Field field, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    QLineEdit* editor() const { return edit_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    // The session refused a key (and the beep sounded).
    void refused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int direction);
    // Tells whether the key is taken from the editor.
    bool taken(kld2kml::form::correction_field::KeyAction action);

    kld2kml::form::Session& session_;
    const kld2kml::form::Field field_;
    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
};
