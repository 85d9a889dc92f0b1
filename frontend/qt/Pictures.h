#pragma once
// The program's pictures, drawn in code: the vendor's logo, the header with the contact details,
// the street map, the board photograph behind the device page of the navigation bar, the tray
// emblems, the program icon and the button glyphs. Sizes are design pixels; Design scales them.
#include <QIcon>
#include <QPixmap>

#include "frontend/pictures/PictureIds.h"
#include "frontend/qt/Design.h"

namespace frontend::qt::pictures {

QPixmap logo(const Design& design, QSize size);       // Image9
QPixmap header(const Design& design, QSize size);     // Image1; contacts drawn under the hot spots
QPixmap streetMap(const Design& design, QSize size);  // Image2
QPixmap board(const Design& design, QSize size);      // navigation page 0's background

// The tray's image list: 0 the red emblem (no device linked), 1 the green one (linked).
QIcon emblem(int imageIndex);
// The program's own icon: the window icon and the tray icon's own picture.
QIcon programIcon();

using Glyph = ::frontend::pictures::Glyph;
QIcon glyph(Glyph kind);

}  // namespace frontend::qt::pictures
