// The Win32 window in-process, driven with the messages the user's actions
// send, its dialogs and message boxes answered through its seams: that every
// message reaches the session, and that the window draws what it should.
// What the session makes of the events is tested in tests/form.

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <windows.h>
#include <cderr.h>
#include <commctrl.h>
#include <shellapi.h>
#include <dlgs.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "comma_separator.h"
#include "main.h"
#include "test_support.h"
#include "text.h"
#include "window_cleaning.h"

namespace {

namespace fs = std::filesystem;
using kld2kml::test::contentsOf;
using kld2kml::test::kFirstPoint;
using kld2kml::test::kFirstPointLine;
using kld2kml::test::kZeroPointLine;
using kld2kml::test::pointLines;
using kld2kml::test::TemporaryFolder;
using kld2kml::test::TrackFileBuilder;

// The dialogs and message boxes, answered from scripts (an empty script:
// cancel, or No), with what they were shown.
class ScriptedCalls final : public SystemCalls {
public:
    // One file dialog as the window asked for it. It is recorded before the script is consulted,
    // so a cancelled or failed dialog is still counted in `opened` or `saved`, and what it offered
    // can still be checked.
    struct FileDialog {
        HWND owner;
        std::wstring filter;  // the names and the patterns, joined by "|"
        DWORD filterIndex;    // the filter offered, counted from 1
        // The text in the dialog's file buffer on entry: the name the window proposes, empty when
        // it proposes none.
        std::wstring offered;
        // The OFN_ flags as given. The tests require that the open dialog has no must-exist checks
        // or multi-select, and that the save dialog has no overwrite prompt.
        DWORD options;
        // True when the window set lpstrDefExt. The tests expect false, so the dialog adds no
        // extension and the chosen filter alone decides it.
        bool defaultExtension;
    };
    // One message box as the window asked for it: owner, caption, text and the MB_ type bits, kept
    // in call order in `boxes`.
    struct Box {
        HWND owner;
        std::wstring caption;
        std::wstring text;
        UINT type;
    };

    // Records the open dialog and answers it from openAnswers; the shared answer() does both.
    BOOL openFileName(OPENFILENAMEW& dialog) override { return answer(dialog, opened, openAnswers); }
    // Records the save dialog and answers it from saveAnswers. If a filter is scripted, it then
    // overwrites nFilterIndex, as a user picking a type in the list would, so the window reads the
    // chosen type back from the structure.
    BOOL saveFileName(OPENFILENAMEW& dialog) override
    {
        // The answer comes first, so the recorded filterIndex is the one offered, not the one
        // scripted afterwards.
        const BOOL chosen = answer(dialog, saved, saveAnswers);
        // A scripted filter is used up even when the answer is a cancel, so each filter pairs with
        // one dialog in turn.
        if (!saveFilters.empty()) {
            dialog.nFilterIndex = saveFilters.front();
            saveFilters.pop_front();
        }
        return chosen;
    }
    // Every box is recorded. A box that is not Yes/No returns IDOK. A Yes/No box takes the next
    // scripted reply, or IDNO when none is left, so an unscripted replace question is declined.
    int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) override
    {
        boxes.push_back({owner, caption, text, type});
        // whenBox runs while the box counts as shown, letting a test look at the state at that
        // moment, as the close test reads config.ini when the credits appear.
        if (whenBox) whenBox();
        // MB_TYPEMASK keeps only the button set, so MB_ICONSTOP | MB_OK or MB_OK | MB_TASKMODAL
        // still counts as an OK box.
        if ((type & MB_TYPEMASK) != MB_YESNO) return IDOK;
        if (replies.empty()) return IDNO;
        const int reply = replies.front();
        replies.pop_front();
        return reply;
    }
    // Counts beeps only; the key tests compare the count with the number of characters refused.
    void messageBeep(UINT) override { ++beeps; }
    // Records the document and reports success without starting anything, so a map page written in
    // a test opens no browser.
    bool openDocument(const fs::path& file) override
    {
        documentsOpened.push_back(file);
        return true;
    }
    // Returned when the window asks why a dialog gave no name; 0 makes the FALSE answer a cancel,
    // any other value a failure.
    DWORD dialogError() override { return dialogFailure; }
    // The language that picks the save filters' texts and the replace question; US English unless
    // a test sets another.
    LANGID userUiLanguage() override { return uiLanguage; }
    // The context menu as the window built it, its owner, and the item picked
    // from the script (none left: the menu is left without a pick).
    UINT trackPopupMenu(HMENU menu, UINT flags, int, int, HWND owner) override
    {
        // The items are read before the pick, so their check marks are those shown when the menu
        // opened.
        popups.push_back({owner, flags, itemsOf(menu)});
        // Zero is what a TPM_RETURNCMD menu gives when nothing is picked.
        if (popupPicks.empty()) return 0;
        // A pick is a position in the menu, turned into that item's command id, so scripts never
        // depend on the ids the window assigns; for example, position 1 of the datum menu is
        // GCJ-02.
        const int item = popupPicks.front();
        popupPicks.pop_front();
        return GetMenuItemID(menu, item);
    }
    // One context menu as shown: its owner, the TrackPopupMenu flags and its items as itemsOf
    // renders them.
    struct Popup {
        HWND owner;
        UINT flags;
        std::vector<std::wstring> items;
    };
    // A menu's items, "[x] " before a checked one's text, "[ ] " before the others'.
    static std::vector<std::wstring> itemsOf(HMENU menu)
    {
        std::vector<std::wstring> items;
        // Items are read by position, separators included; a separator comes out as "[ ] " with
        // empty text, which is why the datum test takes only the system menu's last three items.
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            // Longer texts are cut at 199 characters.
            wchar_t text[200] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 200, MF_BYPOSITION);
            // GetMenuState can return more than flags, such as a submenu's item count; only the
            // MF_CHECKED bit is tested.
            const bool checked = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED;
            items.push_back((checked ? L"[x] " : L"[ ] ") + std::wstring(text));
        }
        return items;
    }
    std::vector<Popup> popups;
    // Positions picked in turn, one per menu shown.
    std::deque<int> popupPicks;

    // Each entry answers one open dialog: a path is typed in and nullopt cancels. An empty deque
    // cancels too.
    std::deque<std::optional<fs::path>> openAnswers;
    // The same for save dialogs. A track left with no point shows no dialog and so takes no entry.
    std::deque<std::optional<fs::path>> saveAnswers;
    // The filter chosen with each save answer, counted from 1; none left: the one offered.
    std::deque<DWORD> saveFilters;
    std::vector<fs::path> documentsOpened;  // the documents given to the shell to open, in turn
    // Answers to Yes/No boxes, IDYES or IDNO, taken in turn.
    std::deque<int> replies;
    // Every open dialog shown, whatever its answer.
    std::vector<FileDialog> opened;
    // Every save dialog shown, whatever its answer.
    std::vector<FileDialog> saved;
    std::vector<Box> boxes;
    // Called on each box after it is recorded and before it is answered.
    std::function<void()> whenBox;
    int beeps = 0;
    // Why a file dialog gave no name: 0, cancelled; else its error.
    DWORD dialogFailure = 0;
    // US English unless a test sets another; the language test sets it before create().
    LANGID uiLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

private:
    // Records the dialog, then takes the next scripted answer. It returns FALSE for an empty
    // script, a nullopt or a name that does not fit. Otherwise it copies the name into the
    // dialog's buffer and returns TRUE.
    static BOOL answer(OPENFILENAMEW& dialog, std::vector<FileDialog>& shown,
                       std::deque<std::optional<fs::path>>& answers)
    {
        // lpstrFilter is a run of NUL-terminated strings ended by an empty one. Joining them with
        // "|" gives one comparable string: "KLD files (*.cld)" and "*.cld" become "KLD files
        // (*.cld)|*.cld".
        std::wstring filter;
        for (const wchar_t* part = dialog.lpstrFilter; part && *part; part += std::wcslen(part) + 1)
            filter += (filter.empty() ? L"" : L"|") + std::wstring(part);
        // Recorded before the answer is taken, so a cancelled dialog still shows what it offered.
        shown.push_back({dialog.hwndOwner, filter, dialog.nFilterIndex, dialog.lpstrFile, dialog.Flags,
                         dialog.lpstrDefExt != nullptr});
        if (answers.empty()) return FALSE;
        const auto chosen = answers.front();
        answers.pop_front();
        if (!chosen) return FALSE;
        const std::wstring& name = chosen->native();
        // nMaxFile counts the terminating NUL, so a name of nMaxFile characters or more does not
        // fit. It is refused like a cancel, and dialogFailure is left as the test set it.
        if (name.size() >= dialog.nMaxFile) return FALSE;
        std::wcscpy(dialog.lpstrFile, name.c_str());
        return TRUE;
    }
};

