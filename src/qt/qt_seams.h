#pragma once

#include "seams.h"

// The seams as the user meets them: Qt's file dialog and message boxes.

// The open dialog: the chosen name need not exist.
class QtOpenDialog final : public FileDialog {
public:
    std::optional<QString> execute(QWidget* owner, const QString& filter, const QString& offered) override;
};

// The save dialog: no default extension and no question of its own before a
// file is replaced; the window asks about the file it will really write.
class QtSaveDialog final : public FileDialog {
public:
    std::optional<QString> execute(QWidget* owner, const QString& filter, const QString& offered) override;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget* owner, Kind kind, const QString& caption, const QString& text) override;
    bool ask(QWidget* owner, const QString& caption, const QString& text) override;
};
