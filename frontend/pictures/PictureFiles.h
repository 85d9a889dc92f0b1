#pragma once
// The Windows resource files of the window's pictures, drawn by the Qt window's own drawing code.
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

namespace frontend::pictures {

// An icon file (.ico) with one 32-bit image and mask per size, as every Windows version reads it.
QByteArray icoFile(const QIcon& icon);
// A 24-bit bitmap file (.bmp) of an opaque picture.
QByteArray bmpFile(const QImage& image);

// Writes every bitmap and icon into `dir`, and "pictures.rc", the resource script that embeds
// them under the numbers of PictureIds.h. False with `error` set when a file cannot be written.
bool writeAll(const QString& dir, QString* error);

}  // namespace frontend::pictures
