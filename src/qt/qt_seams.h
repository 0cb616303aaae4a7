#pragma once

// The Qt window's seams as the user meets them: Qt's file dialogs and message boxes.

#include "files/document_opener.h"
#include "seams.h"
#include "view.h"

// The seams as the user meets them: Qt's file dialog and message boxes.

// The open dialog: the chosen name need not exist.
class QtOpenDialog final : public FileDialog {
public:
    std::optional<Choice> execute(QWidget* owner, const QStringList& filters, int offeredFilter,
                                  const QString& offered) override;
};

// The save dialog: no default extension and no question of its own before a
// file is replaced; the session asks about the file it will really write.
class QtSaveDialog final : public FileDialog {
public:
    std::optional<Choice> execute(QWidget* owner, const QStringList& filters, int offeredFilter,
                                  const QString& offered) override;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget* owner, Kind kind, const QString& caption, const QString& text) override;
    bool ask(QWidget* owner, const QString& caption, const QString& text) override;
};

// The form layer's seams over the window's Qt seams, owned by `owner`:
// standard types in, Qt types out.
class TFormSeams final : public kld2kml::form::Seams {
public:
    TFormSeams(QWidget& owner, FileDialog& openDialog, FileDialog& saveDialog, MessageBoxes& messages,
               kld2kml::DocumentOpener& pages)
        : owner_(owner), openDialog_(openDialog), saveDialog_(saveDialog), messages_(messages), pages_(pages)
    {
    }
    std::optional<std::filesystem::path> openDialog(const kld2kml::form::FileFilter& filter,
                                                    const std::filesystem::path& offered) override;
    std::optional<kld2kml::form::SaveChoice> saveDialog(std::span<const kld2kml::form::FileFilter> types,
                                                        std::size_t offeredType,
                                                        const std::filesystem::path& offered) override;
    void showError(std::string_view caption, std::string_view text) override;
    void showCredits(std::string_view caption, std::string_view text) override;
    bool ask(std::string_view caption, std::string_view text) override;
    bool openPage(const std::filesystem::path& file) override { return pages_.open(file); }

private:
    QWidget& owner_;
    FileDialog& openDialog_;
    FileDialog& saveDialog_;
    MessageBoxes& messages_;
    kld2kml::DocumentOpener& pages_;
};

// A UTF-8 text as a QString, and a QString as a path.
QString qtText(std::string_view text);
std::filesystem::path qtPath(const QString& text);
