#pragma once

#include "app/view/window_view.h"

namespace zv::app {

// Pixels at the screen's density for `designed` pixels at 96 dpi.
inline int Scaled(int designed, int dpi) {
    return (designed * dpi + kDesignDpi / 2) / kDesignDpi;
}

// The screen's density, as the manifest's dpi awareness lets the program see it.
int ScreenDpi();

}  // namespace zv::app
