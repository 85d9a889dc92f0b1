#include "frontend/qt/Pictures.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <cmath>
#include <functional>

#include "app/Vendor.h"
#include "frontend/pictures/PictureIds.h"
#include "frontend/qt/Layout.h"

namespace frontend::qt::pictures {
namespace {

using ::frontend::pictures::kIconSizes;

const Design kUnit(1.0);  // fonts in design pixels; the painter's transform scales them

// A transparent pixmap of `size` design pixels for this screen, painted in design coordinates.
QPixmap canvas(const Design& design, QSize size, const std::function<void(QPainter&)>& draw) {
  const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap pm(QSize(static_cast<int>(std::ceil(size.width() * design.scale() * dpr)),
                   static_cast<int>(std::ceil(size.height() * design.scale() * dpr))));
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(design.scale(), design.scale());
  draw(p);
  return pm;
}

QPixmap square(int size, const std::function<void(QPainter&)>& draw) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);  // every icon is drawn on a 32 x 32 grid
  draw(p);
  return pm;
}

QIcon iconOf(const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (int size : kIconSizes) icon.addPixmap(square(size, draw));
  return icon;
}

// Writes `text` into `box` in the largest font from `pixels` down that fits; an address too wide
// for one line is broken after its '@'.
void fitText(QPainter& p, const QRectF& box, const QString& text, int pixels, bool bold) {
  QStringList tries{text};
  const int at = text.indexOf('@');
  if (at > 0) tries << text.left(at + 1) + '\n' + text.mid(at + 1);
  for (const QString& t : tries)
    for (int size = pixels; size >= 9; --size) {
      p.setFont(kUnit.font(size, bold));
      const QRectF need = p.boundingRect(box, Qt::AlignCenter, t);
      if (need.width() <= box.width() && need.height() <= box.height()) {
        p.drawText(box, Qt::AlignCenter, t);
        return;
      }
    }
  p.drawText(box, Qt::AlignCenter, tries.last());
}

// The pulse line inside the emblem, on the 32 x 32 grid.
void pulse(QPainter& p, const QColor& color, qreal width) {
  QPainterPath path;
  path.moveTo(5, 17);
  path.lineTo(11, 17);
  path.lineTo(14, 9);
  path.lineTo(18, 24);
  path.lineTo(21, 15);
  path.lineTo(27, 15);
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void drawEmblem(QPainter& p, const QColor& fill) {
  QRadialGradient g(QPointF(12, 10), 20);
  g.setColorAt(0, fill.lighter(150));
  g.setColorAt(1, fill.darker(120));
  p.setPen(QPen(fill.darker(180), 1.5));
  p.setBrush(g);
  p.drawEllipse(QRectF(2, 2, 28, 28));
  pulse(p, Qt::white, 3);
}

void drawProgramIcon(QPainter& p) {
  QLinearGradient g(0, 0, 0, 32);
  g.setColorAt(0, QColor(52, 104, 178));
  g.setColorAt(1, QColor(22, 52, 104));
  p.setPen(QPen(QColor(14, 34, 70), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
  p.setFont(kUnit.font(15, true));
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 1, 32, 16), Qt::AlignCenter, "K");
  p.save();
  p.translate(0, 7);
  pulse(p, QColor(120, 230, 140), 2);
  p.restore();
}

void drawLogoMark(QPainter& p, const QRectF& box) {
  p.save();
  p.translate(box.topLeft());
  p.scale(box.width() / 32.0, box.height() / 32.0);
  drawProgramIcon(p);
  p.restore();
}

// A hot spot of the header, in the header picture's coordinates.
QRect spot(layout::Rect r) { return qrect(layout::inHeader(r)); }

}  // namespace

