// Draws the program's icon: the scalable SVG and the PNG sizes of the hicolor theme, all from the
// one drawing below so that they never drift apart. A dark tile, the white trace of a heartbeat and
// the green lamp of a linked device.
// Usage: korvel_icon_maker OUTPUT_DIR SIZE...   (writes korvel.svg and korvel-SIZE.png)
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr double kCanvas = 256;
constexpr QRectF kTile{16, 16, 224, 224};
constexpr double kTileRadius = 40;
constexpr double kTraceWidth = 16;
constexpr QPointF kTrace[] = {{40, 140}, {92, 140}, {112, 84}, {140, 188}, {162, 116}, {176, 140}, {216, 140}};
constexpr QPointF kLamp{196, 72};
constexpr double kLampRadius = 16;
const QColor kTileColor{0x1f, 0x4e, 0x79};
const QColor kTraceColor{0xff, 0xff, 0xff};
const QColor kLampColor{0x3c, 0xc3, 0x5a};

QString svg() {
  QString points;
  for (const QPointF& p : kTrace) points += QStringLiteral("%1,%2 ").arg(p.x()).arg(p.y());
  return QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
             "  <rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\" rx=\"%6\" fill=\"%7\"/>\n"
             "  <polyline points=\"%8\" fill=\"none\" stroke=\"%9\" stroke-width=\"%10\" "
             "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
             "  <circle cx=\"%11\" cy=\"%12\" r=\"%13\" fill=\"%14\"/>\n"
             "</svg>\n")
      .arg(kCanvas)
      .arg(kTile.x())
      .arg(kTile.y())
      .arg(kTile.width())
      .arg(kTile.height())
      .arg(kTileRadius)
      .arg(kTileColor.name())
      .arg(points.trimmed())
      .arg(kTraceColor.name())
      .arg(kTraceWidth)
      .arg(kLamp.x())
      .arg(kLamp.y())
      .arg(kLampRadius)
      .arg(kLampColor.name());
}

QImage png(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kCanvas, size / kCanvas);
  p.setPen(Qt::NoPen);
  p.setBrush(kTileColor);
  p.drawRoundedRect(kTile, kTileRadius, kTileRadius);
  QPen trace(kTraceColor, kTraceWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(trace);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(kTrace, static_cast<int>(std::size(kTrace)));
  p.setPen(Qt::NoPen);
  p.setBrush(kLampColor);
  p.drawEllipse(kLamp, kLampRadius, kLampRadius);
  p.end();
  return image;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR SIZE...\n", argv[0]);
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QFile file(dir + "/korvel.svg");
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg().toUtf8()) < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const QString name = dir + QStringLiteral("/korvel-%1.png").arg(size);
    if (size <= 0 || !png(size).save(name, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
      return 1;
    }
  }
  return 0;
}
