#pragma once

// The file format of the drawings' renditions, shared by the build-time renderer
// (tools/render_pictures) and the program, which must read them without any image decoder: the
// first image read through QImageReader loads every image-format plugin installed, among them the
// SVG one with the SVG library, before the first window could show.
//
// A rendition file starts with a tag and the width and the height as 32-bit little-endian numbers.
// "ARGB" then holds the rows of pixels, top to bottom, each a 32-bit little-endian premultiplied
// ARGB value. "IDX8", for a picture of at most 256 colours (the ruled paper), holds the number of
// colours and the colours as 32-bit little-endian ARGB values, not premultiplied, then the rows
// of one-byte colour numbers, each row padded to a multiple of four bytes: a quarter of the
// memory when the picture is drawn. The resource compiler may compress the files besides.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QtEndian>
#include <cstring>

namespace calvex {

inline constexpr char kRenditionArgb[4] = {'A', 'R', 'G', 'B'};
inline constexpr char kRenditionIndexed[4] = {'I', 'D', 'X', '8'};
inline constexpr qsizetype kRenditionHeader = 12;

inline QByteArray EncodeRendition(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int width = image.width();
  const int height = image.height();
  // The colour table, when the picture has few enough colours. An indexed image's colours are not
  // premultiplied; each is premultiplied again when drawn, which gives back every premultiplied
  // pixel exactly.
  QList<QRgb> colours;
  QHash<QRgb, uchar> numbers;
  bool indexed = true;
  for (int y = 0; y < height && indexed; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width && indexed; ++x) {
      const QRgb pixel = row[x];
      if (numbers.contains(pixel)) continue;
      indexed = colours.size() < 256;
      numbers.insert(pixel, uchar(colours.size()));
      colours.append(qUnpremultiply(pixel));
    }
  }
  const qsizetype row_bytes = indexed ? (width + 3) / 4 * 4 : qsizetype(width) * 4;
  const qsizetype table_bytes = indexed ? 4 + colours.size() * 4 : 0;
  QByteArray bytes(kRenditionHeader + table_bytes + row_bytes * height, '\0');
  char* out = bytes.data();
  std::memcpy(out, indexed ? kRenditionIndexed : kRenditionArgb, 4);
  qToLittleEndian<quint32>(quint32(width), out + 4);
  qToLittleEndian<quint32>(quint32(height), out + 8);
  out += kRenditionHeader;
  if (indexed) {
    qToLittleEndian<quint32>(quint32(colours.size()), out);
    qToLittleEndian<quint32>(colours.constData(), colours.size(), out + 4);
    out += table_bytes;
  }
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (indexed) {
      for (int x = 0; x < width; ++x) out[x] = char(numbers.value(row[x]));
    } else {
      qToLittleEndian<quint32>(row, width, out);
    }
    out += row_bytes;
  }
  return bytes;
}

// The picture a rendition file holds; a null image when the bytes are not one. The image uses the
// bytes where they lie when it can, so that a rendition stored uncompressed in the program's
// resources is drawn without being copied.
inline QImage DecodeRendition(QByteArray bytes) {
  if (bytes.size() < kRenditionHeader) return {};
  const bool indexed = std::memcmp(bytes.constData(), kRenditionIndexed, 4) == 0;
  if (!indexed && std::memcmp(bytes.constData(), kRenditionArgb, 4) != 0) return {};
  const quint32 width = qFromLittleEndian<quint32>(bytes.constData() + 4);
  const quint32 height = qFromLittleEndian<quint32>(bytes.constData() + 8);
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return {};
  QList<QRgb> colours;
  qsizetype offset = kRenditionHeader;
  if (indexed) {
    if (bytes.size() < offset + 4) return {};
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + offset);
    if (count == 0 || count > 256 || bytes.size() < offset + 4 + qsizetype(count) * 4) return {};
    colours.resize(count);
    qFromLittleEndian<quint32>(bytes.constData() + offset + 4, count, colours.data());
    offset += 4 + qsizetype(count) * 4;
  }
  const qsizetype row_bytes = indexed ? (qsizetype(width) + 3) / 4 * 4 : qsizetype(width) * 4;
  if (bytes.size() != offset + row_bytes * height) return {};
  const QImage::Format format =
      indexed ? QImage::Format_Indexed8 : QImage::Format_ARGB32_Premultiplied;
  const char* pixels = bytes.constData() + offset;
  QImage image;
  if ((indexed || Q_BYTE_ORDER == Q_LITTLE_ENDIAN) && reinterpret_cast<quintptr>(pixels) % 4 == 0) {
    // The image keeps the byte array, and with it the pixels, for as long as it lives.
    auto* keep = new QByteArray(std::move(bytes));
    image = QImage(
        reinterpret_cast<const uchar*>(pixels), int(width), int(height), row_bytes, format,
        [](void* array) { delete static_cast<QByteArray*>(array); }, keep);
  } else {
    image = QImage(int(width), int(height), format);
    if (image.isNull()) return {};
    for (int y = 0; y < image.height(); ++y, pixels += row_bytes) {
      if (indexed) {
        std::memcpy(image.scanLine(y), pixels, width);
      } else {
        qFromLittleEndian<quint32>(pixels, width, image.scanLine(y));
      }
    }
  }
  if (indexed) {
    image.setColorTable(colours);
    // A colour number beyond the table would be read past it when drawn.
    for (int y = 0; y < image.height(); ++y) {
      const uchar* row = image.constScanLine(y);
      for (quint32 x = 0; x < width; ++x) {
        if (row[x] >= colours.size()) return {};
      }
    }
  }
  return image;
}

}  // namespace calvex
