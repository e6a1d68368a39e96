/*
 * Reads QuickDraw bitmap and pixmap data from a byte buffer and turns it into opaque 32-bit ARGB
 * pixels. ByteReader is a bounds-checked big-endian cursor whose failure sticks, so callers may
 * read a whole record and check ok() once. ReadPixMapHeader and ReadColorTable fill the header and
 * a 256-entry lookup; DecodeUnpackedRows or DecodePictureRows then check the size, allocate
 * through Prepare and convert each row, unpacking PackBits runs first where the picture stores
 * them.
 */
#include "platform/quickdraw/bit_images.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"

namespace qd_internal {

bool ByteReader::Seek(size_t pos) {
  // The end of the buffer is a valid position; once failed, the reader stays failed.
  if (!ok_ || pos > size_) return ok_ = false;
  pos_ = pos;
  return true;
}

bool ByteReader::Skip(size_t n) {
  // Compared against the room left instead of pos_ + n, which could wrap.
  if (!ok_ || n > size_ - pos_) return ok_ = false;
  pos_ += n;
  return true;
}

const uint8_t* ByteReader::Take(size_t n) {
  if (!ok_ || n > size_ - pos_) {
    ok_ = false;
    return nullptr;
  }
  const uint8_t* at = p_ + pos_;
  pos_ += n;
  return at;
}

uint8_t ByteReader::U8() {
  const uint8_t* b = Take(1);
  // A failed read returns 0 and fails the reader, so chained reads need only one check.
  return b ? b[0] : 0;
}

uint16_t ByteReader::U16() {
  const uint8_t* b = Take(2);
  return b ? ReadU16BE(b) : 0;
}

uint32_t ByteReader::U32() {
  const uint8_t* b = Take(4);
  return b ? ReadU32BE(b) : 0;
}

Rect ByteReader::ReadRect() {
  Rect r;
  r.top = I16();
  r.left = I16();
  r.bottom = I16();
  r.right = I16();
  return r;
}

Point ByteReader::ReadPoint() {
  Point p;
  p.v = I16();
  p.h = I16();
  return p;
}

bool ReadPixMapHeader(ByteReader& r, bool withBaseAddr, PixMapHeader* out) {
  if (withBaseAddr) r.Skip(4);
  uint16_t rowBytes = r.U16();
  // The top bit of rowBytes marks a pixmap; the mask keeps the low fourteen bits as the row
  // length.
  out->isPixMap = (rowBytes & 0x8000) != 0;
  out->rowBytes = rowBytes & 0x3FFF;
  out->bounds = r.ReadRect();
  if (out->isPixMap) {
    r.U16();  // pmVersion
    out->packType = r.U16();
    r.U32();  // packSize
    r.U32();  // hRes
    r.U32();  // vRes
    out->pixelType = r.U16();
    out->pixelSize = r.U16();
    out->cmpCount = r.U16();
    out->cmpSize = r.U16();
    r.U32();  // planeBytes
    out->pmTable = r.U32();
    r.U32();  // pmReserved
  } else {
    out->pixelSize = 1;
    out->cmpCount = 1;
    out->cmpSize = 1;
  }
  return r.ok();
}

bool ValidPixMapHeader(const PixMapHeader& h) {
  int w = h.Width(), ht = h.Height();
  if (w <= 0 || ht <= 0 || w > kMaxImageSide || ht > kMaxImageSide) return false;
  // Multiplied as long so two large sides cannot overflow int before the pixel limit is checked.
  if (long(w) * ht > kMaxImagePixels) return false;
  switch (h.pixelSize) {
    case 1: case 2: case 4: case 8: case 16: case 32: break;
    default: return false;
  }
  return true;
}

bool ReadColorTable(ByteReader& r, std::vector<uint32_t>* lookup) {
  // Entries the table does not name stay opaque black.
  lookup->assign(256, 0xFF000000u);
  r.U32();  // ctSeed
  uint16_t flags = r.U16();
  int16_t ctSize = r.I16();
  // ctSize is the entry count less one, so -1 is an empty table and 255 the most the lookup holds.
  if (!r.ok() || ctSize < -1 || ctSize > 255) return false;
  for (int i = 0; i <= ctSize; ++i) {
    uint16_t value = r.U16();
    uint16_t red = r.U16(), green = r.U16(), blue = r.U16();
    if (!r.ok()) return false;
    // With the flag bit set, entries are placed by position, otherwise by their value masked to
    // 0..255; each 16-bit component keeps its high byte, so 0xFFFF becomes 0xFF.
    int index = (flags & 0x8000) ? i : (value & 0xFF);
    (*lookup)[size_t(index)] = 0xFF000000u | (uint32_t(red >> 8) << 16) |
                               (uint32_t(green >> 8) << 8) | uint32_t(blue >> 8);
  }
  return true;
}

bool UnpackBits(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen, int unit) {
  size_t in = 0, out = 0;
  while (out < dstLen) {
    if (in >= srcLen) return false;
    int8_t n = int8_t(src[in++]);
    if (n == -128) continue;
    if (n >= 0) {
      // 0..127 copies the next n + 1 units literally; n = 2 with unit 2 copies 6 bytes.
      size_t bytes = size_t(n + 1) * unit;
      if (bytes > srcLen - in || bytes > dstLen - out) return false;
      std::memcpy(dst + out, src + in, bytes);
      in += bytes;
      out += bytes;
    } else {
      // -1..-127 repeats the next unit 1 - n times; n = -3 gives 4 copies.
      size_t count = size_t(1 - n);
      // A run that would overflow dst fails rather than being cut; source bytes left once dst is
      // full are ignored.
      if (size_t(unit) > srcLen - in || count * unit > dstLen - out) return false;
      for (size_t k = 0; k < count; ++k) std::memcpy(dst + out + k * unit, src + in, size_t(unit));
      in += size_t(unit);
      out += count * unit;
    }
  }
  return true;
}

namespace {

// Converts one unpacked row (in the map's own layout) into pixels.
void ConvertRow(const uint8_t* row, const PixMapHeader& h, const std::vector<uint32_t>& lookup,
                bool planar, bool rgb24, uint32_t* dst) {
  int w = h.Width();
  switch (h.pixelSize) {
    case 1: case 2: case 4: case 8: {
      int bits = h.pixelSize, perByte = 8 / bits, mask = (1 << bits) - 1;
      for (int x = 0; x < w; ++x) {
        // Pixels are packed from the high bits down: for 2 bits at x = 5, perByte is 4, the byte
        // is 1 and the shift (4 - 1 - 1) * 2 = 2. A set bitmap bit is black, a clear one white.
        int value = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & mask;
        if (!h.isPixMap)
          dst[x] = value ? 0xFF000000u : 0xFFFFFFFFu;
        else
          dst[x] = lookup[size_t(value)];
      }
      break;
    }
    case 16:
      for (int x = 0; x < w; ++x) {
        uint16_t v = ReadU16BE(row + 2 * x);
        // Five bits per component; repeating the top bits spreads 0..31 over 0..255, so 31 becomes
        // 255 and 16 becomes 132.
        uint32_t r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
        dst[x] = 0xFF000000u | (((r5 << 3) | (r5 >> 2)) << 16) | (((g5 << 3) | (g5 >> 2)) << 8) |
                 ((b5 << 3) | (b5 >> 2));
      }
      break;
    default:  // 32
      for (int x = 0; x < w; ++x) {
        uint32_t r, g, b;
        if (planar) {
          int skip = h.cmpCount >= 4 ? w : 0;  // an alpha plane comes first
          r = row[skip + x];
          g = row[skip + w + x];
          b = row[skip + 2 * w + x];
        } else if (rgb24) {
          r = row[3 * x];
          g = row[3 * x + 1];
          b = row[3 * x + 2];
        } else {
          r = row[4 * x + 1];
          g = row[4 * x + 2];
          b = row[4 * x + 3];
        }
        dst[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
  }
}

// The least bytes a row of pixels needs: 10 pixels at 4 bits give (40 + 7) / 8 = 5.
long MinRowBytes(const PixMapHeader& h) { return (long(h.Width()) * h.pixelSize + 7) / 8; }

// Whether the reader has the least bytes rows of the image could be stored in: one too short
// for them is refused before its image (up to 32 MB) is made.
bool HoldsRows(const ByteReader& r, int rows, size_t leastRow) { return r.left() / std::max<size_t>(1, leastRow) >= size_t(rows); }

bool Prepare(const PixMapHeader& h, DecodedImage* out) {
  if (!ValidPixMapHeader(h)) return false;
  out->width = h.Width();
  out->height = h.Height();
  out->oneBit = !h.isPixMap;
  out->pixels.assign(size_t(out->width) * out->height, 0xFFFFFFFFu);
  return true;
}

}  // namespace

bool DecodeUnpackedRows(ByteReader& r, const PixMapHeader& h, const std::vector<uint32_t>& lookup,
                        DecodedImage* out) {
  // rowBytes may exceed the least; Take skips the extra bytes of each row.
  if (!ValidPixMapHeader(h) || h.rowBytes < MinRowBytes(h) || !HoldsRows(r, h.Height(), size_t(h.rowBytes))) return false;
  if (!Prepare(h, out)) return false;
  for (int y = 0; y < out->height; ++y) {
    const uint8_t* row = r.Take(size_t(h.rowBytes));
    if (!row) return false;
    ConvertRow(row, h, lookup, false, false, &out->pixels[size_t(y) * out->width]);
  }
  return true;
}

bool DecodePictureRows(ByteReader& r, const PixMapHeader& h, const std::vector<uint32_t>& lookup,
                       DecodedImage* out) {
  if (!ValidPixMapHeader(h)) return false;
  int w = h.Width();
  int packType = h.packType;
  // Pack type 0 is read as 4 (planar rows) for 32 bits and as 3 (two-byte units) for 16.
  if (h.pixelSize == 32 && packType == 0) packType = 4;
  if (h.pixelSize == 16 && packType == 0) packType = 3;
  bool planar = h.pixelSize == 32 && packType == 4;
  bool rgb24 = h.pixelSize == 32 && packType == 2;
  // Rows under 8 bytes and pack types 1 and 2 are stored unpacked.
  bool packed = h.rowBytes >= 8 && packType != 1 && packType != 2;
  // The unpacked length of a row in its stored layout.
  size_t rowLen = size_t(h.rowBytes);
  if (planar) rowLen = size_t(w) * (h.cmpCount >= 4 ? 4 : 3);
  if (rgb24) rowLen = size_t(w) * 3;
  if (planar && h.cmpCount < 3) return false;
  if (!planar && !rgb24 && h.rowBytes < MinRowBytes(h)) return false;
  int unit = (h.pixelSize == 16 && packType == 3) ? 2 : 1;
  // A packed row is its byte count, then runs of at most 128 units, each a count byte and at
  // least one unit.
  size_t countBytes = h.rowBytes > 250 ? 2 : 1;
  // The least packed size: the count, then one run per 128 units at 1 + unit bytes each. For
  // rowLen 300, unit 1 and two count bytes: 2 + 3 * 2 = 8.
  size_t leastRow = packed ? countBytes + (rowLen + 128 * unit - 1) / (128 * unit) * (1 + unit) : rowLen;
  if (!HoldsRows(r, h.Height(), leastRow) || !Prepare(h, out)) return false;
  std::vector<uint8_t> row(rowLen + 4);
  for (int y = 0; y < out->height; ++y) {
    if (packed) {
      size_t count = countBytes == 2 ? r.U16() : r.U8();
      const uint8_t* src = r.Take(count);
      if (!src) return false;
      if (!UnpackBits(src, count, row.data(), rowLen, unit)) return false;
    } else {
      const uint8_t* src = r.Take(rowLen);
      if (!src) return false;
      std::memcpy(row.data(), src, rowLen);
    }
    ConvertRow(row.data(), h, lookup, planar, rgb24, &out->pixels[size_t(y) * w]);
  }
  return true;
}

}  // namespace qd_internal
