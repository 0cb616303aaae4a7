/*
 * Runs the program's Win32 window: a fixed-size form holding one panel with two correction fields,
 * each with up and down buttons, a convert button, labels and a read-only log, all handing their
 * input to the session. The constructor registers the classes and creates the window, which stores
 * the form in its user data at WM_NCCREATE and creates the controls at WM_CREATE; applyDpi then
 * gives them fonts and places. The window procedure passes each message to handleMessage, while
 * the field editors, their buttons and the log are subclassed so keys, clicks and hit tests reach
 * the form first. A held button's repeat lives in held_ and one window timer, and pressing_ marks
 * the span of a mouse press so the first step can start it.
 */
#include "main.h"

#include <cwchar>
#include <tuple>
#include <utility>
#include <vector>

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include "coords/decimal_separator.h"
#include "resource.h"
#include "text.h"
#include "window_texts.h"

namespace fs = std::filesystem;
namespace correction_field = kld2kml::form::correction_field;
using correction_field::KeyAction;
using kld2kml::form::Field;

namespace {

// Registered once per module instance by registerClass; a second form reuses the registered class.
constexpr wchar_t kFormClass[] = L"TForm1";
constexpr wchar_t kPanelClass[] = L"TPanel";
// A normal sizeable frame with system menu, minimise and maximise boxes; the
// size is held by WM_GETMINMAXINFO and WM_WINDOWPOSCHANGING.
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Used both to create the window and by frameSize, so the frame computed there matches the
// window's real frame.
constexpr DWORD kFormExStyle = 0;
// The only timer the form sets; WM_TIMER with any other id goes on to DefWindowProcW.
constexpr UINT_PTR kRepeatTimer = 1;
// Posted by convertWhenShown: the files given are converted when it arrives.
constexpr UINT kConvertGiven = WM_APP + 1;
// The text colour of Label1, chosen in onStaticColour.
constexpr COLORREF kNavy = RGB(0x00, 0x00, 0x80);
// The up and down buttons' share of a spin field's width.
constexpr int kSpinButtonsWidth = 17;

// The language of the window's own texts from the user's Windows language,
// a LANGID (0x0804 is zh-CN), by its locale name; English when it has none.
kld2kml::form::UiLanguage windowLanguage(LANGID language)
{
    // Zero-initialised, so the name is terminated even if the call writes nothing.
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    // The call returns the characters written, terminator included, and 0 on failure, which keeps
    // English.
    if (LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) <= 0)
        return kld2kml::form::UiLanguage::english;
    return kld2kml::form::uiLanguageOf(utf8(name));
}

// Where the controls sit in Panel1, at 96 dots per inch. A label is as wide
// and as high as its text.
struct Place {
    // The control's id in Panel1, which applyDpi finds with GetDlgItem.
    int id;
    int left;
    int top;
    // A width of 0 makes applyDpi size the control to its text instead of using width and height.
    int width;
    int height;
};
// For IDC_S1 and IDC_S2 the width covers the editor and its buttons: at 96 dpi S1's editor is 73 -
// 17 = 56 wide and its buttons sit at 64 + 56 = 120.
constexpr Place kPlaces[] = {
    {IDC_LABEL2, 8, 8, 0, 0},  {IDC_S1, 64, 8, 73, 22},        {IDC_LABEL3, 8, 40, 0, 0},   {IDC_S2, 64, 40, 73, 22},
    {IDC_LABEL1, 8, 82, 0, 0}, {IDC_BUTTON1, 8, 114, 129, 33}, {IDC_MM, 142, 12, 132, 135},
};

