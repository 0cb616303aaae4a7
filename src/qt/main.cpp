/*
 * TForm1 builds a fixed-size window (a panel holding three labels, two correction fields, a button
 * and a read-only log) and hands each user event to session_: button clicks, file drops, the
 * context menu, the locale, the end of the desktop session and closing. The session reads and
 * changes the controls back through the View overrides (fieldText, setFieldText, clearLog,
 * appendLog, beep). The constructor builds every control before the setup steps run, and calls
 * FormCreate last. Files given on the command line wait in givenFiles_ until the window is shown,
 * then run from the event loop.
 */
#include "main.h"

#include <tuple>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include "spin_field.h"
#include "window_texts.h"

namespace fs = std::filesystem;

namespace {

// The log's background: the classic scroll-bar grey.
constexpr QRgb kScrollBarColour = qRgb(0xC8, 0xC8, 0xC8);
constexpr QRgb kNavy = qRgb(0x00, 0x00, 0x80);

// A font by its first family present, with a sans-serif of the system as the
// last resort; CJK glyphs missing from the family come from the system's
// fallback fonts.
QFont fontOf(const QStringList& families, int pixels, bool bold)
{
    // families must not be empty, since front() names the primary family; setFamilies then lists
    // every family in order of preference for Qt to try.
    QFont font(families.front());
    font.setFamilies(families);
    // The style hint lets Qt fall back to a sans-serif when none of the listed families is
    // installed.
    font.setStyleHint(QFont::SansSerif);
    // Sizes are in pixels, so the text keeps to the fixed pixel geometry the widgets are placed
    // at.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

const QStringList kSansSerif = {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")};
// Used only for Label1's hint, whose text needs CJK glyphs.
const QStringList kSongTi = {QStringLiteral("宋体"),           QStringLiteral("SimSun"),
                             QStringLiteral("NSimSun"),        QStringLiteral("Noto Serif CJK SC"),
                             QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")};

}  // namespace

// Members are built in declaration order, which this list follows: seams_ needs od and sd, and
// session_ needs seams_. Each control is a Qt child of Panel1 or of the form, so Qt deletes it
// with the form.
TForm1::TForm1(Seams seams, QWidget* parent)
    : QWidget(parent), FormHandlers(session_), od(seams.openDialog), sd(seams.saveDialog),
      seams_(*this, od, sd, seams.messages, seams.pages),
      session_(*this, seams_, std::move(seams.settingsFile), qtPath(QCoreApplication::applicationFilePath()),
               seams.language),
      Panel1(new QFrame(this)), Label1(new QLabel(qtText(kld2kml::form::kLabel1Caption), Panel1)),
      Label2(new QLabel(qtText(kld2kml::form::kLabel2Caption), Panel1)),
      Label3(new QLabel(qtText(kld2kml::form::kLabel3Caption), Panel1)),
      s1(new TSpinField(session_, kld2kml::form::Field::NS, Panel1)),
      s2(new TSpinField(session_, kld2kml::form::Field::WE, Panel1)),
      Button1(new QPushButton(qtText(kld2kml::form::kButton1Caption), Panel1)), mm(new QPlainTextEdit(Panel1)),
      datumMenu_(new QMenu(this))
{
    datumMenu_->setObjectName(QStringLiteral("datumMenu"));
    // The menu is rebuilt just before each showing, so its ticks follow the session's current
    // datum.
    connect(datumMenu_, &QMenu::aboutToShow, this, &TForm1::fillDatumMenu);
    setUpForm();
    setUpLabels();
    setUpControls();
    setUpLog();
    setUpFocus();
    // Read once here; changeEvent takes the separator again on each LocaleChange.
    takeDecimalSeparator();
    followEndOfSession();
    // Called last, so any View call the session makes here finds every control in place.
    FormCreate();
}

// The form itself: its title, face, place and fixed size, and the panel that fills it.
void TForm1::setUpForm()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(qtText(kld2kml::form::kFormCaption));
    setFont(fontOf(kSansSerif, 11, false));
    QPalette face = palette();
    // The window background takes the button colour, giving the whole form the button face.
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    move(371, 259);
    // setFixedSize pins both the minimum and maximum size; resizeEvent and keepClientSize undo
    // what gets past it.
    setFixedSize(kClientWidth, kClientHeight);
    // Without this, dragEnterEvent and dropEvent are never called.
    setAcceptDrops(true);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Box | QFrame::Raised);  // raised outside, lowered inside
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);
}

