#include "main.h"

#include <system_error>
#include <tuple>
#include <utility>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QUrl>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include "kml_document.h"
#include "settings.h"
#include "spin_field.h"

namespace fs = std::filesystem;

namespace {

const QString kTrackFileFilter = QStringLiteral("KLD files (*.cld)");
const QString kDocumentFilter = QStringLiteral("google earth files (*.kml)");

// The log's background: the classic scroll-bar grey.
constexpr QRgb kScrollBarColour = qRgb(0xC8, 0xC8, 0xC8);
constexpr QRgb kNavy = qRgb(0x00, 0x00, 0x80);

fs::path toPath(const QString& text)
{
    return fs::path(text.toStdU16String());
}

QString toText(const fs::path& path)
{
    return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
}

// A font by its first family present, with a sans-serif of the system as the
// last resort; CJK glyphs missing from the family come from the system's
// fallback fonts.
QFont fontOf(const QStringList& families, int pixels, bool bold)
{
    QFont font(families.front());
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

const QStringList kSansSerif = {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")};
const QStringList kSongTi = {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                             QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                             QStringLiteral("WenQuanYi Micro Hei")};

}  // namespace

bool TFileDialog::Execute(QWidget* owner)
{
    auto chosen = dialog_.execute(owner, filter_, fileName_);
    if (!chosen) return false;
    fileName_ = std::move(*chosen);
    return true;
}

TForm1::TForm1(Seams seams, QWidget* parent)
    : QWidget(parent), messages_(seams.messages), settingsFile_(std::move(seams.settingsFile)),
      title_(applicationTitle(QCoreApplication::applicationFilePath())), Panel1(new QFrame(this)),
      Label1(new QLabel(QStringLiteral("KLD->KML"), Panel1)), Label2(new QLabel(QStringLiteral("N,S:  "), Panel1)),
      Label3(new QLabel(QStringLiteral("W,E:"), Panel1)), s1(new TSpinField(Panel1)), s2(new TSpinField(Panel1)),
      Button1(new QPushButton(QStringLiteral("打开KLD轨迹文件"), Panel1)), mm(new QPlainTextEdit(Panel1)),
      od(seams.openDialog, kTrackFileFilter), sd(seams.saveDialog, kDocumentFilter)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(fontOf(kSansSerif, 11, false));
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    move(371, 259);
    setFixedSize(kClientWidth, kClientHeight);
    setAcceptDrops(true);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Box | QFrame::Raised);  // raised outside, lowered inside
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);

    const QFont labelFont = fontOf(kSansSerif, 19, true);
    for (auto [label, name, left, top] : {std::tuple{Label2, "Label2", 8, 8}, std::tuple{Label3, "Label3", 8, 40}}) {
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(labelFont);
        label->move(left, top);
        label->adjustSize();
    }
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(fontOf(kSongTi, 20, true));
    QPalette navy = Label1->palette();
    navy.setColor(QPalette::WindowText, QColor(kNavy));
    Label1->setPalette(navy);
    Label1->move(8, 82);
    Label1->adjustSize();

    s1->setObjectName(QStringLiteral("s1"));
    s1->setGeometry(64, 8, 73, 22);
    s2->setObjectName(QStringLiteral("s2"));
    s2->setGeometry(64, 40, 73, 22);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 114, 129, 33);
    connect(Button1, &QPushButton::clicked, this, [this] { handleEvent(&TForm1::Button1Click); });

    mm->setObjectName(QStringLiteral("mm"));
    mm->setGeometry(142, 12, 132, 135);
    mm->setFrameShape(QFrame::NoFrame);
    mm->setReadOnly(true);
    mm->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mm->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Disabled, yet drawn as readable as an enabled field.
    QPalette log = mm->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        log.setColor(group, QPalette::Base, QColor(kScrollBarColour));
        log.setColor(group, QPalette::Text, log.color(QPalette::Active, QPalette::Text));
    }
    mm->setPalette(log);
    mm->setEnabled(false);

    for (QWidget* passive : std::initializer_list<QWidget*>{Panel1, Label1, Label2, Label3, mm})
        passive->setFocusPolicy(Qt::NoFocus);
    setTabOrder(Button1, s1);
    setTabOrder(s1, s2);
    setTabOrder(s2, Button1);
    Button1->setFocus();

    takeDecimalSeparator();
#if QT_CONFIG(sessionmanager)
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndSession(); },
                Qt::DirectConnection);
#endif

    handleEvent(&TForm1::FormCreate);
}

