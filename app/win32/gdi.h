#pragma once

// Owners of the GDI objects the window draws with.
#include <windows.h>

#include "app/view/colour.h"

namespace zv::app {

// A font, brush, pen or bitmap; deleted when it goes.
template <typename Handle>
class GdiObject {
  public:
    explicit GdiObject(Handle handle = nullptr) : handle_(handle) {}
    ~GdiObject() { Reset(); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Handle Get() const { return handle_; }
    void Reset(Handle handle = nullptr) {
        if (handle_ != nullptr)
            ::DeleteObject(handle_);
        handle_ = handle;
    }

  private:
    Handle handle_;
};

// A device context's object chosen for a while, the one before it chosen again after.
class Selected {
  public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), before_(::SelectObject(dc, object)) {}
    ~Selected() { ::SelectObject(dc_, before_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

  private:
    HDC dc_;
    HGDIOBJ before_;
};

inline COLORREF ColourRef(Rgb rgb) {
    return RGB(rgb.r, rgb.g, rgb.b);
}

}  // namespace zv::app
