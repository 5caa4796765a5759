/*
 * Converts a reader's raw grey buffer into a picture for display or into the bytes of a BMP file.
 * Both conversions first demand the exact buffer size and answer with an empty result otherwise,
 * which lets the file writer tell a bad image from a failed write.
 */
#include "FingerprintImage.h"

#include "FingerprintReader.h"

#include <QSaveFile>

namespace {
// Lowest byte first, as BMP demands, whatever the machine's own order: 19510 (0x4C36) in 4 bytes
// becomes 36 4C 00 00. The array must already reach past at + bytes.
void putLe(QByteArray& b, int at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
} // namespace

QImage fingerImageToQImage(const QByteArray& image)
{
    if (image.size() != kFingerImageBytes)
        return {};
    QImage out(kFingerImageWidth, kFingerImageHeight, QImage::Format_Grayscale8);
    // Copied row by row because QImage lines start on 4-byte boundaries and could be longer than
    // the picture is wide.
    for (int y = 0; y < kFingerImageHeight; ++y)
        std::copy_n(image.constData() + y * kFingerImageWidth, kFingerImageWidth, out.scanLine(y));
    return out;
}

QByteArray fingerImageToBmp(const QByteArray& image)
{
    if (image.size() != kFingerImageBytes)
        return {};
    // BMP rows are padded to a multiple of 4 bytes: 144 stays 144, while a width of 145 would take
    // 148.
    const int rowBytes = (kFingerImageWidth + 3) & ~3;
    const int headerBytes = 14 + 40 + 256 * 4;
    const int pixelBytes = rowBytes * kFingerImageHeight;
    QByteArray b(headerBytes + pixelBytes, '\0');
    b[0] = 'B';
    b[1] = 'M';
    putLe(b, 2, quint32(b.size()), 4);
    putLe(b, 10, headerBytes, 4);
    putLe(b, 14, 40, 4); // BITMAPINFOHEADER
    putLe(b, 18, kFingerImageWidth, 4);
    putLe(b, 22, kFingerImageHeight, 4); // positive: rows bottom-up
    putLe(b, 26, 1, 2);
    putLe(b, 28, 8, 2);
    putLe(b, 30, 0, 4); // uncompressed
    putLe(b, 34, quint32(pixelBytes), 4);
    putLe(b, 38, 3780, 4); // 96 dpi
    putLe(b, 42, 3780, 4);
    putLe(b, 46, 256, 4);
    putLe(b, 50, 256, 4);
    for (int i = 0; i < 256; ++i) {
        const int at = 54 + i * 4;
        // Palette entry i is grey level i, so the pixel bytes can go into the file unchanged.
        b[at] = b[at + 1] = b[at + 2] = char(i);
        b[at + 3] = 0;
    }
    for (int y = 0; y < kFingerImageHeight; ++y) {
        const int fileRow = kFingerImageHeight - 1 - y;
        std::copy_n(image.constData() + y * kFingerImageWidth, kFingerImageWidth,
                    b.data() + headerBytes + fileRow * rowBytes);
    }
    return b;
}

qint32 BinToBitmap(const QByteArray& image, const QString& path)
{
    const QByteArray bmp = fingerImageToBmp(image);
    if (bmp.isEmpty())
        return kBitmapBadImage;
    // Written aside and renamed, so a picture being shown is never half overwritten.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return kBitmapNotWritten;
    // Only commit() replaces the old file; after a short write the temporary file is dropped and
    // the old picture stays.
    if (file.write(bmp) != bmp.size() || !file.commit())
        return kBitmapNotWritten;
    return kBitmapWritten;
}