QString TForm1::applicationTitle(const QString& executablePath)
{
    const QString name = QFileInfo(executablePath).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString TForm1::errorText(std::string_view message)
{
    QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    if (!text.isEmpty() && text.back() > u'.') text += u'.';
    return text;
}

QString TForm1::creditsText()
{
    return QStringLiteral("kld2kml\n"
                          "Turns KLD track files (.cld) into KML documents, one per track.\n"
                          "Version " KLD2KML_VERSION "\n"
                          "Free software under the MIT License.");
}

bool TForm1::handleEvent(void (TForm1::*handler)())
{
    try {
        (this->*handler)();
        return true;
    } catch (const std::exception& failure) {
        messages_.show(this, MessageBoxes::Kind::Error, title_, errorText(failure.what()));
        return false;
    }
}

void TForm1::FormCreate()
{
    LoadSettings();
}

void TForm1::Button1Click()
{
    const QScopedValueRollback running(running_, true);
    kld2kml::runConversion(*this, st);
}

void TForm1::FormClose()
{
    SaveSettings();
    ShowCredits();
}

void TForm1::LoadSettings()
{
    const kld2kml::Corrections saved = kld2kml::readSettings(settingsFile_);
    s1->setText(QString::fromStdString(saved.ns));
    s2->setText(QString::fromStdString(saved.we));
    SaveSettings();
}

void TForm1::SaveSettings()
{
    kld2kml::saveSettings(settingsFile_, {s1->text().toStdString(), s2->text().toStdString()});
}

void TForm1::ShowCredits()
{
    messages_.show(this, MessageBoxes::Kind::Credits, title_, creditsText());
}

void TForm1::EndSession()
{
    sessionEnding_ = true;
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A failed save is shown; the credits follow and the window closes all the same.
    if (!sessionEnding_ && !handleEvent(&TForm1::FormClose)) ShowCredits();
    event->accept();
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) takeDecimalSeparator();
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        QMetaObject::invokeMethod(this, &TForm1::keepClientSize, Qt::QueuedConnection);
    QWidget::changeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    // The fixed size holds off most resizes; a window manager or platform
    // that enlarges the window anyway is answered by going back.
    if (event->size() != QSize(kClientWidth, kClientHeight))
        QMetaObject::invokeMethod(this, &TForm1::keepClientSize, Qt::QueuedConnection);
    QWidget::resizeEvent(event);
}

void TForm1::keepClientSize()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    if (size() != QSize(kClientWidth, kClientHeight)) resize(kClientWidth, kClientHeight);
}

void TForm1::takeDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    decimalSeparator_ = point.size() == 1 && point.front().unicode() < 0x80 ? static_cast<char>(point.front().unicode())
                                                                            : '.';
    s1->setDecimalSeparator(QChar::fromLatin1(decimalSeparator_));
    s2->setDecimalSeparator(QChar::fromLatin1(decimalSeparator_));
}

std::optional<QString> TForm1::droppedTrackFile(const QDropEvent& event)
{
    if (!event.mimeData()) return std::nullopt;
    for (const QUrl& url : event.mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        const QString file = url.toLocalFile();
        if (file.endsWith(QStringLiteral(".cld"), Qt::CaseInsensitive)) return file;
    }
    return std::nullopt;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!running_ && droppedTrackFile(*event)) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const auto file = droppedTrackFile(*event);
    if (running_ || !file) return;
    event->acceptProposedAction();
    droppedFile_ = toPath(*file);
    handleEvent(&TForm1::Button1Click);
    droppedFile_.reset();
}

std::optional<fs::path> TForm1::chooseTrackFile()
{
    if (droppedFile_) {
        // As if chosen in the open dialog, which offers it the next time.
        od.setFileName(toText(*droppedFile_));
        return std::exchange(droppedFile_, std::nullopt);
    }
    if (!od.Execute(this)) return std::nullopt;
    return toPath(od.fileName());
}

std::optional<fs::path> TForm1::chooseDocumentName(std::size_t)
{
    while (sd.Execute(this)) {
        const fs::path chosen = toPath(sd.fileName());
        const fs::path file = kld2kml::documentFileName(chosen);
        std::error_code error;
        const bool taken = fs::exists(fs::symlink_status(file, error));
        if (!taken || messages_.ask(this, title_, QStringLiteral("%1 already exists. Replace it?").arg(toText(file))))
            return chosen;
    }
    return std::nullopt;
}

void TForm1::clearLog()
{
    mm->clear();
}

void TForm1::appendLog(std::string_view line)
{
    mm->appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    mm->verticalScrollBar()->setValue(mm->verticalScrollBar()->maximum());
}

const kld2kml::Corrections& TForm1::corrections()
{
    // Read at every call; converted only when a text has changed.
    const QString texts[2] = {s1->text(), s2->text()};
    if (texts[0] != correctionTexts_[0]) corrections_.ns = texts[0].toStdString();
    if (texts[1] != correctionTexts_[1]) corrections_.we = texts[1].toStdString();
    correctionTexts_[0] = texts[0];
    correctionTexts_[1] = texts[1];
    return corrections_;
}

char TForm1::decimalSeparator()
{
    return decimalSeparator_;
}
