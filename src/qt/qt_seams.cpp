#include "qt_seams.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

std::optional<QString> runFileDialog(QFileDialog& dialog, const QString& filter, const QString& offered)
{
    dialog.setNameFilter(filter);
    if (!offered.isEmpty()) dialog.selectFile(offered);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const auto files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

}  // namespace

std::optional<QString> QtOpenDialog::execute(QWidget* owner, const QString& filter, const QString& offered)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    return runFileDialog(dialog, filter, offered);
}

std::optional<QString> QtSaveDialog::execute(QWidget* owner, const QString& filter, const QString& offered)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return runFileDialog(dialog, filter, offered);
}

void QtMessageBoxes::show(QWidget* owner, Kind kind, const QString& caption, const QString& text)
{
    const bool credits = kind == Kind::Credits;
    // A box without a parent window is centred on the screen: the credits
    // always, an error box while the window is not shown yet.
    QWidget* const parent = credits || !owner || !owner->isVisible() ? nullptr : owner;
    QMessageBox box(credits ? QMessageBox::NoIcon : QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtMessageBoxes::ask(QWidget* owner, const QString& caption, const QString& text)
{
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}
