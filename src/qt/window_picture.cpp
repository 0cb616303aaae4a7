// Renders the window after a conversion of a small generated track file and
// saves the picture as PNG: kld2kml-window-picture OUT.png

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include "main.h"

namespace {

constexpr std::size_t kHeaderSize = 68;
constexpr std::size_t kSlotSize = 8044;

void putWord(std::vector<char>& bytes, std::size_t at, std::int32_t value)
{
    const auto word = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

// Two tracks around a city: 3 and 2 points.
void writeSampleTrackFile(const QString& name)
{
    std::vector<char> bytes(kHeaderSize + 2 * kSlotSize, 0);
    putWord(bytes, 56, 2);
    const std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> tracks = {
        {{419000000, 143600000}, {419003600, 143603600}, {419007200, 143601800}},
        {{419010000, 143590000}, {419012000, 143592000}}};
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const std::size_t slot = kHeaderSize + k * kSlotSize;
        putWord(bytes, slot, static_cast<std::int32_t>(tracks[k].size()));
        for (std::size_t i = 0; i < tracks[k].size(); ++i) {
            putWord(bytes, slot + 44 + 8 * i, tracks[k][i].first);
            putWord(bytes, slot + 48 + 8 * i, tracks[k][i].second);
        }
    }
    std::ofstream(name.toStdString(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ScriptedDialog final : public FileDialog {
public:
    explicit ScriptedDialog(QString answer) : answer_(std::move(answer)) {}
    std::optional<QString> execute(QWidget*, const QString&, const QString&) override { return answer_; }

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: kld2kml-window-picture OUT.png\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString trackFile = work.filePath(QStringLiteral("sample.cld"));
    writeSampleTrackFile(trackFile);

    ScriptedDialog openDialog(trackFile);
    ScriptedDialog saveDialog(work.filePath(QStringLiteral("track")));
    PrintedMessages messages;
    TForm1 Form1({openDialog, saveDialog, messages, work.filePath(QStringLiteral("config.ini")).toStdString()});
    Form1.show();
    Form1.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QApplication::processEvents();
    if (messages.shown != 0) return 1;
    if (!Form1.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "kld2kml-window-picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