// A function of user32 that older versions of Windows lack; null there.
template <class Call>
Call user32Call(const char* name)
{
    // No reference is taken, so nothing is freed afterwards.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return nullptr;
    // GetProcAddress gives a generic function pointer, cast through void (*)() to the call's own
    // type; a name user32 lacks yields null, which callers test before calling.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

UINT systemDpi()
{
    // Prefers GetDpiForSystem; otherwise reads the screen's vertical pixels per inch, and 96 when
    // even the screen's device context cannot be had.
    if (const auto call = user32Call<UINT(WINAPI*)()>("GetDpiForSystem")) return call();
    const ScreenDc screen(GetDC(nullptr));
    return screen ? static_cast<UINT>(GetDeviceCaps(screen.get(), LOGPIXELSY)) : 96;
}

UINT windowDpi(HWND window)
{
    // GetDpiForWindow returns 0 for a window it cannot read, which also falls back to the system
    // value.
    if (const auto call = user32Call<UINT(WINAPI*)(HWND)>("GetDpiForWindow")) {
        if (const UINT dpi = call(window)) return dpi;
    }
    return systemDpi();
}

FontHandle makeFont(const wchar_t* face, int pixels, bool bold, BYTE charset)
{
    LOGFONTW font{};
    // A negative height asks for the character height in pixels rather than the cell height.
    font.lfHeight = -pixels;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = charset;
    // TrueType only: a face that exists only as bitmap font ("MS Sans Serif")
    // gives way to the system's nearest TrueType face, which scales with the
    // dots per inch and links to the fonts with the glyphs it lacks (Chinese).
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    // At most LF_FACESIZE - 1 characters are copied; the zeroed structure keeps the face name
    // terminated.
    std::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return FontHandle(CreateFontIndirectW(&font));
}

// The size of a one-line text in `font`.
SIZE textSize(HWND control, HFONT font)
{
    // The label's own text is measured, so the label fits exactly what it shows.
    const std::wstring text = windowText(control);
    const MeasuringDc dc(font);
    RECT bounds{};
    // DT_CALCRECT only fills bounds and draws nothing; DT_NOPREFIX keeps an ampersand as the
    // labels show it with SS_NOPREFIX.
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// Panel1: draws its bevels and hands its controls' notifications to the form.
LRESULT CALLBACK panelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // The controls' parent is the panel, so their notifications and colour requests arrive here
    // and are passed on to the form.
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        return SendMessageW(GetParent(panel), message, wParam, lParam);
    case WM_PAINT: {
        const Painting painting(panel);
        RECT bounds;
        GetClientRect(panel, &bounds);
        // The raised outer bevel, and the lowered inner one inside it.
        DrawEdge(painting.dc(), &bounds, BDR_RAISEDOUTER | BDR_SUNKENINNER, BF_RECT);
        return 0;
    }
    default:
        return DefWindowProcW(panel, message, wParam, lParam);
    }
}

// Returns early when the class is already registered for this instance, so a second form does not
// register it again.
void registerClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, UINT style)
{
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    if (GetClassInfoExW(instance, name, &known)) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one stands for that colour's brush as a class background.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

// Any id other than the NS field's value is taken as the WE field.
Field fieldOf(UINT_PTR id)
{
    return id == static_cast<UINT_PTR>(Field::NS) ? Field::NS : Field::WE;
}

}  // namespace

// One subclass procedure per member handler: the subclass id carries the field and the reference
// data the form, and the subclass is removed at WM_NCDESTROY, the control's last message.
template <TForm1::FieldControlMessage Message>
LRESULT CALLBACK TForm1::fieldControlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR field,
                                               DWORD_PTR form) noexcept
{
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(control, fieldControlProcedure<Message>, field);
        return DefSubclassProc(control, message, wParam, lParam);
    }
    return (reinterpret_cast<TForm1*>(form)->*Message)(fieldOf(field), control, message, wParam, lParam);
}

