// Renders the window after a conversion of a track file and saves the
// picture as PNG: kld2kml-window-picture TRACKS.cld OUT.png

#include <cstdio>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include "main.h"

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

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kld2kml-window-picture TRACKS.cld OUT.png\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString trackFile = QString::fromLocal8Bit(argv[1]);

    ScriptedDialog openDialog(trackFile);
    ScriptedDialog saveDialog(work.filePath(QStringLiteral("track")));
    PrintedMessages messages;
    TForm1 Form1({openDialog, saveDialog, messages, work.filePath(QStringLiteral("config.ini")).toStdString()});
    Form1.show();
    Form1.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QApplication::processEvents();
    if (messages.shown != 0) return 1;
    if (!Form1.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "kld2kml-window-picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