// The save dialog's filters as the dialog is given them.
const std::wstring kDocumentTypes =
    L"google earth files (*.kml)|*.kml|GPX files (*.gpx)|*.gpx|GeoJSON files (*.geojson)|*.geojson|"
    L"KMZ files (*.kmz)|*.kmz|CSV files (*.csv)|*.csv|Map page (*.html)|*.html";

// Reads a window's text through the program's own windowText helper; used for the form, its
// fields, labels and log alike.
std::wstring textOf(HWND window)
{
    return windowText(window);
}

// The window, shown and active, its settings in a folder of its own.
class WindowTest : public testing::Test {
protected:
    // Creates the program folder so config.ini can be written. The failed-start test puts a folder
    // where config.ini belongs before create().
    void SetUp() override { fs::create_directories(settings().parent_path()); }
    // The window is destroyed first, then the queue is emptied, so messages left over from it are
    // not run during the next test.
    void TearDown() override
    {
        form.reset();
        pump();
    }

    // config.ini sits in folder/program, beside the program path the form is given, so each test
    // has settings of its own.
    fs::path settings() const { return folder / "program" / "config.ini"; }
    fs::path file(const std::string& name) const { return folder / name; }

    // Builds the form with the scripted calls as its seams, shows it, makes it foreground and puts
    // the focus on the open button. It then runs the queue, so start-up messages are handled
    // before the test looks.
    void create()
    {
        form.emplace(TForm1::Seams{calls, settings(), folder / "program" / "kld2kml.exe"});
        ASSERT_NE(form->handle(), nullptr);
        form->Show(SW_SHOWNORMAL);
        // Foreground and focus make keys go to the open button first, which the tab, enter and
        // first-place tests count on.
        SetForegroundWindow(form->handle());
        SetFocus(control(IDC_BUTTON1));
        pump();
    }
    // Every control is a child of the panel, not of the form, so ids are looked up in the panel;
    // only the panel itself is looked up in the form.
    HWND control(int id) const
    {
        const HWND panel = GetDlgItem(form->handle(), IDC_PANEL1);
        return id == IDC_PANEL1 ? panel : GetDlgItem(panel, id);
    }
    HWND field(int id) const { return control(id); }

    // Runs the messages waiting, as the program's loop does.
    void pump()
    {
        // Empties the queue without waiting. WM_QUIT only sets `quit` and does not stop the loop,
        // so a test can check that closing posted it and still pump afterwards.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                continue;
            }
            // As in the program's loop, the form sees each message first; what it takes is neither
            // translated nor dispatched.
            if (form && form->takesMessage(message)) continue;
            // TranslateMessage turns the posted key downs into WM_CHAR, which the fields' rules
            // then see.
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Pumps until `done` holds, for at most a few seconds.
    bool pumpUntil(const std::function<bool()>& done)
    {
        // The five-second bound makes a condition that never holds fail the test instead of
        // hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Wakes on any queued input, timers included, or after 20 ms at most, then runs what
            // arrived.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            pump();
        }
        return true;
    }
    // A key pressed on the control with the focus, through the message loop.
    void press(WPARAM key)
    {
        // The key goes to whatever control has the focus, as the keyboard would send it.
        const HWND target = GetFocus();
        // The scan code goes in bits 16 to 23 of lParam with a repeat count of 1. The key up also
        // sets bits 30 and 31, previously down and now released, as real key messages carry them.
        const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
        PostMessageW(target, WM_KEYDOWN, key, 1 | (static_cast<LPARAM>(scan) << 16));
        PostMessageW(target, WM_KEYUP, key, 1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
        pump();
    }
    // Characters typed into the control with the focus, through the message loop.
    void type(const std::wstring& characters)
    {
        // Only WM_CHAR is posted, with no key downs, so only the fields' character rules are
        // exercised; each character goes to the control focused when it is posted.
        for (const wchar_t character : characters) PostMessageW(GetFocus(), WM_CHAR, character, 1);
        pump();
    }
    // Puts `text` into a field and the focus at its end.
    void enter(int id, const wchar_t* text)
    {
        // The focus is set and pumped first, so whatever the field does on gaining it is done
        // before its text is replaced.
        SetFocus(field(id));
        pump();
        // SetWindowText goes around the character rules, so any text can be placed, as the close
        // test does with "abc".
        SetWindowTextW(field(id), text);
        // An empty selection at the end puts the caret after the text, so typed characters are
        // appended.
        SendMessageW(field(id), EM_SETSEL, std::wcslen(text), std::wcslen(text));
    }
    void click(int id)
    {
        // BM_CLICK presses the button as the mouse would, so its command reaches the window in the
        // usual way.
        SendMessageW(control(id), BM_CLICK, 0, 0);
        pump();
    }
    // The open button, `trackFile` chosen in the open dialog.
    void convert(const fs::path& trackFile)
    {
        // The answer is queued before the click, so the open dialog the click shows takes it.
        calls.openAnswers.push_back(trackFile);
        click(IDC_BUTTON1);
    }
    // A file of one track holding only kFirstPoint: its log is two lines and its KML has one point
    // line.
    void oneTrack(const std::string& name) const { TrackFileBuilder(1).slot({kFirstPoint}).writeTo(file(name)); }
    std::wstring log() const { return textOf(control(IDC_MM)); }
    // Layout numbers are 96-DPI pixels scaled to the window's DPI; for example, at 144 DPI, 114
    // becomes 114*144/96 = 171.
    int scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(form->dpi()), 96); }
    // GetClientRect's origin is 0,0, so right and bottom are the width and height.
    SIZE clientSize() const
    {
        RECT client;
        GetClientRect(form->handle(), &client);
        return {client.right, client.bottom};
    }

    // Declared first, so it is destroyed last, after the window that writes into it is gone.
    TemporaryFolder folder;
    // Declared before form, so the seams it lends the window outlive the window.
    ScriptedCalls calls;
    // Optional, so a test can destroy the window and create another, as the datum test does.
    std::optional<TForm1> form;
    // Set by pump when WM_QUIT arrives.
    bool quit = false;
};

// --- What the window shows ----------------------------------------------------

TEST_F(WindowTest, StartsAsForm1AtItsPlaceWithItsClientSizeAndTheFocusOnTheOpenButton)
{
    create();
    EXPECT_EQ(textOf(form->handle()), L"Form1");
    RECT window;
    GetWindowRect(form->handle(), &window);
    // The outer window rectangle, not the client area, is placed at the scaled kLeft and kTop.
    EXPECT_EQ(window.left, scaled(TForm1::kLeft));
    EXPECT_EQ(window.top, scaled(TForm1::kTop));
    // 287 × 163 is the client size in 96-DPI pixels; the frame is added around it.
    EXPECT_EQ(clientSize().cx, scaled(287));
    EXPECT_EQ(clientSize().cy, scaled(163));
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(form->handle(), GWL_STYLE));
    // Each style bit is checked on its own, so a missing one is named by its failure.
    for (const DWORD part : {DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{WS_MINIMIZEBOX}, DWORD{WS_MAXIMIZEBOX}})
        EXPECT_EQ(style & part, part);
    EXPECT_EQ(GetFocus(), control(IDC_BUTTON1));
    // A clean start shows no box: the settings were written.
    EXPECT_TRUE(calls.boxes.empty());
}

// One control's expected rectangle, in 96-DPI pixels relative to the panel, and its text.
struct PlaceCase {
    int id;
    const wchar_t* text;
    int left, top, width, height;  // 0 × 0: a label, as large as its text
};

void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << "control " << c.id;
}

