/*
 * Provides the Qt file dialogs and message boxes, and TFormSeams, which turns the session's
 * standard types (UTF-8 views, paths, size_t indices) into Qt types and back. A session dialog
 * request goes through runDialog, which builds the filter names and the offered name. It then goes
 * to a FileDialog's execute and into runFileDialog, which shows the dialog modally and gives the
 * path and the filter index. Cancelling, or accepting with no file, gives nullopt all the way up.
 * Message requests pass straight to MessageBoxes with the window as owner.
 */
#include "qt_seams.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "failure.h"

namespace {

std::optional<FileDialog::Choice> runFileDialog(QFileDialog& dialog, const QStringList& filters, int offeredFilter,
                                                const QString& offered)
{
    dialog.setNameFilters(filters);
    // An offered index outside the list, such as -1, or 3 with two filters, leaves the dialog's
    // own default filter.
    if (offeredFilter >= 0 && offeredFilter < filters.size()) dialog.selectNameFilter(filters[offeredFilter]);
    if (!offered.isEmpty()) dialog.selectFile(offered);
    // exec runs a modal loop and returns only when the user closes the dialog.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const auto files = dialog.selectedFiles();
    // Accepting with no file selected gives nullopt, as cancelling does.
    if (files.isEmpty()) return std::nullopt;
    // A filter the list does not hold (none chosen) stands for the first.
    return FileDialog::Choice{files.front(),
                              static_cast<int>(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
}

}  // namespace

std::optional<FileDialog::Choice> QtOpenDialog::execute(QWidget* owner, const QStringList& filters, int offeredFilter,
                                                        const QString& offered)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    return runFileDialog(dialog, filters, offeredFilter, offered);
}

std::optional<FileDialog::Choice> QtSaveDialog::execute(QWidget* owner, const QStringList& filters, int offeredFilter,
                                                        const QString& offered)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return runFileDialog(dialog, filters, offeredFilter, offered);
}

void QtMessageBoxes::show(QWidget* owner, Kind kind, const QString& caption, const QString& text)
{
    const bool credits = kind == Kind::Credits;
    // A box without a parent window is centred on the screen: the credits
    // always, an error box while the window is not shown yet.
    QWidget* const parent = credits || !owner || !owner->isVisible() ? nullptr : owner;
    // Errors get the Critical icon, credits none; both have a single OK.
    QMessageBox box(credits ? QMessageBox::NoIcon : QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtMessageBoxes::ask(QWidget* owner, const QString& caption, const QString& text)
{
    // No is the default button, and any answer other than Yes gives false.
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QString qtText(std::string_view text)
{
    // The explicit length means the text need not end in a null byte and keeps every byte of the
    // view.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path qtPath(const QString& text)
{
    // The path is made from the UTF-8 bytes through kld2kml::textPath.
    return kld2kml::textPath(text.toStdString());
}

namespace {

std::optional<kld2kml::form::SaveChoice> runDialog(FileDialog& dialog, QWidget& owner,
                                                   std::span<const kld2kml::form::FileFilter> types,
                                                   std::size_t offeredType, const std::filesystem::path& offered)
{
    QStringList filters;
    for (const auto& type : types) filters << qtText(type.name);
    // An empty path offers no name; any other is shown with the platform's separators, for example
    // backslashes on Windows.
    const QString offeredText = offered.empty() ? QString()
                                                : QDir::toNativeSeparators(qtText(kld2kml::pathText(offered)));
    const auto chosen = dialog.execute(&owner, filters, static_cast<int>(offeredType), offeredText);
    if (!chosen) return std::nullopt;
    // A negative filter index is clamped to 0 before it becomes a size_t.
    return kld2kml::form::SaveChoice{qtPath(chosen->file), static_cast<std::size_t>(std::max(0, chosen->filter))};
}

}  // namespace

std::optional<std::filesystem::path> TFormSeams::openDialog(const kld2kml::form::FileFilter& filter,
                                                            const std::filesystem::path& offered)
{
    // The open dialog shows the one filter, offered at index 0, and only the chosen name is kept.
    auto chosen = runDialog(openDialog_, owner_, {&filter, 1}, 0, offered);
    if (!chosen) return std::nullopt;
    return std::move(chosen->name);
}

std::optional<kld2kml::form::SaveChoice> TFormSeams::saveDialog(std::span<const kld2kml::form::FileFilter> types,
                                                                std::size_t offeredType,
                                                                const std::filesystem::path& offered)
{
    return runDialog(saveDialog_, owner_, types, offeredType, offered);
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
