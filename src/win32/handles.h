#pragma once

// Owners of the Win32 handles the window creates, each released once.

#include <memory>
#include <type_traits>

#include <windows.h>

// Owners of the handles the window creates, each released once by the call
// that belongs to it.

struct GdiObjectRelease {
    void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
struct IconRelease {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
struct ScreenDcRelease {
    void operator()(HDC dc) const noexcept { ReleaseDC(nullptr, dc); }
};

struct MenuRelease {
    void operator()(HMENU menu) const noexcept { DestroyMenu(menu); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectRelease>;
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuRelease>;
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconRelease>;
using ScreenDc = std::unique_ptr<std::remove_pointer_t<HDC>, ScreenDcRelease>;

// A device context of the screen, with `font` selected while it lives.
class MeasuringDc {
public:
    explicit MeasuringDc(HFONT font) : dc_(GetDC(nullptr)), previous_(dc_ ? SelectObject(dc_.get(), font) : nullptr) {}
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;
    ~MeasuringDc()
    {
        if (dc_ && previous_) SelectObject(dc_.get(), previous_);
    }
    HDC get() const { return dc_.get(); }

private:
    ScreenDc dc_;
    HGDIOBJ previous_;
};

// BeginPaint … EndPaint.
class Painting {
public:
    explicit Painting(HWND window) : window_(window) { BeginPaint(window_, &paint_); }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
    ~Painting() { EndPaint(window_, &paint_); }
    HDC dc() const { return paint_.hdc; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
};
