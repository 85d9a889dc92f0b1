#include "frontend/pictures/PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QtEndian>
#include <functional>
#include <vector>

#include "frontend/layout/Layout.h"
#include "frontend/pictures/PictureIds.h"
#include "frontend/qt/Design.h"
#include "frontend/qt/Layout.h"
#include "frontend/qt/Pictures.h"

namespace frontend::pictures {
namespace {

void put16(QByteArray& b, int v) {
  const quint16 le = qToLittleEndian(static_cast<quint16>(v));
  b.append(reinterpret_cast<const char*>(&le), 2);
}
void put32(QByteArray& b, qint64 v) {
  const quint32 le = qToLittleEndian(static_cast<quint32>(v));
  b.append(reinterpret_cast<const char*>(&le), 4);
}

// BITMAPINFOHEADER; an icon's height counts the colour rows and the mask rows.
void infoHeader(QByteArray& b, int width, int height, int bits, qint64 imageBytes) {
  put32(b, 40);
  put32(b, width);
  put32(b, height);
  put16(b, 1);
  put16(b, bits);
  put32(b, 0);  // BI_RGB
  put32(b, imageBytes);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
}

// One icon image: the colour rows bottom-up in BGRA, then the mask, one bit per pixel, set where
// the picture is fully transparent, each row padded to 4 bytes.
QByteArray iconImage(const QImage& source) {
  const QImage img = source.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width(), h = img.height();
  const int maskStride = ((w + 31) / 32) * 4;
  QByteArray b;
  infoHeader(b, w, 2 * h, 32, qint64(w) * h * 4 + qint64(maskStride) * h);
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb p = line[x];
      const char bgra[4] = {char(qBlue(p)), char(qGreen(p)), char(qRed(p)), char(qAlpha(p))};
      b.append(bgra, 4);
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    QByteArray row(maskStride, '\0');
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x)
      if (qAlpha(line[x]) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    b.append(row);
  }
  return b;
}

bool writeFile(const QString& path, const QByteArray& data, QString* error) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size() && f.flush()) return true;
  *error = QString("cannot write %1: %2").arg(path, f.errorString());
  return false;
}

// A path for the resource script: forward slashes, quotes and backslashes escaped.
QString rcPath(const QString& path) {
  QString p = QDir::fromNativeSeparators(path);
  p.replace('\\', "\\\\").replace('"', "\\\"");
  return '"' + p + '"';
}

}  // namespace

QByteArray icoFile(const QIcon& icon) {
  std::vector<QByteArray> images;
  std::vector<int> sizes;
  for (int size : kIconSizes) {
    const QPixmap pm = icon.pixmap(QSize(size, size));
    if (pm.isNull()) continue;
    images.push_back(iconImage(pm.toImage().scaled(size, size)));
    sizes.push_back(size);
  }
  QByteArray b;
  put16(b, 0);
  put16(b, 1);  // an icon
  put16(b, static_cast<int>(images.size()));
  qint64 offset = 6 + 16 * static_cast<qint64>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const char wh[4] = {char(sizes[i] >= 256 ? 0 : sizes[i]), char(sizes[i] >= 256 ? 0 : sizes[i]), 0, 0};
    b.append(wh, 4);
    put16(b, 1);   // planes
    put16(b, 32);  // bits per pixel
    put32(b, images[i].size());
    put32(b, offset);
    offset += images[i].size();
  }
  for (const QByteArray& image : images) b.append(image);
  return b;
}

QByteArray bmpFile(const QImage& source) {
  const QImage img = source.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();
  const int stride = ((w * 3 + 3) / 4) * 4;
  QByteArray b;
  b.append("BM", 2);
  put32(b, 14 + 40 + qint64(stride) * h);
  put32(b, 0);
  put32(b, 14 + 40);
  infoHeader(b, w, h, 24, qint64(stride) * h);
  for (int y = h - 1; y >= 0; --y) {
    QByteArray row(stride, '\0');
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      row[3 * x] = char(qBlue(line[x]));
      row[3 * x + 1] = char(qGreen(line[x]));
      row[3 * x + 2] = char(qRed(line[x]));
    }
    b.append(row);
  }
  return b;
}

bool writeAll(const QString& dir, QString* error) {
  namespace q = ::frontend::qt;
  namespace lay = ::frontend::layout;
  QString rc = "// The window's pictures, written by korvel-pictures.\n";
  auto icon = [&](int id, const QString& name, const QIcon& ic) {
    const QString path = QDir(dir).filePath(name + ".ico");
    rc += QString("%1 ICON %2\n").arg(id).arg(rcPath(path));
    return writeFile(path, icoFile(ic), error);
  };
  if (!icon(kProgramIconId, "program", q::pictures::programIcon())) return false;
  if (!icon(kRedEmblemId, "emblem-red", q::pictures::emblem(0))) return false;
  if (!icon(kGreenEmblemId, "emblem-green", q::pictures::emblem(1))) return false;
  for (int g = 0; g < kGlyphCount; ++g)
    if (!icon(glyphId(Glyph(g)), QString("glyph-%1").arg(g), q::pictures::glyph(Glyph(g)))) return false;

  using Draw = std::function<QPixmap(double scale)>;
  auto scaled = [](lay::Size s, double scale) {
    return QSize(qRound(s.w * scale), qRound(s.h * scale));
  };
  const std::pair<const char*, Draw> pictures[kPictureCount] = {
      {"logo", [](double s) { return q::pictures::logo(q::Design(s), q::qsize(lay::kImage9.size())); }},
      {"header", [](double s) { return q::pictures::header(q::Design(s), q::qsize(lay::kImage1.size())); }},
      {"map", [](double s) { return q::pictures::streetMap(q::Design(s), q::qsize(lay::kImage2.size())); }},
      // As the Qt bar draws it: at the size on screen, in screen pixels.
      {"board", [&scaled](double s) { return q::pictures::board(q::Design(1.0), scaled(lay::kOutlookBoard, s)); }},
  };
  for (int p = 0; p < kPictureCount; ++p)
    for (int i = 0; i < kScaleCount; ++i) {
      const double scale = kScales[i] / 100.0;
      const QString path = QDir(dir).filePath(QString("%1-%2.bmp").arg(pictures[p].first).arg(kScales[i]));
      rc += QString("%1 BITMAP %2\n").arg(bitmapId(Picture(p), i)).arg(rcPath(path));
      if (!writeFile(path, bmpFile(pictures[p].second(scale).toImage()), error)) return false;
    }
  return writeFile(QDir(dir).filePath("pictures.rc"), rc.toUtf8(), error);
}

}  // namespace frontend::pictures