QPixmap logo(const Design& design, QSize size) {
  return canvas(design, size, [size](QPainter& p) {
    const QRectF all(QPointF(0, 0), QSizeF(size));
    QLinearGradient g(all.topLeft(), all.bottomLeft());
    g.setColorAt(0, QColor(246, 248, 252));
    g.setColorAt(1, QColor(214, 224, 240));
    p.fillRect(all, g);
    // Mark and name, centred as one block.
    const qreal mark = 56;
    p.setFont(kUnit.font(30, true));
    const qreal nameWidth = p.fontMetrics().horizontalAdvance("KORVEL");
    const qreal left = (all.width() - mark - 10 - nameWidth) / 2;
    drawLogoMark(p, QRectF(left, (all.height() - mark) / 2 - 6, mark, mark));
    p.setPen(QColor(22, 52, 104));
    p.drawText(QRectF(left + mark + 10, 14, nameWidth + 4, 44), Qt::AlignLeft | Qt::AlignVCenter, "KORVEL");
    p.setFont(kUnit.font(11));
    p.setPen(QColor(60, 70, 90));
    p.drawText(QRectF(left + mark + 10, 54, all.width() - left - mark - 10, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("сторожевой таймер USB"));
  });
}

QPixmap header(const Design& design, QSize size) {
  using namespace layout;
  return canvas(design, size, [size](QPainter& p) {
    const QRectF all(QPointF(0, 0), QSizeF(size));
    QLinearGradient g(all.topLeft(), all.topRight());
    g.setColorAt(0, QColor(22, 52, 104));
    g.setColorAt(1, QColor(52, 104, 178));
    p.fillRect(all, g);
    // A light band behind the contact details.
    p.fillRect(QRectF(0, 108, all.width(), all.height() - 108), QColor(255, 255, 255, 36));
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(QPointF(8, 108), QPointF(all.width() - 8, 108));

    // Logo part (Image3).
    const QRectF logoPart = spot(kImage3);
    drawLogoMark(p, QRectF(logoPart.x() + 14, logoPart.y() + 18, 64, 64));
    p.setPen(Qt::white);
    p.setFont(kUnit.font(30, true));
    p.drawText(QRectF(logoPart.x() + 90, 16, 200, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(app::vendor::kVendorName).section(' ', 0, 0));
    p.setFont(kUnit.font(14));
    p.drawText(QRectF(logoPart.x() + 92, 58, 200, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(app::vendor::kVendorName).section(' ', 1));

    // Street address (Image8).
    p.setPen(Qt::white);
    fitText(p, QRectF(spot(kImage8)).intersected(all), QString::fromUtf8(app::vendor::kStreetAddress), 14, true);

    // The band's title, and a caption above each contact hot spot.
    p.setPen(QColor(200, 218, 245));
    p.setFont(kUnit.font(12, true));
    p.drawText(QRectF(16, 116, 210, 52), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("Поддержка и обновления:\nпишите и звоните"));
    p.setFont(kUnit.font(10));
    const std::pair<QRect, const char*> captions[] = {
        {spot(kImage4), "E-mail"}, {spot(kImage5), "Мессенджер"}, {spot(kImage7), "Логин"}};
    for (const auto& [spot, caption] : captions)
      p.drawText(QRectF(spot.x(), 109, spot.width(), 12), Qt::AlignCenter, QString::fromUtf8(caption));
    p.setFont(kUnit.font(11));
    p.drawText(QRectF(spot(kImage8).x(), 46, spot(kImage8).width() - 3, 40), Qt::AlignCenter,
               QString::fromUtf8("Сторожевые таймеры USB для ПК,\nсерверов и майнинг-ферм"));
    p.setPen(Qt::white);
    fitText(p, spot(kImage4), QString::fromUtf8(app::vendor::kEmail), 12, true);
    fitText(p, spot(kImage5), QString::fromUtf8(app::vendor::kMessengerNumber1), 12, true);
    fitText(p, spot(kImage6), QString::fromUtf8(app::vendor::kMessengerNumber2), 12, true);
    fitText(p, QRectF(spot(kImage7)).intersected(all), QString::fromUtf8(app::vendor::kMessengerLogin), 12, true);
  });
}

QPixmap streetMap(const Design& design, QSize size) {
  return canvas(design, size, [size](QPainter& p) {
    const QRectF all(QPointF(0, 0), QSizeF(size));
    p.fillRect(all, QColor(240, 236, 226));
    // City blocks.
    p.setPen(Qt::NoPen);
    for (int bx = 0; bx < size.width(); bx += 62)
      for (int by = 0; by < size.height(); by += 54)
        p.fillRect(QRectF(bx + 10, by + 10, 44, 36), ((bx / 62 + by / 54) % 3 == 0) ? QColor(205, 228, 190) : QColor(226, 220, 208));
    // A river and the streets.
    QPainterPath river;
    river.moveTo(0, size.height() * 0.78);
    river.cubicTo(size.width() * 0.3, size.height() * 0.68, size.width() * 0.6, size.height() * 0.95, size.width(),
                  size.height() * 0.82);
    p.setPen(QPen(QColor(150, 190, 230), 14));
    p.setBrush(Qt::NoBrush);
    p.drawPath(river);
    for (int bx = 0; bx < size.width(); bx += 62) {
      p.setPen(QPen(QColor(255, 255, 255), 6));
      p.drawLine(QPointF(bx + 4, 0), QPointF(bx + 4, size.height()));
    }
    for (int by = 0; by < size.height(); by += 54) p.drawLine(QPointF(0, by + 4), QPointF(size.width(), by + 4));
    p.setPen(QPen(QColor(250, 206, 120), 9));
    p.drawLine(QPointF(0, 112), QPointF(size.width(), 112));
    // The vendor's address, in the part of the map that the page area leaves in view.
    const QPointF pin(size.width() * 0.58, 112);
    QPainterPath marker;
    marker.moveTo(pin);
    marker.cubicTo(pin + QPointF(-14, -18), pin + QPointF(-12, -34), pin + QPointF(0, -34));
    marker.cubicTo(pin + QPointF(12, -34), pin + QPointF(14, -18), pin);
    p.setPen(QPen(QColor(120, 10, 10), 1.5));
    p.setBrush(QColor(220, 40, 40));
    p.drawPath(marker);
    p.setBrush(Qt::white);
    p.drawEllipse(pin + QPointF(0, -24), 4, 4);
    p.setFont(kUnit.font(12, true));
    const QRectF label(pin.x() - 80, pin.y() + 8, 160, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(label, 4, 4);
    p.setPen(QColor(40, 40, 40));
    p.drawText(label, Qt::AlignCenter,
               QString::fromUtf8(app::vendor::kVendorName) + "\n" +
                   QString::fromUtf8(app::vendor::kStreetAddress).section(',', 0, 0));
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
  });
}

QPixmap board(const Design& design, QSize size) {
  return canvas(design, size, [size](QPainter& p) {
    const QRectF all(QPointF(0, 0), QSizeF(size));
    QLinearGradient g(all.topLeft(), all.bottomRight());
    g.setColorAt(0, QColor(18, 92, 52));
    g.setColorAt(1, QColor(8, 58, 30));
    p.fillRect(all, g);
    // Traces: a fixed pattern, so every start draws the same board.
    QRandomGenerator rng(1970);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 46; ++i) {
      const qreal y = rng.bounded(size.height());
      const qreal x = rng.bounded(size.width());
      const qreal len = 20 + rng.bounded(90);
      p.setPen(QPen(QColor(190, 170, 70, 120), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath t;
      t.moveTo(x, y);
      t.lineTo(x + len, y);
      t.lineTo(x + len + 12, y + (i % 2 ? 12 : -12));
      p.drawPath(t);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(210, 190, 90, 170));
      p.drawEllipse(QPointF(x, y), 2.5, 2.5);
      p.setBrush(Qt::NoBrush);
    }
    // Chips, the USB connector and the relay.
    auto chip = [&p](QRectF r, const QString& mark) {
      p.setPen(QPen(QColor(170, 170, 170), 1));
      for (qreal x = r.left() + 4; x < r.right() - 2; x += 6) {
        p.drawLine(QPointF(x, r.top() - 4), QPointF(x, r.top()));
        p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + 4));
      }
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(30, 30, 34));
      p.drawRoundedRect(r, 2, 2);
      p.setPen(QColor(200, 200, 200));
      p.setFont(kUnit.font(8));
      p.drawText(r, Qt::AlignCenter, mark);
    };
    const qreal w = size.width(), h = size.height();
    chip(QRectF(w * 0.30, h * 0.30, 70, 40), "KV-MCU");
    chip(QRectF(w * 0.62, h * 0.62, 44, 26), "24C02");
    chip(QRectF(w * 0.12, h * 0.68, 36, 22), "LDO");
    // What must stay readable lies in the margins that the bar's button column leaves free: the
    // connector and the LEDs at the edges, the relay and the print in the strip below the last
    // button (the chips above show dimly through the buttons).
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(QRectF(w - 20, h * 0.18, 20, 30));  // USB socket at the board's edge
    p.setBrush(QColor(40, 70, 150));
    p.drawRect(QRectF(6, h - 24, 34, 20));  // relay
    p.setPen(QColor(235, 235, 235, 190));
    p.setFont(kUnit.font(10, true));
    p.drawText(QRectF(44, h - 22, w - 88, 16), Qt::AlignCenter, "HID KORVEL  rev 3.5");
    // Indicator LEDs, down the left edge.
    const QColor leds[] = {QColor(230, 40, 40), QColor(240, 210, 40), QColor(40, 120, 230), QColor(40, 210, 80)};
    for (int i = 0; i < 4; ++i) {
      p.setPen(Qt::NoPen);
      p.setBrush(leds[i]);
      p.drawEllipse(QPointF(11, h * 0.3 + i * 14), 4, 4);
    }
  });
}

QIcon emblem(int imageIndex) {
  const QColor fill = imageIndex == 1 ? QColor(40, 170, 70) : QColor(210, 40, 40);
  return iconOf([fill](QPainter& p) { drawEmblem(p, fill); });
}

QIcon programIcon() { return iconOf(drawProgramIcon); }

QIcon glyph(Glyph kind) {
  return iconOf([kind](QPainter& p) {
    const QColor ink(36, 66, 120);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(220, 232, 250));
    switch (kind) {
      case Glyph::Statistics:
        p.drawRect(QRectF(5, 18, 5, 10));
        p.drawRect(QRectF(13, 10, 5, 18));
        p.drawRect(QRectF(21, 4, 5, 24));
        break;
      case Glyph::Countdown:
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
        break;
      case Glyph::DeviceSettings:
      case Glyph::ProgramSettings: {
        p.save();
        p.translate(16, 16);
        for (int i = 0; i < 8; ++i) {
          p.rotate(45);
          p.drawRect(QRectF(-2.5, -14, 5, 6));
        }
        p.restore();
        p.drawEllipse(QRectF(7, 7, 18, 18));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 8, 8));
        if (kind == Glyph::ProgramSettings) {
          p.setBrush(QColor(40, 170, 70));
          p.drawEllipse(QRectF(20, 20, 10, 10));
        }
        break;
      }
      case Glyph::DeviceList:
        for (int i = 0; i < 3; ++i) {
          p.drawRect(QRectF(4, 5 + i * 8, 5, 5));
          p.drawLine(QPointF(13, 7.5 + i * 8), QPointF(28, 7.5 + i * 8));
        }
        break;
      case Glyph::Ping:
        p.setBrush(Qt::NoBrush);
        for (int r = 6; r <= 22; r += 8) p.drawArc(QRectF(16 - r, 26 - r, 2 * r, 2 * r), 30 * 16, 120 * 16);
        p.setBrush(ink);
        p.drawEllipse(QPointF(16, 26), 2.5, 2.5);
        break;
      case Glyph::Adapters:
        p.drawRect(QRectF(3, 6, 26, 18));
        p.setBrush(QColor(40, 170, 70));
        p.drawRect(QRectF(7, 10, 10, 10));
        p.drawLine(QPointF(6, 24), QPointF(6, 28));
        p.drawLine(QPointF(26, 24), QPointF(26, 28));
        break;
      case Glyph::Update: {
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 5, 22, 22), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(20, 2);
        head.lineTo(27, 7);
        head.lineTo(19, 11);
        p.setBrush(ink);
        p.drawPath(head);
        break;
      }
      case Glyph::Add:
        p.setPen(QPen(QColor(30, 140, 60), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
        break;
      case Glyph::Delete:
        p.setPen(QPen(QColor(200, 40, 40), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    }
  });
}

}  // namespace frontend::qt::pictures
