// The Windows resources of the window's pictures: read back by Qt's own BMP and ICO readers, each
// file shows the same pixels that the Qt window draws, at the sizes the Windows window asks for,
// and the resource script names every file under the number that the Windows program loads.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "frontend/layout/Layout.h"
#include "frontend/pictures/PictureFiles.h"
#include "frontend/pictures/PictureIds.h"
#include "frontend/qt/Pictures.h"

namespace {

namespace pics = frontend::pictures;

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "test_pictures";
  static char* argv[] = {name, nullptr};
  static auto* a = new QGuiApplication(argc, argv);
  return *a;
}

// Every image an .ico holds, by size.
std::map<int, QImage> readIco(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  std::map<int, QImage> images;
  do {
    const QImage img = reader.read();
    if (img.isNull()) break;
    images[img.width()] = img.convertToFormat(QImage::Format_ARGB32);
  } while (reader.jumpToNextImage());
  return images;
}

TEST(PictureFiles, BitmapReadsBackPixelForPixel) {
  app();
  // Odd widths need row padding; the picture has a different colour in each corner, so a row
  // order or channel order mistake shows.
  for (int width : {1, 2, 3, 5, 281}) {
    SCOPED_TRACE(width);
    QImage img(width, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < width; ++x) img.setPixel(x, y, qRgb(x * 255 / width, y * 60, (x + y) % 256));
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(width - 1, 3, qRgb(0, 0, 255));
    QImage back = QImage::fromData(pics::bmpFile(img), "BMP");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img);
  }
}

TEST(PictureFiles, IconHoldsEverySizeWithItsTransparency) {
  app();
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    const QIcon emblem = frontend::qt::pictures::emblem(index);
    const std::map<int, QImage> images = readIco(pics::icoFile(emblem));
    for (int size : pics::kIconSizes) {
      SCOPED_TRACE(size);
      ASSERT_TRUE(images.count(size));
      const QImage drawn = emblem.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
      EXPECT_EQ(images.at(size), drawn);
      EXPECT_EQ(qAlpha(images.at(size).pixel(0, 0)), 0);  // the emblem is round: corners clear
    }
  }
  // Red and green are different pictures.
  EXPECT_NE(readIco(pics::icoFile(frontend::qt::pictures::emblem(0))).at(16),
            readIco(pics::icoFile(frontend::qt::pictures::emblem(1))).at(16));
}

TEST(PictureFiles, ScriptEmbedsEveryPictureAtEveryScale) {
  app();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString error;
  ASSERT_TRUE(pics::writeAll(dir.path(), &error)) << error.toStdString();
  QFile rc(dir.filePath("pictures.rc"));
  ASSERT_TRUE(rc.open(QIODevice::ReadOnly));
  std::map<int, std::pair<QString, QString>> entries;  // number -> kind, file
  const QRegularExpression line(R"re(^(\d+) (ICON|BITMAP) "([^"]+)"$)re");
  for (const QString& text : QString::fromUtf8(rc.readAll()).split('\n')) {
    const auto m = line.match(text);
    if (m.hasMatch()) entries[m.captured(1).toInt()] = {m.captured(2), m.captured(3)};
  }

  std::vector<int> icons{pics::kProgramIconId, pics::kRedEmblemId, pics::kGreenEmblemId};
  for (int g = 0; g < pics::kGlyphCount; ++g) icons.push_back(pics::glyphId(pics::Glyph(g)));
  for (int id : icons) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(entries.count(id));
    EXPECT_EQ(entries[id].first, "ICON");
    QFile f(entries[id].second);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(readIco(f.readAll()).size(), std::size(pics::kIconSizes));
  }
  // The program icon has the lowest number of all: the shell shows it for the file.
  EXPECT_EQ(entries.begin()->first, pics::kProgramIconId);

  namespace lay = frontend::layout;
  const lay::Size sizes[pics::kPictureCount] = {lay::kImage9.size(), lay::kImage1.size(), lay::kImage2.size(),
                                                lay::kOutlookBoard};
  for (int p = 0; p < pics::kPictureCount; ++p)
    for (int i = 0; i < pics::kScaleCount; ++i) {
      const int id = pics::bitmapId(pics::Picture(p), i);
      SCOPED_TRACE(id);
      ASSERT_TRUE(entries.count(id));
      EXPECT_EQ(entries[id].first, "BITMAP");
      const QImage img(entries[id].second, "BMP");
      ASSERT_FALSE(img.isNull());
      const double scale = pics::kScales[i] / 100.0;
      // Drawn for the size on screen: rounded up to whole pixels at most.
      EXPECT_NEAR(img.width(), sizes[p].w * scale, 1.0);
      EXPECT_NEAR(img.height(), sizes[p].h * scale, 1.0);
    }
}

}  // namespace