class Places : public WindowTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(Places, ControlSitsWhereTheLayoutPutsItAndReadsItsCaption)
{
    const PlaceCase& c = GetParam();
    create();
    const HWND panel = GetDlgItem(form->handle(), IDC_PANEL1);
    RECT bounds;
    GetWindowRect(control(c.id), &bounds);
    // With a null source, MapWindowPoints turns the screen rectangle's two corners into panel
    // coordinates.
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&bounds), 2);
    // The field's buttons have the field's id plus one. The width checked covers field and buttons
    // together, for example 73 for S1 at 64,8.
    if (c.id == IDC_S1 || c.id == IDC_S2) {
        // The field with its buttons at its right end.
        RECT buttons;
        GetWindowRect(control(c.id + 1), &buttons);
        MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&buttons), 2);
        EXPECT_EQ(buttons.left, bounds.right);
        EXPECT_EQ(buttons.top, bounds.top);
        bounds.right = buttons.right;
    }
    EXPECT_EQ(bounds.left, scaled(c.left));
    EXPECT_EQ(bounds.top, scaled(c.top));
    // A zero width marks a label sized to its text, so only a non-empty rectangle is required.
    if (c.width) {
        EXPECT_EQ(bounds.right - bounds.left, scaled(c.width));
        EXPECT_EQ(bounds.bottom - bounds.top, scaled(c.height));
    } else {
        EXPECT_GT(bounds.right - bounds.left, 0);
        EXPECT_GT(bounds.bottom - bounds.top, 0);
    }
    EXPECT_EQ(textOf(control(c.id)), c.text);
}

// No settings file exists here, so both fields read the default "-0.01" the form writes at start.
INSTANTIATE_TEST_SUITE_P(
    Window, Places,
    testing::Values(PlaceCase{IDC_LABEL2, L"N,S:  ", 8, 8, 0, 0}, PlaceCase{IDC_S1, L"-0.01", 64, 8, 73, 22},
                    PlaceCase{IDC_LABEL3, L"W,E:", 8, 40, 0, 0}, PlaceCase{IDC_S2, L"-0.01", 64, 40, 73, 22},
                    PlaceCase{IDC_LABEL1, L"KLD->KML", 8, 82, 0, 0},
                    PlaceCase{IDC_BUTTON1, L"打开KLD轨迹文件", 8, 114, 129, 33},
                    PlaceCase{IDC_MM, L"", 142, 12, 132, 135}, PlaceCase{IDC_PANEL1, L"", 0, 0, 287, 163}),
    [](const auto& info) { return "Control" + std::to_string(info.param.id); });

TEST_F(WindowTest, FontsAreTheLayoutsFaces)
{
    create();
    struct FontCase {
        int id;
        const wchar_t* face;
        int pixels;
        bool bold;
    };
    // Sizes are character heights in 96-DPI pixels; lfHeight is the negative scaled value, so 11
    // reads -11 at 96 DPI.
    for (const FontCase c :
         {FontCase{IDC_S1, L"MS Sans Serif", 11, false}, FontCase{IDC_BUTTON1, L"MS Sans Serif", 11, false},
          FontCase{IDC_MM, L"MS Sans Serif", 11, false}, FontCase{IDC_LABEL2, L"MS Sans Serif", 19, true},
          FontCase{IDC_LABEL3, L"MS Sans Serif", 19, true}, FontCase{IDC_LABEL1, L"宋体", 20, true}}) {
        // The loop runs in one test, so each failure is labelled with its control id.
        SCOPED_TRACE(c.id);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control(c.id), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW described{};
        ASSERT_NE(GetObjectW(font, sizeof described, &described), 0);
        EXPECT_STREQ(described.lfFaceName, c.face);
        EXPECT_EQ(described.lfHeight, -scaled(c.pixels));
        // Any weight from FW_BOLD up counts as bold.
        EXPECT_EQ(described.lfWeight >= FW_BOLD, c.bold);
    }
}

TEST_F(WindowTest, LogIsAReadOnlyWrappedFieldWithoutScrollBarsOnScrollBarGrey)
{
    create();
    const HWND mm = control(IDC_MM);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(mm, GWL_STYLE));
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(style & ES_READONLY);
    // None of these bits may be set: no scroll bars, no border, no tab stop and no sideways
    // scrolling.
    EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
    EXPECT_FALSE(GetWindowLongPtrW(mm, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // The pointer passes through it.
    RECT bounds;
    GetWindowRect(mm, &bounds);
    // HTTRANSPARENT hands the pointer to what lies beneath. The point tested is 5 pixels inside
    // the log's top left corner, in screen coordinates as WM_NCHITTEST takes them.
    EXPECT_EQ(SendMessageW(mm, WM_NCHITTEST, 0, MAKELPARAM(bounds.left + 5, bounds.top + 5)), HTTRANSPARENT);

    // A memory DC takes the place of the paint DC the control would pass; the handler sets its
    // colours and returns its brush.
    const HDC dc = CreateCompatibleDC(nullptr);
    // The message goes to the panel, the log's parent, which is where the control asks for its
    // colours.
    const auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(GetParent(mm), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(mm)));
    LOGBRUSH described{};
    ASSERT_NE(GetObjectW(brush, sizeof described, &described), 0);
    EXPECT_EQ(described.lbColor, GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_SCROLLBAR));
    // Label1 is navy.
    SendMessageW(GetParent(mm), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(control(IDC_LABEL1)));
    // The same message for Label1 is checked for its text colour only.
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0x80));
    DeleteDC(dc);
}

TEST_F(WindowTest, LogFollowsItsNewestLine)
{
    // Forty tracks of one point: far more lines than the log shows.
    TrackFileBuilder builder(40);
    // Each slot holds one point, k,k, so none is empty and each track adds one log line.
    for (int k = 0; k < 40; ++k) builder.slot({{k, k}});
    builder.writeTo(file("many.cld"));
    create();
    convert(file("many.cld"));
    const HWND mm = control(IDC_MM);
    // One count line plus forty track lines makes 41.
    ASSERT_EQ(SendMessageW(mm, EM_GETLINECOUNT, 0, 0), 41);
    // A first visible line past 0 shows that the log has scrolled.
    EXPECT_GT(SendMessageW(mm, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The last line's first character lies inside the view.
    const auto last = SendMessageW(mm, EM_LINEINDEX, 40, 0);
    const auto at = SendMessageW(mm, EM_POSFROMCHAR, last, 0);
    RECT client;
    GetClientRect(mm, &client);
    EXPECT_NE(at, -1);
    // The y coordinate is the signed high word; a value at or below the client bottom would mean
    // the line is out of view.
    EXPECT_LT(static_cast<short>(HIWORD(at)), client.bottom);
    EXPECT_TRUE(log().ends_with(L"\r\n40号轨迹点数：1")) << utf8(log());
}

// --- The window's size --------------------------------------------------------

TEST_F(WindowTest, ClientAreaStaysWhateverTheUserDoes)
{
    create();
    // Each action changes the window's size a different way; after each one, the client area must
    // still be 287 × 163, scaled.
    const std::pair<const char*, std::function<void(HWND)>> actions[] = {
        {"larger", [](HWND w) { SetWindowPos(w, nullptr, 0, 0, 600, 500, SWP_NOMOVE | SWP_NOZORDER); }},
        {"smaller", [](HWND w) { SetWindowPos(w, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER); }},
        {"moved and sized", [](HWND w) { MoveWindow(w, 10, 10, 400, 300, TRUE); }},
        {"maximised", [](HWND w) { ShowWindow(w, SW_MAXIMIZE); }},
        {"restored", [](HWND w) { ShowWindow(w, SW_RESTORE); }},
        {"minimised and restored",
         [](HWND w) {
             // Minimising and restoring in one action checks that the size survives the minimised
             // state.
             ShowWindow(w, SW_MINIMIZE);
             ShowWindow(w, SW_RESTORE);
         }},
    };
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        action(form->handle());
        // Pumping lets any posted size handling run before the client area is measured.
        pump();
        EXPECT_EQ(clientSize().cx, scaled(287));
        EXPECT_EQ(clientSize().cy, scaled(163));
    }
}

// --- The correction fields ------------------------------------------------------

TEST_F(WindowTest, TabGoesFromTheOpenButtonToS1ToS2AndBack)
{
    create();
    // Tab goes to S1, then S2, then wraps to the open button.
    for (const int next : {IDC_S1, IDC_S2, IDC_BUTTON1}) {
        press(VK_TAB);
        EXPECT_EQ(GetFocus(), control(next)) << next;
    }
}

TEST_F(WindowTest, EnterAndSpaceOnTheOpenButtonPressIt)
{
    create();
    for (const WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_SPACE}}) {
        // Each key starts from the open button. No open answer is scripted, so each press shows a
        // dialog that cancels.
        SetFocus(control(IDC_BUTTON1));
        const std::size_t before = calls.opened.size();
        press(key);
        // One new entry in `opened` per key shows the button was pressed once.
        EXPECT_EQ(calls.opened.size(), before + 1) << key;
    }
}

