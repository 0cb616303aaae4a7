// Renders the window after a conversion of a track file and saves the
// picture as PNG: kld2kml-window-picture TRACKS.cld OUT.png [DIALOG.png]
// With DIALOG.png, also the save dialog the window shows for a track's
// document, its list of file types open.

#include <algorithm>
#include <cstdio>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "main.h"
#include "qt_seams.h"
#include "window_texts.h"

namespace {

class ScriptedDialog final : public FileDialog {
public:
    explicit ScriptedDialog(QString answer) : answer_(std::move(answer)) {}
    std::optional<Choice> execute(QWidget*, const QStringList&, int offeredFilter, const QString&) override
    {
        return Choice{answer_, offeredFilter};
    }

private:
    QString answer_;
};

// Nothing is expected to fail; a box that would show is printed instead.
class PrintedMessages final : public MessageBoxes {
public:
    void show(QWidget*, Kind, const QString&, const QString& text) override
    {
        std::fprintf(stderr, "kld2kml-window-picture: %s\n", qPrintable(text));
        ++shown;
    }
    bool ask(QWidget*, const QString&, const QString&) override { return true; }
    int shown = 0;
};

// The program's own save dialog, offering `offered` with the document types,
// drawn with its list of types open below the list's field.
bool saveDialogPicture(const QString& offered, const QString& out)
{
    QStringList types;
    for (const auto& type : kld2kml::form::documentFilters(kld2kml::form::UiLanguage::english))
        types << qtText(type.name);
    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (list) {
            list->showPopup();
            QApplication::processEvents();
            const QPixmap shown = dialog->grab();
            const QPixmap open = list->view()->window()->grab();
            const QPoint below = list->mapTo(dialog, QPoint(0, list->height()));
            // The list may reach past the dialog's lower edge: the picture takes it in.
            QImage picture(shown.width(), std::max(shown.height(), below.y() + open.height()), QImage::Format_ARGB32);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.drawPixmap(0, 0, shown);
            painter.drawPixmap(below, open);
            painter.end();
            list->hidePopup();
            saved = picture.save(out, "PNG");
        }
        dialog->reject();
    });
    QtSaveDialog dialog;
    dialog.execute(nullptr, types, 0, offered);
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: kld2kml-window-picture TRACKS.cld OUT.png [DIALOG.png]\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString trackFile = QString::fromLocal8Bit(argv[1]);

    ScriptedDialog openDialog(trackFile);
    ScriptedDialog saveDialog(work.filePath(QStringLiteral("track")));
    PrintedMessages messages;
    kld2kml::DesktopOpener pages;
    TForm1 Form1({openDialog, saveDialog, messages, work.filePath(QStringLiteral("config.ini")).toStdString(),
                  kld2kml::form::UiLanguage::english, pages});
    Form1.show();
    Form1.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QApplication::processEvents();
    if (messages.shown != 0) return 1;
    if (!Form1.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "kld2kml-window-picture: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4 && !saveDialogPicture(work.filePath(QStringLiteral("track")), QString::fromLocal8Bit(argv[3]))) {
        std::fprintf(stderr, "kld2kml-window-picture: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
