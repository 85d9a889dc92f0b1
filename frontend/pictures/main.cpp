// korvel-pictures: writes the window's pictures, as the Qt window draws them, in the files that a
// Windows resource script embeds: bitmaps of the window's pictures at each scale the program
// picks from, icons of the tray emblems, the program and the button glyphs, and the script
// itself. Runs on the build machine; the Windows program then shows the same pictures.
//   korvel-pictures OUTPUT_DIR
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "frontend/pictures/PictureFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvel-pictures OUTPUT_DIR\n");
    return 2;
  }
  // Drawing needs fonts and a paint device, never a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "korvel-pictures: cannot create %s\n", argv[1]);
    return 1;
  }
  QString error;
  if (!frontend::pictures::writeAll(out, &error)) {
    std::fprintf(stderr, "korvel-pictures: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