// The two field labels and the navy hint below them.
void TForm1::setUpLabels()
{
    const QFont labelFont = fontOf(kSansSerif, 19, true);
    // Label2 and Label3 share a bold 19-pixel font and left edge 8. Their tops, 8 and 40, match
    // those of s1 and s2, so each label sits level with its field.
    for (auto [label, name, left, top] : {std::tuple{Label2, "Label2", 8, 8}, std::tuple{Label3, "Label3", 8, 40}}) {
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(labelFont);
        label->move(left, top);
        // No size is given, so each label is sized to its text.
        label->adjustSize();
    }
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(fontOf(kSongTi, 20, true));
    QPalette navy = Label1->palette();
    navy.setColor(QPalette::WindowText, QColor(kNavy));
    Label1->setPalette(navy);
    Label1->move(8, 82);
    Label1->adjustSize();
}

// The two correction fields and the button.
void TForm1::setUpControls()
{
    s1->setObjectName(QStringLiteral("s1"));
    // The fields start at left 64, to the right of the labels, and end at 64 + 73 = 137. The
    // button spans 8 + 129 = 137, so its right edge lines up with theirs.
    s1->setGeometry(64, 8, 73, 22);
    s2->setObjectName(QStringLiteral("s2"));
    s2->setGeometry(64, 40, 73, 22);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 114, 129, 33);
    // The lambda drops clicked's checked flag and calls the handler brought in from FormHandlers.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// The log: read-only, disabled, on the scroll-bar grey.
void TForm1::setUpLog()
{
    mm->setObjectName(QStringLiteral("mm"));
    // The log starts at 142, past the 137 right edge of the controls, and ends at 274, within the
    // 287-pixel client width.
    mm->setGeometry(142, 12, 132, 135);
    mm->setFrameShape(QFrame::NoFrame);
    mm->setReadOnly(true);
    mm->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With no horizontal scroll bar, long words such as paths are broken anywhere rather than
    // clipped.
    mm->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Disabled, yet drawn as readable as an enabled field.
    QPalette log = mm->palette();
    // Each colour group gets the same grey base and the Active text colour, so disabling the log
    // does not grey its text.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        log.setColor(group, QPalette::Base, QColor(kScrollBarColour));
        log.setColor(group, QPalette::Text, log.color(QPalette::Active, QPalette::Text));
    }
    mm->setPalette(log);
    // While disabled, the log takes no keyboard or mouse input.
    mm->setEnabled(false);
}

// Only the button and the two fields take the focus, the button first.
void TForm1::setUpFocus()
{
    for (QWidget* passive : std::initializer_list<QWidget*>{Panel1, Label1, Label2, Label3, mm})
        passive->setFocusPolicy(Qt::NoFocus);
    // Tab cycles Button1 → s1 → s2 → Button1.
    setTabOrder(Button1, s1);
    setTabOrder(s1, s2);
    setTabOrder(s2, Button1);
    Button1->setFocus();
}

// The end of the desktop session closes the form as the user would.
void TForm1::followEndOfSession()
{
#if QT_CONFIG(sessionmanager)
    // qobject_cast gives null when the application object is not a QGuiApplication, and then
    // nothing is connected.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(
            application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndSession(); },
            Qt::DirectConnection);
#endif
}

void TForm1::EndSession()
{
    // The session hears of the end first; close() then still goes through closeEvent and
    // FormClose.
    session_.EndSession();
    close();
}

void TForm1::convertWhenShown(std::vector<fs::path> files)
{
    givenFiles_ = std::move(files);
    // When the window is not yet visible, showEvent schedules the run instead.
    if (isVisible()) QTimer::singleShot(0, this, &TForm1::convertGiven);
}

