#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Reader images: kFingerImageWidth x kFingerImageHeight grey values, one byte each, rows from the
// top. BinToBitmap (declared in FingerprintReader.h) writes them as BMP files.

// The image as an 8-bit greyscale QImage; a null image when the buffer has the wrong size.
QImage fingerImageToQImage(const QByteArray& image);
// The BMP file bytes of an image (8 bits per pixel, a palette of 256 greys, rows bottom-up);
// empty when the buffer has the wrong size.
QByteArray fingerImageToBmp(const QByteArray& image);

// BinToBitmap's failure results.
enum : qint32
{
    kBitmapWritten = 0,
    kBitmapBadImage = 1,
    kBitmapNotWritten = 2
};