// One key case: the field, its text before, what is typed or pressed, and the text and beep count
// after.
struct KeyCase {
    const char* name;
    int field;
    const wchar_t* before;
    const wchar_t* typed;  // characters typed; nullptr: `key` pressed
    WPARAM key;
    const wchar_t* after;
    int beeps;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class Keys : public WindowTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, ReachTheFieldsRules)
{
    const KeyCase& c = GetParam();
    create();
    enter(c.field, c.before);
    // A null `typed` means `key` is pressed; otherwise only the characters are sent.
    if (c.typed)
        type(c.typed);
    else
        press(c.key);
    EXPECT_EQ(textOf(field(c.field)), c.after);
    EXPECT_EQ(calls.beeps, c.beeps);
    // The focus stays in the field, whatever the key.
    EXPECT_EQ(GetFocus(), field(c.field));
}

// In "x,%" all three characters are refused, one beep each. Up and Down step by one and stop at
// the bound, so 5 stays 5 on Up.
INSTANTIATE_TEST_SUITE_P(Window, Keys,
                         testing::Values(KeyCase{"LetterBeepsAndLeavesTheText", IDC_S1, L"-0.01", L"a", 0, L"-0.01", 1},
                                         KeyCase{"EveryRefusedCharacterBeeps", IDC_S2, L"1", L"x,%", 0, L"1", 3},
                                         KeyCase{"DigitsSignsAndSeparatorAreTyped", IDC_S2, L"", L"-2.5", 0, L"-2.5",
                                                 0},
                                         KeyCase{"BackspaceEdits", IDC_S1, L"12", L"\b", 0, L"1", 0},
                                         KeyCase{"EnterBeeps", IDC_S1, L"3", nullptr, VK_RETURN, L"3", 1},
                                         KeyCase{"UpSteps", IDC_S1, L"3", nullptr, VK_UP, L"4", 0},
                                         KeyCase{"DownSteps", IDC_S2, L"0", nullptr, VK_DOWN, L"-1", 0},
                                         KeyCase{"UpStopsAtTheBound", IDC_S2, L"5", nullptr, VK_UP, L"5", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// `buttons` is an up-down control's id; the field it steps has the id just before it.
struct ButtonCase {
    int buttons;
    const wchar_t* before;
    int delta;
    const wchar_t* after;
};

void PrintTo(const ButtonCase& c, std::ostream* out)
{
    *out << c.buttons << " by " << c.delta;
}

class Buttons : public WindowTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(Buttons, StepTheFieldAndKeepTheControlFromWritingIt)
{
    const ButtonCase& c = GetParam();
    create();
    // The same pairing the place test relies on, field id plus one for its buttons.
    const int fieldId = c.buttons - 1;
    SetWindowTextW(field(fieldId), c.before);
    // A UDN_DELTAPOS as the control sends it when clicked, with iDelta as the step.
    NMUPDOWN change{};
    change.hdr.hwndFrom = control(c.buttons);
    change.hdr.idFrom = static_cast<UINT_PTR>(c.buttons);
    change.hdr.code = UDN_DELTAPOS;
    change.iDelta = c.delta;
    // A nonzero result refuses the control's own change, so the control never writes the field;
    // the window has already stepped it.
    const LRESULT refused =
        SendMessageW(GetParent(control(c.buttons)), WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change));
    EXPECT_NE(refused, 0);
    EXPECT_EQ(textOf(field(fieldId)), c.after);
}

// Steps stay between -5 and 5: -5 down and 5 up leave the text as it was.
INSTANTIATE_TEST_SUITE_P(Window, Buttons,
                         testing::Values(ButtonCase{IDC_S1_BUTTONS, L"0", 1, L"1"},
                                         ButtonCase{IDC_S1_BUTTONS, L"-4", -1, L"-5"},
                                         ButtonCase{IDC_S1_BUTTONS, L"-5", -1, L"-5"},
                                         ButtonCase{IDC_S2_BUTTONS, L"5", 1, L"5"},
                                         ButtonCase{IDC_S2_BUTTONS, L"2", -1, L"1"}));

TEST_F(WindowTest, HeldButtonStepsOnceThenRepeatsUntilReleased)
{
    create();
    // -5 is the lower bound, so the steps up are never stopped here.
    SetWindowTextW(field(IDC_S1), L"-5");
    const HWND up = control(IDC_S1_BUTTONS);
    RECT bounds;
    GetClientRect(up, &bounds);
    // A point in the top quarter of the control, its up half.
    const LPARAM upper = MAKELPARAM(bounds.right / 2, bounds.bottom / 4);
    // Sent rather than posted, so the first step has happened by the next check.
    SendMessageW(up, WM_LBUTTONDOWN, MK_LBUTTON, upper);
    // One step at once, and the focus in the field.
    EXPECT_EQ(textOf(field(IDC_S1)), L"-4");
    EXPECT_EQ(GetFocus(), field(IDC_S1));
    // While held, the repeat is the window's: the control's own steps are ignored.
    NMUPDOWN own{};
    // Filled in NMHDR order: hwndFrom, idFrom, code.
    own.hdr = {up, IDC_S1_BUTTONS, UDN_DELTAPOS};
    own.iDelta = 1;
    EXPECT_NE(SendMessageW(GetParent(up), WM_NOTIFY, IDC_S1_BUTTONS, reinterpret_cast<LPARAM>(&own)), 0);
    EXPECT_EQ(textOf(field(IDC_S1)), L"-4");
    // A move with the button still held keeps the repeat going; three more steps take -4 to -1.
    SendMessageW(up, WM_MOUSEMOVE, MK_LBUTTON, upper);
    EXPECT_TRUE(pumpUntil([&] { return textOf(field(IDC_S1)) == L"-1"; })) << utf8(textOf(field(IDC_S1)));
    // Released on the same point; whatever the field reads now must not change any more.
    SendMessageW(up, WM_LBUTTONUP, 0, upper);
    const std::wstring released = textOf(field(IDC_S1));
    // Twice the repeat delay with no further step shows that the release ended the repeat.
    const auto until = std::chrono::steady_clock::now() + 2 * kld2kml::form::correction_field::kRepeatDelay;
    while (std::chrono::steady_clock::now() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        pump();
    }
    EXPECT_EQ(textOf(field(IDC_S1)), released);
}

// Text typed into an empty field, and what the field holds once the focus leaves it.
struct LeaveCase {
    const wchar_t* typed;
    const wchar_t* left;
};

void PrintTo(const LeaveCase& c, std::ostream* out)
{
    *out << utf8(c.typed);
}

class Leave : public WindowTest, public testing::WithParamInterface<LeaveCase> {};

TEST_P(Leave, LeavingAFieldBoundsItsWholeNumber)
{
    create();
    // Both fields obey the same bound.
    for (const int id : {IDC_S1, IDC_S2}) {
        enter(id, L"");
        type(GetParam().typed);
        // Moving the focus away is what applies the bound.
        SetFocus(control(IDC_BUTTON1));
        pump();
        EXPECT_EQ(textOf(field(id)), GetParam().left) << id;
    }
}

// 7 and -9 are bounded to 5 and -5; 0.5 is in range and kept as typed; an empty field stays empty.
INSTANTIATE_TEST_SUITE_P(Window, Leave,
                         testing::Values(LeaveCase{L"7", L"5"}, LeaveCase{L"-9", L"-5"}, LeaveCase{L"0.5", L"0.5"},
                                         LeaveCase{L"", L""}));

TEST_F(WindowTest, ChangedSettingsBringTheLocalesDecimalSeparator)
{
    // Sets a comma as the user's decimal separator; problem() is empty when that worked.
    const kld2kml::test::CommaDecimalSeparator comma;
    ASSERT_EQ(comma.problem(), "");
    create();
    // WM_SETTINGCHANGE with "intl" is what the system sends after regional settings change.
    SendMessageW(form->handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    enter(IDC_S1, L"");
    // The comma is now accepted as the separator; only the semicolon is refused, one beep.
    type(L"1,5;");
    EXPECT_EQ(textOf(field(IDC_S1)), L"1,5");
    EXPECT_EQ(calls.beeps, 1);
}

// --- Start, runs and close --------------------------------------------------------

TEST_F(WindowTest, SavedCorrectionsAreShownAndSavedBackAtStart)
{
    // Only W,E is saved, so N,S takes its default.
    kld2kml::test::writeFile(settings(), "[CONFIG]\r\nW,E=0.5\r\n");
    create();
    EXPECT_EQ(textOf(field(IDC_S1)), L"-0.01");
    EXPECT_EQ(textOf(field(IDC_S2)), L"0.5");
    // The start writes the settings back, the default included, so config.ini gains the N,S line.
    EXPECT_NE(contentsOf(settings()).find("N,S=-0.01\r\n"), std::string::npos);
}

TEST_F(WindowTest, FailedStartIsShownCentredBeforeTheWindowAndTheWindowRunsOn)
{
    // A folder where config.ini must be: every write fails.
    fs::create_directories(settings());
    // Every write fails, so the start reports its failure in a box.
    create();
    ASSERT_EQ(calls.boxes.size(), 1u);
    // No owner and MB_TASKMODAL: the box comes before the window that could own it.
    EXPECT_EQ(calls.boxes[0].owner, nullptr);
    EXPECT_EQ(calls.boxes[0].type, UINT{MB_ICONSTOP | MB_OK | MB_TASKMODAL});
    EXPECT_EQ(calls.boxes[0].caption, L"kld2kml");
    // The path, a line break, the system's words for the error, and a full stop.
    EXPECT_EQ(calls.boxes[0].text,
              L"Unable to write to " + settings().native() + L"\n" +
                  wide(kld2kml::test::systemWords(std::errc::is_a_directory, ERROR_ACCESS_DENIED)) + L".");
    // The window is still shown and the field keeps its default: a failed write does not stop the
    // program.
    EXPECT_TRUE(IsWindowVisible(form->handle()));
    EXPECT_EQ(textOf(field(IDC_S1)), L"-0.01");
}

TEST_F(WindowTest, WholeRunThroughTheDialogs)
{
    // Three tracks of two points, none and one. The empty track gets no log line and no save
    // dialog, so two answers cover the run.
    TrackFileBuilder(3).slot({kFirstPoint, {0, 0}}).slot({}).slot({kFirstPoint}).writeTo(file("day.cld"));
    create();
    // The answers go to tracks 1 and 3 in turn.
    calls.saveAnswers = {file("first"), file("third")};
    convert(file("day.cld"));

    EXPECT_TRUE(calls.boxes.empty());
    EXPECT_EQ(log(), L"轨迹个数：3\r\n1号轨迹点数：2\r\n3号轨迹点数：1");
    EXPECT_EQ(pointLines(file("first.kml")), (std::vector<std::string>{kFirstPointLine, kZeroPointLine}));
    EXPECT_EQ(pointLines(file("third.kml")), std::vector<std::string>{kFirstPointLine});

    ASSERT_EQ(calls.opened.size(), 1u);
    const auto& open = calls.opened[0];
    EXPECT_EQ(open.owner, form->handle());
    // The open dialog offers track files only, as its first and only filter.
    EXPECT_EQ(open.filter, L"KLD files (*.cld)|*.cld");
    EXPECT_EQ(open.filterIndex, 1u);
    EXPECT_EQ(open.offered, L"");
    // The open dialog checks nothing about the name; a missing file is reported by the window's
    // own box, as the failure test shows.
    EXPECT_FALSE(open.options & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT));
    ASSERT_EQ(calls.saved.size(), 2u);
    for (const auto& save : calls.saved) {
        EXPECT_EQ(save.owner, form->handle());
        EXPECT_EQ(save.filter, kDocumentTypes);
        EXPECT_EQ(save.filterIndex, 1u);
        // No overwrite prompt from the dialog: the window asks its own replace question.
        EXPECT_FALSE(save.options & OFN_OVERWRITEPROMPT);
        EXPECT_FALSE(save.defaultExtension);
    }
    // Each dialog offers the name chosen last.
    EXPECT_EQ(calls.saved[1].offered, file("first").native());
    // A second run with both saves cancelled, made only to see what the dialogs then offer.
    calls.saveAnswers = {std::nullopt, std::nullopt};
    convert(file("day.cld"));
    // The open dialog offers the track file opened last, and the save dialog the name chosen last.
    EXPECT_EQ(calls.opened.back().offered, file("day.cld").native());
    EXPECT_EQ(calls.saved.back().offered, file("third").native());
}

// The cleaning saved in config.ini: the documents hold the points the core's
// cleaning leaves, the log the file's own counts, and a track left with no
// point gets no save dialog.
class SavedCleaning : public WindowTest, public testing::WithParamInterface<kld2kml::test::WindowCleaningCase> {};

TEST_P(SavedCleaning, CleansTheDocumentsAsTheCoreDoesAndKeepsTheFilesLog)
{
    const auto& c = GetParam();
    // The case's cleaning goes into config.ini before the window starts and reads it.
    kld2kml::test::writeFile(settings(), kld2kml::test::cleaningSettings(c));
    kld2kml::test::cleaningTrackFile().writeTo(file("walk.cld"));
    const std::vector<fs::path> names = {file("first"), file("second")};
    // The core converts the same file with the same cleaning and names; what it writes is what the
    // window must write.
    const auto cleaned = kld2kml::test::coreDocuments(file("walk.cld"), c.cleaning, names);
    ASSERT_EQ(cleaned.failure, "");
    ASSERT_EQ(cleaned.written.size(), c.documents);
    // The case cleans: without it, the core writes other documents.
    ASSERT_NE(kld2kml::test::coreDocuments(file("walk.cld"), {}, names).written, cleaned.written);
    create();
    ASSERT_TRUE(calls.boxes.empty());
    // Both names are scripted; only as many save dialogs as the case has documents are shown.
    calls.saveAnswers.assign(names.begin(), names.end());
    convert(file("walk.cld"));

    EXPECT_TRUE(calls.boxes.empty());
    std::wstring lines;
    for (const auto& line : kld2kml::test::kCleaningTrackFileLog) lines += (lines.empty() ? L"" : L"\r\n") + wide(line);
    EXPECT_EQ(log(), lines);
    EXPECT_EQ(calls.saved.size(), c.documents);
    // The folder must hold exactly the program folder, the track file and the documents the core
    // wrote.
    std::vector<std::string> expectedNames = {"program", "walk.cld"};
    for (const auto& [document, bytes] : cleaned.written) {
        EXPECT_EQ(contentsOf(document), bytes) << document;
        expectedNames.push_back(kld2kml::pathText(document.filename()));
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(folder.names(), expectedNames);
}

INSTANTIATE_TEST_SUITE_P(Window, SavedCleaning, testing::ValuesIn(kld2kml::test::kWindowCleaningCases),
                         kld2kml::test::caseName);

// The filter chosen in the save dialog → the document written.
struct TypeCase {
    const char* name;
    DWORD filter;         // the filter chosen, counted from 1
    const char* typed;    // the name typed
    const char* written;  // the file written
    DWORD offeredNext;    // the filter the next dialog offers
    const char* holds;    // a text the file holds: the first track's point
};

// The GPX line for kFirstPoint, as the written file holds it.
const char* const kGpxPoint = "<trkpt lat=\"39.825848\" lon=\"116.29139\"/>";

void PrintTo(const TypeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SaveType : public WindowTest, public testing::WithParamInterface<TypeCase> {};

TEST_P(SaveType, DecidesTheFormatAndIsOfferedAgain)
{
    const TypeCase& c = GetParam();
    // Two tracks, so the second save dialog shows what the first choice left as the offered
    // filter.
    TrackFileBuilder(2).slot({kFirstPoint}).slot({{0, 0}}).writeTo(file("two.cld"));
    create();
    // Only the first dialog gets an answer; the second cancels.
    calls.saveAnswers = {file(c.typed)};
    calls.saveFilters = {c.filter};
    convert(file("two.cld"));

    EXPECT_TRUE(calls.boxes.empty());
    ASSERT_EQ(calls.saved.size(), 2u);
    // The first dialog offers KML, filter 1.
    EXPECT_EQ(calls.saved[0].filterIndex, 1u);
    EXPECT_EQ(calls.saved[1].filterIndex, c.offeredNext);
    EXPECT_EQ(calls.saved[1].offered, file(c.typed).native());
    // The dialog appends no extension of its own, whatever the type.
    EXPECT_FALSE(calls.saved[1].defaultExtension);
    EXPECT_EQ(calls.saved[1].filter, kDocumentTypes);
    // Exactly one document is written, because the second track's dialog was cancelled.
    std::vector<std::string> names = {c.written, "program", "two.cld"};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.names(), names);
    const std::string document = contentsOf(file(c.written));
    EXPECT_NE(document.find(c.holds), std::string::npos) << c.written;
    // A map page, and no other document, is opened in the browser once written.
    const bool page = std::string_view(c.written).ends_with(".html");
    EXPECT_EQ(calls.documentsOpened, page ? std::vector<fs::path>{file(c.written)} : std::vector<fs::path>{});
}

// A name ending in another type's extension keeps it and gains the chosen one: walk.kml with GPX
// gives walk.kml.gpx. A name already ending in the chosen extension, like walk.csv, gets none
// added.
INSTANTIATE_TEST_SUITE_P(
    Window, SaveType,
    testing::Values(TypeCase{"Kml", 1, "walk", "walk.kml", 1, kFirstPointLine},
                    TypeCase{"Gpx", 2, "walk", "walk.gpx", 2, kGpxPoint},
                    TypeCase{"GpxTypedWithTheKmlExtension", 2, "walk.kml", "walk.kml.gpx", 2, kGpxPoint},
                    TypeCase{"Csv", 5, "walk.csv", "walk.csv", 5,
                             "track,point,latitude,longitude\r\n1,1,39.825848,116.29139\r\n"},
                    TypeCase{"MapPage", 6, "walk", "walk.html", 6, "\"positions\":[39.825848,116.29139]"},
                    TypeCase{"AFilterOfTheUsersOwnIsKml", 0, "walk", "walk.kml", 1, kFirstPointLine}),
    [](const auto& info) { return std::string(info.param.name); });

// The system's own save dialog, answered from a thread of its own as a user
// answers it: the type offered is the one shown, and the type chosen in its
// list comes back with the name typed.
struct SystemDialogCase {
    const char* name;
    std::size_t offered;  // the type offered
    int chosen;           // the type then chosen in the dialog's list; -1: none
    std::size_t given;    // the type the dialog gives back
};

void PrintTo(const SystemDialogCase& c, std::ostream* out)
{
    *out << c.name;
}

// Not a WindowTest: no window is created, and the real dialog is shown with a null owner.
class SystemSaveDialog : public testing::TestWithParam<SystemDialogCase> {};

// The shown common dialog of the thread `thread`; null when there is none yet.
HWND shownFileDialog(DWORD thread)
{
    // EnumThreadWindows visits that thread's top-level windows; the first visible one of the
    // dialog class is taken.
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            // "#32770" is the system's dialog class, which the file dialog also uses.
            if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_P(SystemSaveDialog, GivesTheTypeChosenInItsList)
{
    const SystemDialogCase& c = GetParam();
    TemporaryFolder folder;
    const fs::path typed = folder / "walk";
    // The real system calls the program uses, not the script.
    SystemDialogs system;
    const HWND owner = nullptr;
    TFormSeams seams(system, owner);

    LRESULT shownType = -1;
    bool shown = false;
    bool classic = false;
    // The dialog runs modally on this thread, so the helper thread looks for it here.
    const DWORD dialogThread = GetCurrentThreadId();
    // The helper thread plays the user, while the test thread waits in saveDialog until the dialog
    // closes.
    std::thread user([&] {
        HWND dialog = nullptr;
        // Up to 250 tries, 20 ms apart: about five seconds for the dialog to appear.
        for (int i = 0; i < 250 && !dialog; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            dialog = shownFileDialog(dialogThread);
        }
        // If no dialog appears, `shown` stays false and the thread ends.
        if (!dialog) return;
        shown = true;
        // cmb1 is the classic dialog's file-type list; without it the dialog's type cannot be read
        // or picked this way.
        const HWND types = GetDlgItem(dialog, cmb1);
        if (!types) {
            // Not the dialog of classic controls (a newer system's): left as cancelled.
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            return;
        }
        classic = true;
        // CB_GETCURSEL gives the selected entry counted from 0, the same counting as `offered`.
        shownType = SendMessageW(types, CB_GETCURSEL, 0, 0);
        if (c.chosen >= 0) {
            // As the list tells its dialog when the user picks an entry.
            SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(c.chosen), 0);
            // CB_SETCURSEL sends no notification of its own, so the two a user's pick would send
            // are sent by hand.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
        }
        // cmb13 is the name box of one classic layout, and edt1 the name field of the older one.
        HWND name = GetDlgItem(dialog, cmb13);
        if (!name) name = GetDlgItem(dialog, edt1);
        SetWindowTextW(name, typed.c_str());
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    });
    // Blocks until the helper's OK closes the dialog; `offered` is the type, counted from 0, to
    // show first.
    const auto chosen =
        seams.saveDialog(kld2kml::form::documentFilters(kld2kml::form::UiLanguage::english), c.offered, {});
    user.join();

    ASSERT_TRUE(shown) << "no dialog was shown";
    // Without the classic controls the dialog cannot be driven, so the case is skipped rather than
    // failed.
    if (!classic) GTEST_SKIP() << "the system's save dialog is not made of the classic controls";
    EXPECT_EQ(shownType, static_cast<LRESULT>(c.offered));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->name, typed);
    EXPECT_EQ(chosen->type, c.given);
}

// Types are positions counted from 0 in the English filter list: 0 KML, 1 GPX, 3 KMZ, 4 CSV.
INSTANTIATE_TEST_SUITE_P(Window, SystemSaveDialog,
                         testing::Values(SystemDialogCase{"KmlOfferedGpxChosen", 0, 1, 1},
                                         SystemDialogCase{"KmzOfferedAndKept", 3, -1, 3},
                                         SystemDialogCase{"GpxOfferedCsvChosen", 1, 4, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, CancelledOpenChangesNothing)
{
    oneTrack("one.cld");
    create();
    calls.saveAnswers = {file("one")};
    convert(file("one.cld"));
    const std::wstring before = log();
    // A cancelled open: nothing is read, no save dialog is shown, no box appears, and the log
    // keeps the earlier run.
    calls.openAnswers.push_back(std::nullopt);
    click(IDC_BUTTON1);
    EXPECT_EQ(log(), before);
    EXPECT_EQ(calls.saved.size(), 1u);
    EXPECT_TRUE(calls.boxes.empty());
}

struct FailedDialog {
    const char* name;
    bool save;  // the save dialog fails; else the open dialog
    DWORD error;
    const wchar_t* box;
};

void PrintTo(const FailedDialog& c, std::ostream* out)
{
    *out << c.name;
}

class DialogFailure : public WindowTest, public testing::WithParamInterface<FailedDialog> {};

TEST_P(DialogFailure, IsShownAsAFailureWithTheDialogsErrorAndEndsTheRun)
{
    TrackFileBuilder(2).slot({{0, 0}}).slot({kFirstPoint}).writeTo(file("two.cld"));
    create();
    // dialogError() now returns this code, so the first dialog to give no name reads as failed,
    // not cancelled.
    calls.dialogFailure = GetParam().error;
    // In the save case the open dialog succeeds. Otherwise no open answer is queued, so the open
    // dialog itself fails.
    if (GetParam().save) calls.openAnswers.push_back(file("two.cld"));
    // The first save fails; the second answer would be used only if the run went on.
    calls.saveAnswers = {std::nullopt, file("second")};
    click(IDC_BUTTON1);
    ASSERT_EQ(calls.boxes.size(), 1u);
    EXPECT_EQ(calls.boxes[0].type, UINT{MB_ICONSTOP | MB_OK});
    EXPECT_EQ(calls.boxes[0].text, GetParam().box);
    // Not a cancel: the run ends there, asking for no other track's name.
    EXPECT_EQ(calls.saved.size(), GetParam().save ? 1u : 0u);
    // The log grows track by track: in the save case it holds the count and the first track, whose
    // save failed, and nothing after.
    EXPECT_EQ(log(), GetParam().save ? L"轨迹个数：2\r\n1号轨迹点数：1" : L"");
    // No document is written in either case.
    EXPECT_EQ(TemporaryFolder::namesIn(folder.path()), (std::vector<std::string>{"program", "two.cld"}));
}

// For 0x4711 the box has no words beyond the number.
INSTANTIATE_TEST_SUITE_P(
    Window, DialogFailure,
    testing::Values(FailedDialog{"Open", false, FNERR_INVALIDFILENAME,
                                 L"The file dialog failed\nThe file name is not valid (dialog error 0x3002)"},
                    FailedDialog{"Save", true, FNERR_BUFFERTOOSMALL,
                                 L"The file dialog failed\nThe file name is too long (dialog error 0x3003)"},
                    FailedDialog{"Unknown", false, 0x4711, L"The file dialog failed\ndialog error 0x4711."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, CancelledSaveGoesOnWithTheNextTrack)
{
    TrackFileBuilder(2).slot({{0, 0}}).slot({kFirstPoint}).writeTo(file("two.cld"));
    create();
    // The first track's save is cancelled; the run goes on and the second track is written as
    // second.kml.
    calls.saveAnswers = {std::nullopt, file("second")};
    convert(file("two.cld"));
    EXPECT_EQ(calls.saved.size(), 2u);
    EXPECT_EQ(TemporaryFolder::namesIn(folder.path()), (std::vector<std::string>{"program", "second.kml", "two.cld"}));
    EXPECT_EQ(pointLines(file("second.kml")), std::vector<std::string>{kFirstPointLine});
}

struct ReplaceCase {
    const char* name;
    int reply;
    const char* replacedName;  // where the document goes after the reply
};

void PrintTo(const ReplaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class Replace : public WindowTest, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(Replace, AnExistingDocumentIsReplacedOnlyAfterTheQuestion)
{
    const ReplaceCase& c = GetParam();
    oneTrack("one.cld");
    // taken.kml exists with other contents, so the first answer, "taken", meets the replace
    // question.
    kld2kml::test::writeFile(file("taken.kml"), "keep");
    create();
    calls.replies = {c.reply};
    calls.saveAnswers = {file("taken"), file("other")};
    convert(file("one.cld"));
    ASSERT_EQ(calls.boxes.size(), 1u);
    EXPECT_EQ(calls.boxes[0].owner, form->handle());
    // A Yes/No question with No as the default button.
    EXPECT_EQ(calls.boxes[0].type & MB_TYPEMASK, UINT{MB_YESNO});
    EXPECT_EQ(calls.boxes[0].type & MB_DEFMASK, UINT{MB_DEFBUTTON2});
    EXPECT_EQ(calls.boxes[0].caption, L"kld2kml");
    EXPECT_EQ(calls.boxes[0].text, file("taken.kml").native() + L" already exists. Replace it?");
    // Yes writes over taken.kml; No brings the dialog back, and the second answer writes
    // other.kml.
    EXPECT_EQ(pointLines(file(c.replacedName)), std::vector<std::string>{kFirstPointLine});
    EXPECT_EQ(contentsOf(file("taken.kml")) == "keep", c.reply == IDNO);
}

INSTANTIATE_TEST_SUITE_P(Window, Replace,
                         testing::Values(ReplaceCase{"Yes", IDYES, "taken.kml"},
                                         ReplaceCase{"NoAsksAgain", IDNO, "other.kml"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LanguageCase {
    const char* name;
    LANGID language;  // the user's Windows language
    const wchar_t* gpxType;
    const wchar_t* question;
};

class WindowLanguage : public WindowTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(WindowLanguage, TheSaveDialogsTypesAndTheQuestionFollowTheUsersLanguage)
{
    const LanguageCase& c = GetParam();
    calls.uiLanguage = c.language;
    oneTrack("one.cld");
    kld2kml::test::writeFile(file("taken.kml"), "keep");
    create();
    // One answer only: the replace question gets the default No, the dialog comes back, and the
    // empty script cancels it.
    calls.saveAnswers = {file("taken")};
    convert(file("one.cld"));
    // No to the question: the dialog comes back, and is cancelled.
    ASSERT_EQ(calls.saved.size(), 2u);
    // The KML type's text is the same in every language.
    EXPECT_EQ(calls.saved[0].filter.substr(0, 33), L"google earth files (*.kml)|*.kml|");
    EXPECT_NE(calls.saved[0].filter.find(std::wstring(c.gpxType) + L"|*.gpx|"), std::wstring::npos)
        << calls.saved[0].filter;
    ASSERT_EQ(calls.boxes.size(), 1u);
    EXPECT_EQ(calls.boxes[0].text, file("taken.kml").native() + c.question);
    // The log is the system's own in every language.
    EXPECT_EQ(log().substr(0, 6), L"轨迹个数：1");
}

// Traditional Chinese gets the same texts as Simplified Chinese, and German gets the English ones.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowLanguage,
    testing::Values(LanguageCase{"SimplifiedChinese", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED),
                                 L"GPX 文件 (*.gpx)", L" 已存在。要替换它吗？"},
                    LanguageCase{"TraditionalChinese", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL),
                                 L"GPX 文件 (*.gpx)", L" 已存在。要替换它吗？"},
                    LanguageCase{"German", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), L"GPX files (*.gpx)",
                                 L" already exists. Replace it?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TheTrackFileBeingConvertedIsNoNameToSaveUnder)
{
    // A track file whatever its name, as a slip of the open dialog gives it.
    oneTrack("walk.kml");
    const std::string before = contentsOf(file("walk.kml"));
    create();
    // "WALK" differs only in case; with the default KML type it names walk.kml, the track file
    // itself, and is refused.
    calls.saveAnswers = {file("WALK"), file("other")};
    convert(file("walk.kml"));
    ASSERT_EQ(calls.boxes.size(), 1u);
    EXPECT_EQ(calls.boxes[0].owner, form->handle());
    EXPECT_EQ(calls.boxes[0].type, UINT{MB_ICONSTOP | MB_OK});
    EXPECT_EQ(calls.boxes[0].caption, L"kld2kml");
    EXPECT_EQ(calls.boxes[0].text, wide(kld2kml::form::kSaveOverTrackFileText));
    // The dialog comes back with the name refused.
    ASSERT_EQ(calls.saved.size(), 2u);
    EXPECT_EQ(calls.saved[1].offered, file("WALK").native());
    // The track file is untouched.
    EXPECT_EQ(contentsOf(file("walk.kml")), before);
    EXPECT_EQ(pointLines(file("other.kml")), std::vector<std::string>{kFirstPointLine});
    EXPECT_EQ(TemporaryFolder::namesIn(folder.path()), (std::vector<std::string>{"other.kml", "program", "walk.kml"}));
}

TEST_F(WindowTest, FailureShowsTheErrorBoxAndTheWindowStaysUsable)
{
    oneTrack("one.cld");
    create();
    // missing.cld is never written, so reading it fails before any save dialog.
    convert(file("missing.cld"));
    ASSERT_EQ(calls.boxes.size(), 1u);
    EXPECT_EQ(calls.boxes[0].owner, form->handle());
    EXPECT_EQ(calls.boxes[0].type, UINT{MB_ICONSTOP | MB_OK});
    EXPECT_EQ(calls.boxes[0].caption, L"kld2kml");
    EXPECT_EQ(calls.boxes[0].text,
              L"Cannot open file " + file("missing.cld").native() + L"\n" +
                  wide(kld2kml::test::systemWords(std::errc::no_such_file_or_directory, ERROR_FILE_NOT_FOUND)) + L".");
    // Nothing was read, so the log stays empty.
    EXPECT_EQ(log(), L"");

    calls.saveAnswers = {file("one")};
    convert(file("one.cld"));
    // Still one box: the second run shows none.
    EXPECT_EQ(calls.boxes.size(), 1u);
    EXPECT_EQ(log(), L"轨迹个数：1\r\n1号轨迹点数：1");
    EXPECT_EQ(pointLines(file("one.kml")), std::vector<std::string>{kFirstPointLine});
}

TEST_F(WindowTest, DroppedTrackFileIsConvertedWithoutTheOpenDialog)
{
    oneTrack("dropped.cld");
    create();
    // A text file, then the track file, each name NUL-terminated; only the track file's document
    // is checked.
    const std::wstring names = file("notes.txt").native() + L'\0' + file("dropped.cld").native() + L'\0';
    // GHND zeroes the block, so the terminator after the last name is already in place. The size
    // is the header, the names and one more NUL.
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + (names.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the names' offset from the start of the block: right after the header.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    // The names go right after the header, at drop + 1.
    std::wmemcpy(reinterpret_cast<wchar_t*>(drop + 1), names.c_str(), names.size() + 1);
    GlobalUnlock(memory);
    calls.saveAnswers = {file("dropped")};
    // The window frees the drop's memory.
    SendMessageW(form->handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    EXPECT_TRUE(calls.opened.empty());
    EXPECT_EQ(log(), L"轨迹个数：1\r\n1号轨迹点数：1");
    EXPECT_EQ(pointLines(file("dropped.kml")), std::vector<std::string>{kFirstPointLine});
    EXPECT_TRUE(GetWindowLongPtrW(form->handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(WindowTest, GivenFilesAreConvertedInTurnOnceTheWindowTakesItsMessages)
{
    TrackFileBuilder(1).slot({kFirstPoint}).writeTo(file("first.cld"));
    TrackFileBuilder(1).slot({{0, 0}}).writeTo(file("second.cld"));
    create();
    calls.saveAnswers = {file("one"), file("two")};
    // missing.cld lies between two readable files; each is converted in turn, and the failure is
    // shown between the runs.
    form->convertWhenShown({file("first.cld"), file("missing.cld"), file("second.cld")});
    // Nothing before the message loop runs: the window is shown first.
    EXPECT_TRUE(calls.saved.empty());
    // One pump runs all three conversions.
    pump();
    EXPECT_TRUE(calls.opened.empty());
    ASSERT_EQ(calls.saved.size(), 2u);
    for (const auto& save : calls.saved) EXPECT_EQ(save.owner, form->handle());
    // The file that cannot be read shows its box between the two runs.
    ASSERT_EQ(calls.boxes.size(), 1u);
    EXPECT_EQ(calls.boxes[0].text,
              L"Cannot open file " + file("missing.cld").native() + L"\n" +
                  wide(kld2kml::test::systemWords(std::errc::no_such_file_or_directory, ERROR_FILE_NOT_FOUND)) + L".");
    EXPECT_EQ(pointLines(file("one.kml")), std::vector<std::string>{kFirstPointLine});
    EXPECT_EQ(pointLines(file("two.kml")), std::vector<std::string>{kZeroPointLine});
    // Each run starts the log afresh, so it holds one run's lines, not both runs'.
    EXPECT_EQ(log(), L"轨迹个数：1\r\n1号轨迹点数：1");
}

// A right click on a label reaches the window, whose context menu is the
// datum menu; the system menu holds the same items after a separator. A
// pick in either is saved, checked in both and decides the next run.
TEST_F(WindowTest, TheContextMenuAndTheSystemMenuChooseTheDatum)
{
    create();
    // The three datum items as itemsOf renders them, with WGS-84 checked at start.
    const std::vector<std::wstring> wgs84{L"[x] WGS-84 (GPS, Google Earth)", L"[ ] GCJ-02 (高德, 腾讯, Google China)",
                                          L"[ ] BD-09 (百度)"};
    const HMENU system = GetSystemMenu(form->handle(), FALSE);
    // The datum items are the system menu's last three.
    const auto systemItems = [&] {
        auto items = ScriptedCalls::itemsOf(system);
        return std::vector<std::wstring>(items.end() - 3, items.end());
    };
    EXPECT_EQ(systemItems(), wgs84);
    const int count = GetMenuItemCount(system);
    // The item just before them is a separator.
    EXPECT_EQ(GetMenuState(system, static_cast<UINT>(count - 4), MF_BYPOSITION) & MF_SEPARATOR, UINT{MF_SEPARATOR});

    // WM_CONTEXTMENU at the screen point 2,2 inside Label1; the label passes it on to the form.
    const auto rightClick = [&] {
        const HWND label = control(IDC_LABEL1);
        POINT at{2, 2};
        ClientToScreen(label, &at);
        SendMessageW(label, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(label), MAKELPARAM(at.x, at.y));
        pump();
    };
    // Position 1 picks GCJ-02.
    calls.popupPicks = {1};
    rightClick();
    ASSERT_EQ(calls.popups.size(), 1u);
    EXPECT_EQ(calls.popups[0].owner, form->handle());
    // TPM_RETURNCMD makes the pick come back as the return value instead of as a WM_COMMAND.
    EXPECT_TRUE(calls.popups[0].flags & TPM_RETURNCMD);
    EXPECT_EQ(calls.popups[0].items, wgs84);
    EXPECT_NE(contentsOf(settings()).find("Datum=gcj02\r\n"), std::string::npos) << contentsOf(settings());
    EXPECT_EQ(systemItems()[1], L"[x] GCJ-02 (高德, 腾讯, Google China)");
    EXPECT_EQ(systemItems()[0], L"[ ] WGS-84 (GPS, Google Earth)");

    oneTrack("walk.cld");
    calls.saveAnswers = {file("shifted")};
    convert(file("walk.cld"));
    // Under GCJ-02 the same track gives a shifted point line, but still only one.
    EXPECT_NE(pointLines(file("shifted.kml")), std::vector<std::string>{kFirstPointLine});
    EXPECT_EQ(pointLines(file("shifted.kml")).size(), 1u);
    EXPECT_EQ(log(), L"轨迹个数：1\r\n1号轨迹点数：1");

    // The system menu's item, as the system sends it; the context menu shows the pick checked.
    SendMessageW(form->handle(), WM_SYSCOMMAND, GetMenuItemID(system, count - 1), 0);
    pump();
    // BD-09 is the system menu's last item, reached at count - 1; its pick is saved at once.
    EXPECT_NE(contentsOf(settings()).find("Datum=bd09\r\n"), std::string::npos) << contentsOf(settings());
    EXPECT_EQ(systemItems()[2], L"[x] BD-09 (百度)");
    rightClick();
    ASSERT_EQ(calls.popups.size(), 2u);
    EXPECT_EQ(calls.popups[1].items[2], L"[x] BD-09 (百度)");
    EXPECT_NE(contentsOf(settings()).find("Datum=bd09\r\n"), std::string::npos);

    // The next window starts with the saved choice checked.
    SendMessageW(form->handle(), WM_CLOSE, 0, 0);
    // Closing shows the credits, which the script answers OK, and destroys the window; the next
    // create() reads config.ini afresh.
    pump();
    create();
    EXPECT_EQ(ScriptedCalls::itemsOf(GetSystemMenu(form->handle(), FALSE)).back(), L"[x] BD-09 (百度)");
}

TEST_F(WindowTest, CloseSavesThenShowsTheCreditsCentredAndEndsTheProgram)
{
    create();
    // "2" is within the bound, and "abc" is placed around the character rules; both are saved as
    // they stand.
    enter(IDC_S1, L"2");
    enter(IDC_S2, L"abc");
    std::string savedWhenCredits;
    // Reads config.ini the moment the credits box appears, showing the save came first.
    calls.whenBox = [&] { savedWhenCredits = contentsOf(settings()); };
    SendMessageW(form->handle(), WM_CLOSE, 0, 0);
    pump();
    ASSERT_EQ(calls.boxes.size(), 1u);
    const auto& credits = calls.boxes[0];
    EXPECT_EQ(credits.owner, nullptr);
    // OK only and task modal, with no owner.
    EXPECT_EQ(credits.type, UINT{MB_OK | MB_TASKMODAL});
    EXPECT_EQ(credits.caption, L"kld2kml");
    EXPECT_EQ(credits.text, wide(kld2kml::form::creditsText()));
    EXPECT_NE(savedWhenCredits.find("N,S=2\r\n"), std::string::npos) << savedWhenCredits;
    EXPECT_NE(savedWhenCredits.find("W,E=abc\r\n"), std::string::npos) << savedWhenCredits;
    // The window is destroyed and WM_QUIT was posted, so the program's loop would end.
    EXPECT_EQ(form->handle(), nullptr);
    EXPECT_TRUE(quit);
}

TEST_F(WindowTest, EndOfTheDesktopSessionEndsWithoutSavingOrCredits)
{
    create();
    // The settings as written at start; the later edit must not reach them.
    const std::string before = contentsOf(settings());
    enter(IDC_S1, L"3");
    // The window agrees to end the session.
    EXPECT_TRUE(SendMessageW(form->handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    SendMessageW(form->handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    pump();
    // No credits box and no save.
    EXPECT_TRUE(calls.boxes.empty());
    EXPECT_EQ(contentsOf(settings()), before);
    EXPECT_EQ(form->handle(), nullptr);
    EXPECT_TRUE(quit);
}

}  // namespace