void TForm1::showEvent(QShowEvent* event)
{
    // The base class handles the event first, and the run is queued rather than called here.
    QWidget::showEvent(event);
    // From the event loop, once the window is up: the runs' dialogs open over it.
    if (!givenFiles_.empty()) QTimer::singleShot(0, this, &TForm1::convertGiven);
}

void TForm1::convertGiven()
{
    // std::exchange empties givenFiles_ before the run. A second queued call, such as one from
    // showEvent after convertWhenShown, then finds nothing and does nothing.
    if (!givenFiles_.empty()) session_.convertGiven(std::exchange(givenFiles_, {}));
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    // The close is always accepted, whatever FormClose did.
    event->accept();
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) takeDecimalSeparator();
    if (event->type() == QEvent::WindowStateChange && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        QMetaObject::invokeMethod(this, &TForm1::keepClientSize, Qt::QueuedConnection);
    QWidget::changeEvent(event);
}

// Queued as in changeEvent: for example, an enlargement to 400×300 is answered by a resize back to
// 287×163 after this event.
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
    // The window is taken out of maximized or full-screen state first, since a resize alone would
    // not leave it.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    if (size() != QSize(kClientWidth, kClientHeight)) resize(kClientWidth, kClientHeight);
}

void TForm1::takeDecimalSeparator()
{
    // The separator of the default locale, as UTF-8, which may be more than one byte.
    session_.takeDecimalSeparator(QLocale().decimalPoint().toStdString());
}

std::vector<fs::path> TForm1::droppedFiles(const QDropEvent& event)
{
    std::vector<fs::path> files;
    // A drop with no MIME data gives an empty list.
    if (!event.mimeData()) return files;
    for (const QUrl& url : event.mimeData()->urls())
        if (url.isLocalFile()) files.push_back(qtPath(url.toLocalFile()));
    return files;
}

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    // popup does not block; the aboutToShow connection fills the menu first.
    datumMenu_->popup(event->globalPos());
    event->accept();
}

void TForm1::fillDatumMenu()
{
    // clear deletes the actions the menu owns, and their triggered connections with them.
    datumMenu_->clear();
    const auto items = session_.datumMenu();
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* action = datumMenu_->addAction(qtText(items[i].text));
        action->setCheckable(true);
        action->setChecked(items[i].checked);
        // i is captured by value, so pickDatum gets the item's position in the list the session
        // gave when the menu was filled.
        connect(action, &QAction::triggered, this, [this, i] { session_.pickDatum(i); });
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // An unaccepted enter stops the drop: dropEvent is not sent for it.
    if (session_.acceptsDrop(droppedFiles(*event))) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const auto files = droppedFiles(*event);
    // The files are checked again at the drop itself before the session gets them.
    if (!session_.acceptsDrop(files)) return;
    event->acceptProposedAction();
    session_.drop(files);
}

TSpinField* TForm1::field(kld2kml::form::Field field) const
{
    // Any field other than NS is taken as s2.
    return field == kld2kml::form::Field::NS ? s1 : s2;
}

const std::string& TForm1::fieldText(kld2kml::form::Field field)
{
    // Read at every call; converted only when the text has changed.
    const auto i = static_cast<std::size_t>(field);
    // The field's value indexes the two-entry caches, so it must be 0 or 1.
    const QString text = this->field(field)->text();
    // The returned reference stays valid until a later call finds the text changed and replaces
    // the cached string.
    if (text != shownTexts_[i]) {
        shownTexts_[i] = text;
        fieldTexts_[i] = text.toStdString();
    }
    return fieldTexts_[i];
}

void TForm1::setFieldText(kld2kml::form::Field field, std::string_view text)
{
    this->field(field)->setText(qtText(text));
}

void TForm1::clearLog()
{
    mm->clear();
}

void TForm1::appendLog(std::string_view line)
{
    mm->appendPlainText(qtText(line));
    // The scroll bar is hidden but still scrolls the view, keeping the last line in sight.
    mm->verticalScrollBar()->setValue(mm->verticalScrollBar()->maximum());
}

void TForm1::beep()
{
    QApplication::beep();
}