TForm1::TForm1(Seams seams)
    : FormHandlers(session_), system_(seams.system), seams_(seams.system, handle_),
      session_(*this, seams_, std::move(seams.settingsFile), seams.executable,
               windowLanguage(seams.system.userUiLanguage()))
{
    // The up-down class must be registered before createControls makes the spin buttons.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registerClass(instance, kFormClass, procedure, 0);
    registerClass(instance, kPanelClass, panelProcedure, CS_HREDRAW | CS_VREDRAW);

    // The window is first created at the system DPI; applyDpi below corrects it to the DPI of the
    // monitor it lands on.
    dpi_ = systemDpi();
    const SIZE frame = frameSize();
    // Passes the form as the creation parameter: WM_NCCREATE stores it and sets handle_, and
    // WM_CREATE creates the controls before this call returns.
    CreateWindowExW(kFormExStyle, kFormClass, wide(kld2kml::form::kFormCaption).c_str(), kFormStyle, scaled(kLeft),
                    scaled(kTop), frame.cx, frame.cy, nullptr, nullptr, instance, this);
    // Creation failed: the form stays without a window, and Show and convertWhenShown do nothing.
    if (!handle_) return;
    applyDpi(windowDpi(handle_));
    loadIcons();
    DragAcceptFiles(handle_, TRUE);
    takeDecimalSeparator();
    // The datum items are added before FormCreate, and their ticks are set afterwards from the
    // session's datum menu as it then stands.
    addDatumItemsToSystemMenu();
    FormCreate();
    checkDatumItemsOfSystemMenu();
}

TForm1::~TForm1()
{
    // Ends a held button's timer before the window goes; WM_DESTROY stops it as well and posts the
    // quit message.
    stopRepeat();
    if (handle_) DestroyWindow(handle_);
}

void TForm1::Show(int how)
{
    if (!handle_) return;
    ShowWindow(handle_, how);
    UpdateWindow(handle_);
    // The keyboard focus starts on the convert button.
    SetFocus(Button1);
}

void TForm1::convertWhenShown(std::vector<fs::path> files)
{
    // With no window or no files nothing is posted, and givenFiles_ is left untouched.
    if (!handle_ || files.empty()) return;
    givenFiles_ = std::move(files);
    // Posted rather than done at once, so the conversion runs only after the messages already
    // queued ahead of it.
    PostMessageW(handle_, kConvertGiven, 0, 0);
}

void TForm1::convertGiven()
{
    // std::exchange empties givenFiles_ first, so a second kConvertGiven finds nothing to do.
    if (!givenFiles_.empty()) session_.convertGiven(std::exchange(givenFiles_, {}));
}

bool TForm1::takesMessage(MSG& message)
{
    // IsDialogMessageW gives the window Tab, the arrow groups and Enter as IDOK; the panel's
    // WS_EX_CONTROLPARENT lets it reach the controls inside the panel.
    return handle_ && IsDialogMessageW(handle_, &message);
}

LRESULT CALLBACK TForm1::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // Links the form and the window before any later message, so handle_ is already set during
    // WM_CREATE.
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TForm1*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        created->handle_ = window;
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE find no form and get the default handling.
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    // The window's last message: the user data and every handle are cleared, so later calls see a
    // form without a window and no stale control handles.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->handle_ = nullptr;
        form->Panel1 = form->Label1 = form->Label2 = form->Label3 = nullptr;
        form->s1 = form->s1Buttons = form->s2 = form->s2Buttons = form->Button1 = form->mm = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->handleMessage(message, wParam, lParam);
}

