#include "qt_seams.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "failure.h"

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

QString qtText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path qtPath(const QString& text)
{
    return kld2kml::textPath(text.toStdString());
}

namespace {

std::optional<std::filesystem::path> runDialog(FileDialog& dialog, QWidget& owner,
                                               const kld2kml::form::FileFilter& filter,
                                               const std::filesystem::path& offered)
{
    const QString offeredText = offered.empty() ? QString() : QDir::toNativeSeparators(qtText(kld2kml::pathText(offered)));
    const auto chosen = dialog.execute(&owner, qtText(filter.name), offeredText);
    if (!chosen) return std::nullopt;
    return qtPath(*chosen);
}

}  // namespace

std::optional<std::filesystem::path> TFormSeams::openDialog(const kld2kml::form::FileFilter& filter,
                                                            const std::filesystem::path& offered)
{
    return runDialog(openDialog_, owner_, filter, offered);
}

std::optional<std::filesystem::path> TFormSeams::saveDialog(const kld2kml::form::FileFilter& filter,
                                                            const std::filesystem::path& offered)
{
    return runDialog(saveDialog_, owner_, filter, offered);
}

void TFormSeams::showError(std::string_view caption, std::string_view text)
{
    messages_.show(&owner_, MessageBoxes::Kind::Error, qtText(caption), qtText(text));
}

void TFormSeams::showCredits(std::string_view caption, std::string_view text)
{
    messages_.show(&owner_, MessageBoxes::Kind::Credits, qtText(caption), qtText(text));
}

bool TFormSeams::ask(std::string_view caption, std::string_view text)
{
    return messages_.ask(&owner_, qtText(caption), qtText(text));
}
