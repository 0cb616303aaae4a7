#pragma once

// The Win32 window, TForm1: its control ids, its controls and its handlers.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "form_handlers.h"
#include "form_seams.h"
#include "handles.h"
#include "session.h"
#include "system_calls.h"

// The control ids of the window, one per control.
enum ControlId : int {
    IDC_PANEL1 = 100,
    IDC_LABEL1,
    IDC_LABEL2,
    IDC_LABEL3,
    IDC_S1,
    IDC_S1_BUTTONS,  // the up-down control of s1
    IDC_S2,
    IDC_S2_BUTTONS,  // the up-down control of s2
    IDC_BUTTON1,
    IDC_MM,
};

// The commands of the datum menu's items, in the session's order, both in
// the context menu and in the system menu, whose commands keep their four
// low bits for the system.
inline constexpr UINT kDatumCommandFirst = 0x0100;
inline constexpr UINT kDatumCommandStep = 0x0010;

// The program's window: the two correction fields, the open button and the
// log, drawn with the Win32 controls. What the window does is the session's
// (kld2kml::form::Session); the window hands it its messages and shows what
// it is told.
class TForm1 final : private kld2kml::form::View, private kld2kml::form::FormHandlers {
public:
    // What the window is given: the dialogs and message boxes, where the
    // saved corrections live, and the program whose name captions the boxes.
    struct Seams {
        SystemCalls& system;
        std::filesystem::path settingsFile;
        std::filesystem::path executable;
    };

    // The client area and the screen position, in pixels at 96 dots per inch.
    static constexpr int kClientWidth = 287;
    static constexpr int kClientHeight = 163;
    static constexpr int kLeft = 371;
    static constexpr int kTop = 259;

    // Creates the window and its controls and loads the settings (FormCreate);
    // the window is not shown yet.
    explicit TForm1(Seams seams);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;
    ~TForm1() override;

    // Shows the window with the focus on the open button.
    void Show(int how);
    // Files given on the command line: converted in turn, as the session's
    // convertGiven does, once the window's message loop takes the message
    // this posts, so that the runs' dialogs open over the shown window.
    void convertWhenShown(std::vector<std::filesystem::path> files);
    HWND handle() const { return handle_; }
    // The dots per inch the window is laid out for.
    UINT dpi() const { return dpi_; }
    // Keyboard navigation (Tab between the fields and the button): true when
    // `message` was handled and must not be dispatched.
    bool takesMessage(MSG& message);

private:
    // The event handlers, each handing its event to the session.
    using kld2kml::form::FormHandlers::Button1Click;
    using kld2kml::form::FormHandlers::FormClose;
    using kld2kml::form::FormHandlers::FormCreate;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    // A field's edit or up-down control, subclassed: its messages go to
    // `Message` with the field it belongs to, until it is destroyed.
    using FieldControlMessage = LRESULT (TForm1::*)(kld2kml::form::Field, HWND, UINT, WPARAM, LPARAM);
    template <FieldControlMessage Message>
    static LRESULT CALLBACK fieldControlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                                  UINT_PTR field, DWORD_PTR form) noexcept;
    static LRESULT CALLBACK logProcedure(HWND log, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR) noexcept;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT fieldMessage(kld2kml::form::Field field, HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT buttonsMessage(kld2kml::form::Field field, HWND buttons, UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    // Fonts, places and sizes for `dpi`, scaled from 96 dots per inch.
    void applyDpi(UINT dpi);
    int scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }
    SIZE frameSize() const;
    void keepClientSize(WINDOWPOS& position) const;
    void fixMaximised(MINMAXINFO& limits) const;
    void onCommand(int id, int code);
    // The datum menu as the window's context menu at `at` (screen pixels; -1, -1
    // from the keyboard, under the window's top left corner), and in its system menu.
    void showDatumMenu(POINT at);
    void addDatumItemsToSystemMenu();
    void checkDatumItemsOfSystemMenu();
    // The datum menu's item of a command; nullopt for any other command.
    static std::optional<std::size_t> datumItemOf(UINT command);
    LRESULT onNotify(const NMHDR& header);
    LRESULT onStaticColour(HDC dc, HWND control);
    void onDrop(HDROP drop);
    void convertGiven();
    void takeDecimalSeparator();
    void loadIcons();

    // The up and down buttons: a step at once, then repeated while held.
    void stepped(kld2kml::form::Field field, int direction);
    void startRepeat(kld2kml::form::Field field, int direction);
    void repeat();
    void stopRepeat();

    HWND edit(kld2kml::form::Field field) const;

    // kld2kml::form::View
    const std::string& fieldText(kld2kml::form::Field field) override;
    void setFieldText(kld2kml::form::Field field, std::string_view text) override;
    void clearLog() override;
    void appendLog(std::string_view line) override;
    void beep() override;

    SystemCalls& system_;
    HWND handle_ = nullptr;
    TFormSeams seams_;
    kld2kml::form::Session session_;

    HWND Panel1 = nullptr;
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND Label3 = nullptr;
    HWND s1 = nullptr;
    HWND s1Buttons = nullptr;
    HWND s2 = nullptr;
    HWND s2Buttons = nullptr;
    HWND Button1 = nullptr;
    HWND mm = nullptr;

    UINT dpi_ = 96;
    FontHandle formFont_;   // the window's font: every control but the labels
    FontHandle labelFont_;  // Label2, Label3
    FontHandle titleFont_;  // Label1
    IconHandle bigIcon_;
    IconHandle smallIcon_;

    // A held up or down button: its field and direction, whether the pointer
    // is over it, and whether its first step was taken.
    struct Held {
        kld2kml::form::Field field;
        int direction;
        bool over;
    };
    std::optional<Held> held_;
    std::optional<kld2kml::form::Field> pressing_;   // a button went down, its first step to come
    std::vector<std::filesystem::path> givenFiles_;  // to be converted once the window is shown
    HWND focusBeforeDeactivation_ = nullptr;
    wchar_t highSurrogate_ = 0;
    std::size_t logLines_ = 0;

    // The field texts as last read, in UTF-8.
    std::string fieldTexts_[2];
};