LRESULT TForm1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        createControls();
        return 0;
    case WM_DPICHANGED: {
        // Moves to the position the system suggests but keeps the size, which applyDpi computes
        // from the new DPI itself.
        const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(handle_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The high word is the new vertical DPI.
        applyDpi(HIWORD(wParam));
        return 0;
    }
    case WM_GETMINMAXINFO:
        fixMaximised(*reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGING:
        keepClientSize(*reinterpret_cast<WINDOWPOS*>(lParam));
        // Falls through to DefWindowProcW after the size is fixed.
        break;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CONTEXTMENU:
        showDatumMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before the datum item is looked up.
        if (const auto item = datumItemOf(static_cast<UINT>(wParam & 0xFFF0))) {
            session_.pickDatum(*item);
            checkDatumItemsOfSystemMenu();
            return 0;
        }
        break;
    case WM_NOTIFY:
        return onNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_CTLCOLORSTATIC:
        return onStaticColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_TIMER:
        if (wParam != kRepeatTimer) break;
        repeat();
        return 0;
    case WM_DROPFILES:
        onDrop(reinterpret_cast<HDROP>(wParam));
        return 0;
    case kConvertGiven:
        convertGiven();
        return 0;
    case WM_SETTINGCHANGE:
        takeDecimalSeparator();
        return 0;
    case WM_ACTIVATE:
        // The focus leaves with the window and comes back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            focusBeforeDeactivation_ = focus && IsChild(handle_, focus) ? focus : nullptr;
        } else if (focusBeforeDeactivation_ && IsWindow(focusBeforeDeactivation_)) {
            SetFocus(focusBeforeDeactivation_);
            return 0;
        }
        break;
    case WM_QUERYENDSESSION:
        // Agrees to the session ending.
        return TRUE;
    case WM_ENDSESSION:
        // Only when the session really ends does the session get told and the window go; a
        // cancelled ending changes nothing.
        if (wParam) {
            session_.EndSession();
            DestroyWindow(handle_);
        }
        return 0;
    case WM_CLOSE:
        // FormClose runs before the window is destroyed, and DefWindowProcW never sees WM_CLOSE.
        FormClose();
        DestroyWindow(handle_);
        return 0;
    case WM_DESTROY:
        stopRepeat();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

std::optional<std::size_t> TForm1::datumItemOf(UINT command)
{
    // Commands below the first datum command, off its step or past the last datum name no item:
    // with step S, first + 2S is item 2 and first + 2S + 1 is none.
    if (command < kDatumCommandFirst || (command - kDatumCommandFirst) % kDatumCommandStep != 0) return std::nullopt;
    const std::size_t item = (command - kDatumCommandFirst) / kDatumCommandStep;
    if (item >= kld2kml::kDatums.size()) return std::nullopt;
    return item;
}

void TForm1::showDatumMenu(POINT at)
{
    const MenuHandle menu(CreatePopupMenu());
    if (!menu) return;
    const auto items = session_.datumMenu();
    for (std::size_t i = 0; i < items.size(); ++i)
        AppendMenuW(menu.get(), MF_STRING | (items[i].checked ? MF_CHECKED : MF_UNCHECKED),
                    kDatumCommandFirst + kDatumCommandStep * i, wide(items[i].text).c_str());
    // (-1, -1) marks a menu asked for from the keyboard: it then opens at the client area's top
    // left.
    if (at.x == -1 && at.y == -1) {
        at = {0, 0};
        ClientToScreen(handle_, &at);
    }
    // TPM_RETURNCMD returns the chosen command instead of posting it, and 0 when the menu is
    // dismissed, which names no item.
    const UINT command = system_.trackPopupMenu(menu.get(),
                                                TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                                                at.y, handle_);
    if (const auto item = datumItemOf(command)) {
        session_.pickDatum(*item);
        checkDatumItemsOfSystemMenu();
    }
}

void TForm1::addDatumItemsToSystemMenu()
{
    // FALSE gives the window's own copy of the system menu, which may be changed.
    const HMENU system = GetSystemMenu(handle_, FALSE);
    if (!system) return;
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    const auto items = session_.datumMenu();
    for (std::size_t i = 0; i < items.size(); ++i)
        AppendMenuW(system, MF_STRING, kDatumCommandFirst + kDatumCommandStep * i, wide(items[i].text).c_str());
}

void TForm1::checkDatumItemsOfSystemMenu()
{
    const HMENU system = GetSystemMenu(handle_, FALSE);
    if (!system) return;
    const auto items = session_.datumMenu();
    for (std::size_t i = 0; i < items.size(); ++i)
        CheckMenuItem(system, kDatumCommandFirst + static_cast<UINT>(kDatumCommandStep * i),
                      MF_BYCOMMAND | (items[i].checked ? MF_CHECKED : MF_UNCHECKED));
}

void TForm1::createControls()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto child = [instance](const wchar_t* windowClass, std::string_view text, DWORD style, DWORD exStyle, int id,
                                  HWND parent) {
        // Every child starts at zero size at the origin; applyDpi gives it its font, place and
        // size.
        return CreateWindowExW(exStyle, windowClass, wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                               parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    namespace texts = kld2kml::form;
    // Created in the order of the keyboard's round: s1, s2, Button1. Every
    // control starts a group of its own, so the arrow keys never move the focus.
    Panel1 = child(kPanelClass, "", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, IDC_PANEL1, handle_);
    // WS_GROUP on every control, as above, so IsDialogMessageW's arrow keys stay within each
    // control.
    Label2 = child(WC_STATICW, texts::kLabel2Caption, SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, IDC_LABEL2, Panel1);
    s1 = child(WC_EDITW, texts::kInitialFieldText, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE, IDC_S1,
               Panel1);
    s1Buttons = child(UPDOWN_CLASSW, "", WS_GROUP, 0, IDC_S1_BUTTONS, Panel1);
    Label3 = child(WC_STATICW, texts::kLabel3Caption, SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, IDC_LABEL3, Panel1);
    s2 = child(WC_EDITW, texts::kInitialFieldText, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE, IDC_S2,
               Panel1);
    s2Buttons = child(UPDOWN_CLASSW, "", WS_GROUP, 0, IDC_S2_BUTTONS, Panel1);
    Label1 = child(WC_STATICW, texts::kLabel1Caption, SS_LEFT | SS_NOPREFIX | WS_GROUP, 0, IDC_LABEL1, Panel1);
    Button1 = child(WC_BUTTONW, texts::kButton1Caption, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, IDC_BUTTON1, Panel1);
    // The log: read-only, word-wrapped, no border and no scroll bars.
    mm = child(WC_EDITW, "", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_GROUP, 0, IDC_MM, Panel1);

    // The same set-up for both fields, each editor with the buttons at its right.
    for (const auto& [field, editor, buttons] :
         {std::tuple{Field::NS, s1, s1Buttons}, std::tuple{Field::WE, s2, s2Buttons}}) {
        // The buttons only report; the session writes the text.
        SendMessageW(buttons, UDM_SETRANGE32, static_cast<WPARAM>(correction_field::kMinimum),
                     static_cast<LPARAM>(correction_field::kMaximum));
        // The position stays 0; onNotify answers each change so the control never moves it.
        SendMessageW(buttons, UDM_SETPOS32, 0, 0);
        const auto id = static_cast<UINT_PTR>(field);
        // The subclass id is the field's value, which fieldOf turns back into the field.
        SetWindowSubclass(editor, fieldControlProcedure<&TForm1::fieldMessage>, id, reinterpret_cast<DWORD_PTR>(this));
        SetWindowSubclass(buttons, fieldControlProcedure<&TForm1::buttonsMessage>, id,
                          reinterpret_cast<DWORD_PTR>(this));
    }
    // The log needs no field or form, so its subclass carries 0 for both.
    SetWindowSubclass(mm, logProcedure, 0, 0);
}

void TForm1::applyDpi(UINT dpi)
{
    dpi_ = dpi;
    // The pixel sizes are for 96 dpi and scaled to the window's DPI; the title font asks for a
    // GB2312 face.
    FontHandle formFont = makeFont(L"MS Sans Serif", scaled(11), false, DEFAULT_CHARSET);
    FontHandle labelFont = makeFont(L"MS Sans Serif", scaled(19), true, DEFAULT_CHARSET);
    FontHandle titleFont = makeFont(L"宋体", scaled(20), true, GB2312_CHARSET);
    const auto fontOf = [&](int id) {
        switch (id) {
        case IDC_LABEL1:
            return titleFont.get();
        case IDC_LABEL2:
        case IDC_LABEL3:
            return labelFont.get();
        default:
            return formFont.get();
        }
    };
    // The form's own font, set without redrawing, since the whole window is invalidated at the
    // end.
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(formFont.get()), FALSE);
    // The panel fills the client area exactly.
    SetWindowPos(Panel1, nullptr, 0, 0, scaled(kClientWidth), scaled(kClientHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    for (const Place& place : kPlaces) {
        const HWND control = GetDlgItem(Panel1, place.id);
        const HFONT font = fontOf(place.id);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        SIZE size{scaled(place.width), scaled(place.height)};
        // The measured size uses the control's new font, so text-sized labels fit at any DPI.
        if (place.width == 0) size = textSize(control, font);
        int width = size.cx;
        if (place.id == IDC_S1 || place.id == IDC_S2) {
            // The text field, and its buttons at its right end.
            const int buttons = scaled(kSpinButtonsWidth);
            width -= buttons;
            // The control with the next id is placed as the editor's buttons, flush against its
            // right edge with the same top and height.
            SetWindowPos(GetDlgItem(Panel1, place.id + 1), nullptr, scaled(place.left) + width, scaled(place.top),
                         buttons, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        SetWindowPos(control, nullptr, scaled(place.left), scaled(place.top), width, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The controls hold the new fonts now; the old ones go.
    formFont_ = std::move(formFont);
    labelFont_ = std::move(labelFont);
    titleFont_ = std::move(titleFont);

    const SIZE frame = frameSize();
    // The frame follows the new DPI; only the size changes here.
    SetWindowPos(handle_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(handle_, nullptr, TRUE);
}

SIZE TForm1::frameSize() const
{
    RECT bounds{0, 0, scaled(kClientWidth), scaled(kClientHeight)};
    // AdjustWindowRectExForDpi, where it exists, sizes the frame for dpi_; otherwise the system's
    // frame metrics are used.
    if (const auto call = user32Call<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi"))
        call(&bounds, kFormStyle, FALSE, kFormExStyle, dpi_);
    else
        AdjustWindowRectEx(&bounds, kFormStyle, FALSE, kFormExStyle);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void TForm1::keepClientSize(WINDOWPOS& position) const
{
    // Every resize, maximising included, comes back to the one size; a
    // minimised window keeps the system's.
    if ((position.flags & SWP_NOSIZE) || IsIconic(handle_)) return;
    const SIZE frame = frameSize();
    position.cx = frame.cx;
    position.cy = frame.cy;
}

void TForm1::fixMaximised(MINMAXINFO& limits) const
{
    const SIZE frame = frameSize();
    // Minimum and maximum tracking sizes are equal, so the frame cannot be dragged to another
    // size.
    limits.ptMinTrackSize = limits.ptMaxTrackSize = limits.ptMaxSize = {frame.cx, frame.cy};
    // Maximised, the window stays where it is.
    RECT window;
    GetWindowRect(handle_, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // ptMaxPosition is relative to the monitor's work area, so the offsets below put a maximised
    // window where it already stands.
    if (GetMonitorInfoW(MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST), &monitor))
        limits.ptMaxPosition = {window.left - monitor.rcWork.left, window.top - monitor.rcWork.top};
}

void TForm1::onCommand(int id, int code)
{
    // Enter on the focused button comes from the dialog keys as IDOK.
    const bool enterOnButton1 = id == IDOK && GetFocus() == Button1;
    // A click, or Enter while the button has the focus, converts.
    if ((id == IDC_BUTTON1 && code == BN_CLICKED) || enterOnButton1) {
        Button1Click();
    } else if ((id == IDC_S1 || id == IDC_S2) && code == EN_KILLFOCUS) {
        // Leaving a field hands the session its text to check.
        session_.leave(id == IDC_S1 ? Field::NS : Field::WE);
    }
}

LRESULT TForm1::onNotify(const NMHDR& header)
{
    // Any other notification is left unanswered.
    if (header.code != UDN_DELTAPOS || (header.idFrom != IDC_S1_BUTTONS && header.idFrom != IDC_S2_BUTTONS)) return 0;
    const Field field = header.idFrom == IDC_S1_BUTTONS ? Field::NS : Field::WE;
    const int delta = reinterpret_cast<const NMUPDOWN&>(header).iDelta;
    // While a button is held, the repeat is ours and the control's own is ignored.
    if (!held_ && delta != 0) {
        const int direction = delta > 0 ? 1 : -1;
        stepped(field, direction);
        if (pressing_ == field) startRepeat(field, direction);
    }
    // Nonzero: the control leaves the text alone.
    return TRUE;
}

LRESULT TForm1::onStaticColour(HDC dc, HWND control)
{
    // The read-only log asks for its colours through WM_CTLCOLORSTATIC and is drawn in the scroll
    // bar colour.
    if (control == mm) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    }
    SetTextColor(dc, control == Label1 ? kNavy : GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TForm1::onDrop(HDROP drop)
{
    std::vector<fs::path> files;
    // The index 0xFFFFFFFF returns the number of files dropped.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length returned excludes the terminator, hence + 1; the second call's count then
        // trims the string to the name.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.emplace_back(std::move(name));
    }
    // The drop's handle is released before the session handles the files.
    DragFinish(drop);
    session_.drop(files);
}

void TForm1::takeDecimalSeparator()
{
    // Taken at creation and again at each WM_SETTINGCHANGE, so a change of the user's number
    // format reaches the session.
    session_.takeDecimalSeparator(kld2kml::userDecimalSeparatorText());
}

void TForm1::loadIcons()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto load = [instance](int width, int height) {
        return IconHandle(static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(KLD2KML_ICON), IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
    };
    // Sized from the system metrics; the form keeps both icons for as long as the window uses
    // them.
    bigIcon_ = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    smallIcon_ = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    if (bigIcon_) SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    if (smallIcon_) SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
}

LRESULT TForm1::fieldMessage(Field field, HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE: {
        // Enter comes to the field, which refuses it, rather than to the window.
        LRESULT code = DefSubclassProc(edit, message, wParam, lParam);
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_CHAR: {
        const auto unit = static_cast<wchar_t>(wParam);
        // A high surrogate is held back until its low half arrives, and nothing reaches the edit
        // yet.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            return 0;
        }
        char32_t character = unit;
        const wchar_t high = std::exchange(highSurrogate_, 0);
        if (high && unit >= 0xDC00 && unit <= 0xDFFF)
            character = 0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00);
        // A refused character never reaches the edit.
        if (session_.typed(field, character) != KeyAction::Accept) return 0;
        // An accepted pair reaches the edit as its two halves, the high one first.
        if (character > 0xFFFF) DefSubclassProc(edit, message, high, lParam);
        return DefSubclassProc(edit, message, wParam, lParam);
    }
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            const KeyAction action =
                session_.pressed(field, wParam == VK_UP ? correction_field::Key::Up : correction_field::Key::Down);
            // After a step the whole new text is selected, as after a step from the buttons.
            if (action == KeyAction::StepUp || action == KeyAction::StepDown) SendMessageW(edit, EM_SETSEL, 0, -1);
            // Up and down reach the edit only when the session accepts them as plain keys.
            if (action != KeyAction::Accept) return 0;
        }
        break;
    default:
        break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

LRESULT TForm1::buttonsMessage(Field field, HWND buttons, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The press moves the focus to the field the buttons belong to.
        SetFocus(edit(field));
        // The control reports the first step at once (UDN_DELTAPOS), which
        // starts the repeat.
        pressing_ = field;
        // pressing_ is set only while the control handles the press, so the UDN_DELTAPOS it sends
        // on the spot starts the repeat and later deltas do not.
        const LRESULT result = DefSubclassProc(buttons, message, wParam, lParam);
        pressing_.reset();
        return result;
    }
    case WM_MOUSEMOVE:
        if (held_) {
            RECT bounds;
            GetClientRect(buttons, &bounds);
            const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The pointer counts as over the button only inside the control and in the half
            // matching the held direction: the upper half for up.
            const bool upper = at.y < (bounds.top + bounds.bottom) / 2;
            // Off its button the repeat keeps ticking but does not step until the pointer is back.
            held_->over = PtInRect(&bounds, at) && upper == (held_->direction > 0);
        }
        break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        // Releasing the button or losing the capture ends the repeat.
        stopRepeat();
        break;
    default:
        break;
    }
    return DefSubclassProc(buttons, message, wParam, lParam);
}

LRESULT CALLBACK TForm1::logProcedure(HWND log, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR) noexcept
{
    switch (message) {
    case WM_NCHITTEST:
        // The pointer passes through: the log cannot be focused, selected or scrolled by hand.
        return HTTRANSPARENT;
    case WM_NCDESTROY:
        // The subclass is removed at the control's last message.
        RemoveWindowSubclass(log, logProcedure, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(log, message, wParam, lParam);
}

void TForm1::stepped(Field field, int direction)
{
    session_.step(field, direction);
    // The session has written the new text; selecting it all matches the key steps.
    SendMessageW(edit(field), EM_SETSEL, 0, -1);
}

void TForm1::startRepeat(Field field, int direction)
{
    // The repeat starts over its button, first after kRepeatDelay.
    held_ = Held{field, direction, true};
    SetTimer(handle_, kRepeatTimer, static_cast<UINT>(correction_field::kRepeatDelay.count()), nullptr);
}

void TForm1::repeat()
{
    // A tick after the repeat has ended only kills the timer.
    if (!held_) {
        KillTimer(handle_, kRepeatTimer);
        return;
    }
    if (held_->over) stepped(held_->field, held_->direction);
    // Every later tick comes after kRepeatInterval instead of the first delay.
    SetTimer(handle_, kRepeatTimer, static_cast<UINT>(correction_field::kRepeatInterval.count()), nullptr);
}

void TForm1::stopRepeat()
{
    if (!held_) return;
    held_.reset();
    // After WM_NCDESTROY there is no window whose timer could be killed.
    if (handle_) KillTimer(handle_, kRepeatTimer);
}

HWND TForm1::edit(Field field) const
{
    return field == Field::NS ? s1 : s2;
}

const std::string& TForm1::fieldText(Field field)
{
    // One buffer per field, refilled on each call; the reference stays valid until the next call
    // for the same field.
    std::string& text = fieldTexts_[static_cast<std::size_t>(field)];
    text = utf8(windowText(edit(field)));
    return text;
}

void TForm1::setFieldText(Field field, std::string_view text)
{
    SetWindowTextW(edit(field), wide(text).c_str());
}

void TForm1::clearLog()
{
    SetWindowTextW(mm, L"");
    logLines_ = 0;
}

void TForm1::appendLog(std::string_view line)
{
    // Lines are separated by CR LF, and the first line after clearLog gets none.
    const std::wstring added = (logLines_ ? L"\r\n" : L"") + wide(line);
    const int end = GetWindowTextLengthW(mm);
    // The caret moves to the end, so the replaced empty selection appends the line.
    SendMessageW(mm, EM_SETSEL, end, end);
    SendMessageW(mm, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    // The view follows the newest line.
    SendMessageW(mm, EM_SCROLLCARET, 0, 0);
    // Counts the lines since clearLog, which only decides whether a separator comes first.
    ++logLines_;
}

void TForm1::beep()
{
    // Plays the default system sound.
    system_.messageBeep(MB_OK);
}
