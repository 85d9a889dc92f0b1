#pragma once
// The shared design layout in Qt's geometry types.
#include <QRect>

#include "frontend/layout/Layout.h"

namespace frontend::qt {

namespace layout = ::frontend::layout;

constexpr QRect qrect(layout::Rect r) { return {r.x, r.y, r.w, r.h}; }
constexpr QSize qsize(layout::Size s) { return {s.w, s.h}; }

}  // namespace frontend::qt
