/*
 * Parses a pack from a borrowed byte buffer, then judges it in layers that lean on one another.
 * Load fills the header and the record list and must come first, as ReadContent looks only at that
 * list. Check runs Load, compares the records with the layout, and last inflates the compressed
 * ones into a sink that drops the bytes. A fault goes through Fail, so its text and the false
 * result leave together. The free functions at the end show or judge a record's name without a
 * reader.
 */
#include "pack/pack_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "pack/crc32_msb.h"
#include "pack/names.h"

namespace {
bool Discard(void*, const unsigned char*, std::size_t) { return true; }

// Windows opens a device, not a file, for these stems whatever the extension.
bool IsDeviceName(const PackEntryInfo& entry) {
  static const char* const kDevices[] = {"con", "prn", "aux", "nul"};
  char stem[8] = {};
  uint32_t n = 0;
  while (n < entry.nameLength && entry.name[n] != '.') {
    if (n == sizeof stem - 1) return false;
    stem[n] = LowerAscii(entry.name[n]);
    ++n;
  }
  for (const char* device : kDevices)
    if (std::strcmp(stem, device) == 0) return true;
  // "LPT1.txt" gives the stem "lpt1" with n = 4 and matches; "com0" and "com10" do not.
  bool numbered = n == 4 && (std::memcmp(stem, "com", 3) == 0 || std::memcmp(stem, "lpt", 3) == 0);
  return numbered && stem[3] >= '1' && stem[3] <= '9';
}
}  // namespace

PackReader::PackReader(const unsigned char* bytes, std::size_t byteCount)
    : data(bytes), size(byteCount), header{}, tableEnd(0), fault{}, nameText{}, nextNameText(0) {}

// Replaces whatever text stood there and cuts a longer message to fit; only Load clears it.
// Returns false so that callers can return its result directly.
bool PackReader::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(fault, sizeof fault, format, args);
  va_end(args);
  return false;
}

// Little-endian, a byte at a time, so any alignment works: bytes 01 02 00 00 give 513. It checks
// no bounds; the caller must have shown that four bytes lie at offset.
uint32_t PackReader::ReadUint32(uint32_t offset) const {
  const unsigned char* p = data + offset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// "record 3 "name"", in one of two buffers so a message can name two records.
const char* PackReader::Describe(std::size_t index) {
  char* text = nameText[nextNameText];
  nextNameText = (nextNameText + 1) % 2;
  // An escaped byte takes four characters, so the longest name needs 255 * 4 + 1 = 1021 bytes and
  // is never cut here.
  char name[1024];
  PrintableName(entries[index], name, sizeof name);
  std::snprintf(text, sizeof nameText[0], "record %u \"%s\"", static_cast<unsigned>(index + 1), name);
  return text;
}

bool PackReader::Load() {
  // Clears the results of an earlier call. A Load that fails inside the table keeps the records
  // read before the fault, with tableEnd still 0.
  fault[0] = '\0';
  entries.clear();
  header = PackHeader{};
  tableEnd = 0;
  if (size > UINT32_MAX) return Fail("file is larger than a pack can be (4 GiB)");
  if (size < kPackHeaderSize)
    return Fail("file of %u bytes is too short for the %u-byte header", static_cast<unsigned>(size),
                static_cast<unsigned>(kPackHeaderSize));
  std::memcpy(header.magic, data, 4);
  header.version = ReadUint32(4);
  header.stringCount = ReadUint32(8);
  header.stringSectionOffset = ReadUint32(12);
  header.fileCount = ReadUint32(16);
  header.fileTableOffset = ReadUint32(20);
  std::memcpy(header.reserved, data + 24, sizeof header.reserved);

  if (std::memcmp(header.magic, kPackMagic, 4) != 0) return Fail("bad magic: not a DOCP pack");
  if (header.version != kPackVersion)
    return Fail("unsupported version %u (expected %u)", header.version, static_cast<unsigned>(kPackVersion));
  if (header.fileTableOffset < kPackHeaderSize || header.fileTableOffset > size)
    return Fail("file table offset %u lies outside the file (%u..%u)", header.fileTableOffset,
                static_cast<unsigned>(kPackHeaderSize), static_cast<unsigned>(size));
  // With the check before it, this gives table start <= string section <= file size, which
  // ReadRecord needs for its subtraction and its reads.
  if (header.stringSectionOffset < header.fileTableOffset || header.stringSectionOffset > size)
    return Fail("string section offset %u lies outside %u..%u", header.stringSectionOffset, header.fileTableOffset,
                static_cast<unsigned>(size));

  // Every record takes at least 17 bytes, so a huge fileCount ends at the
  // table's end instead of running on.
  uint32_t offset = header.fileTableOffset;
  for (uint32_t i = 0; i < header.fileCount; ++i)
    if (!ReadRecord(i, &offset, header.stringSectionOffset)) return false;
  tableEnd = offset;
  return true;
}

// Needs *offset <= end, and end within the file. Moves *offset on only when the record fits, so
// the next call starts with the same guarantee.
bool PackReader::ReadRecord(uint32_t index, uint32_t* offset, uint32_t end) {
  uint32_t at = *offset;
  uint32_t room = end - at;
  // The length byte is read only once the fixed 17 bytes are known to be there. Subtracting from
  // room avoids a sum that could wrap: with 30 bytes left a 13-byte name fits, a 14-byte one does
  // not.
  if (room < kPackRecordFixedSize || room - kPackRecordFixedSize < data[at + 4])
    return Fail("record %u of %u (at offset %u) runs past the end of the file table at %u",
                static_cast<unsigned>(index + 1), header.fileCount, at, end);
  PackEntryInfo entry{};
  entry.recordOffset = at;
  entry.reserved = ReadUint32(at);
  entry.nameLength = data[at + 4];
  std::memcpy(entry.name, data + at + 5, entry.nameLength);
  entry.name[entry.nameLength] = '\0';
  uint32_t fields = at + 5 + entry.nameLength;
  entry.dataOffset = ReadUint32(fields);
  entry.storedSize = ReadUint32(fields + 4);
  entry.unpackedSize = ReadUint32(fields + 8);
  entries.push_back(entry);
  *offset = fields + 12;
  return true;
}

bool PackReader::Check() {
  if (!Load()) return false;
  if (tableEnd != header.stringSectionOffset)
    return Fail("the file table ends at %u, but the string section starts at %u", tableEnd, header.stringSectionOffset);
  // CheckRecords comes before the steps that rely on it: the name hashes need names without a NUL,
  // and Inflate reads its input without a bounds check of its own.
  if (!CheckStringSection() || !CheckRecords() || !CheckOverlaps() || !CheckNameHashes()) return false;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].IsCompressed() && !Inflate(i, Discard, nullptr)) return false;
  return true;
}

bool PackReader::CheckStringSection() {
  uint64_t offset = header.stringSectionOffset;
  for (uint32_t i = 0; i < header.stringCount; ++i) {
    if (offset >= size || offset + 1 + data[offset] > size)
      return Fail("string %u of %u in the string section runs past the end of the file", static_cast<unsigned>(i + 1),
                  header.stringCount);
    offset += 1 + data[offset];
  }
  if (offset != size)
    return Fail("%u bytes follow the string section, which must end the file", static_cast<unsigned>(size - offset));
  return true;
}

bool PackReader::CheckRecords() {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PackEntryInfo& e = entries[i];
    if (std::memchr(e.name, '\0', e.nameLength)) return Fail("%s: the name holds a NUL byte", Describe(i));
    // Equal sizes mean plain content and a smaller stored size means a zlib stream, so a larger
    // one fits neither.
    if (e.storedSize > e.unpackedSize)
      return Fail("%s: stored size %u exceeds unpacked size %u", Describe(i), e.storedSize, e.unpackedSize);
    uint64_t end = static_cast<uint64_t>(e.dataOffset) + e.storedSize;
    if (e.dataOffset < kPackHeaderSize || end > header.fileTableOffset)
      return Fail("%s: its data at %u..%llu lies outside the data area %u..%u", Describe(i), e.dataOffset,
                  static_cast<unsigned long long>(end), static_cast<unsigned>(kPackHeaderSize), header.fileTableOffset);
  }
  return true;
}

bool PackReader::CheckOverlaps() {
  std::vector<std::size_t> order;
  // Empty entries occupy no bytes, so they may share an offset with another record.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].storedSize > 0) order.push_back(i);
  std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return std::make_pair(entries[a].dataOffset, a) < std::make_pair(entries[b].dataOffset, b);
  });
  // Sorted by start, neighbours are enough: if each ends by the point where the next begins, no
  // two further apart can meet. Ten bytes at 40 allow the next at 50, not at 49.
  for (std::size_t k = 1; k < order.size(); ++k) {
    const PackEntryInfo& before = entries[order[k - 1]];
    if (entries[order[k]].dataOffset < static_cast<uint64_t>(before.dataOffset) + before.storedSize) {
      std::size_t a = std::min(order[k - 1], order[k]), b = std::max(order[k - 1], order[k]);
      return Fail("%s and %s overlap", Describe(a), Describe(b));
    }
  }
  return true;
}

bool PackReader::CheckNameHashes() {
  std::vector<std::pair<uint32_t, std::size_t>> hashes;
  for (std::size_t i = 0; i < entries.size(); ++i) hashes.emplace_back(Crc32MsbLower(entries[i].name, 0), i);
  // Sorting puts equal hashes side by side, the lower record first. Different names with one hash
  // are a fault too.
  std::sort(hashes.begin(), hashes.end());
  for (std::size_t k = 1; k < hashes.size(); ++k)
    if (hashes[k].first == hashes[k - 1].first)
      return Fail("%s and %s have the same name hash 0x%08X", Describe(hashes[k - 1].second),
                  Describe(hashes[k].second), hashes[k].first);
  return true;
}

// The sink may already have received pieces when this returns false, so what it gathered counts
// only after true. An empty entry succeeds without a call to the sink.
bool PackReader::ReadContent(std::size_t index, PackContentSink sink, void* context) {
  if (index >= entries.size()) return Fail("there is no record %u", static_cast<unsigned>(index + 1));
  const PackEntryInfo& e = entries[index];
  // Tested here as well as in Check, because a caller may come after Load alone, which does not
  // look at these fields.
  if (static_cast<uint64_t>(e.dataOffset) + e.storedSize > size)
    return Fail("%s: its data runs past the end of the file", Describe(index));
  if (e.storedSize > e.unpackedSize)
    return Fail("%s: stored size %u exceeds unpacked size %u", Describe(index), e.storedSize, e.unpackedSize);
  if (e.IsCompressed()) return Inflate(index, sink, context);
  if (e.storedSize > 0 && !sink(context, data + e.dataOffset, e.storedSize))
    return Fail("%s: its content could not be passed on", Describe(index));
  return true;
}

// Inflates in pieces through a small buffer, so a pack that claims a huge
// unpacked size costs no memory, and stops as soon as it produces too much.
bool PackReader::Inflate(std::size_t index, PackContentSink sink, void* context) {
  const PackEntryInfo& e = entries[index];
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Fail("%s: zlib could not start", Describe(index));
  zs.next_in = const_cast<Bytef*>(data + e.dataOffset);
  zs.avail_in = e.storedSize;
  unsigned char buffer[16384];
  uint64_t total = 0;
  int result = Z_OK;
  bool refused = false;
  while (result == Z_OK) {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    // Each round offers a fresh buffer, so Z_BUF_ERROR here can only mean that the input has run
    // out.
    result = inflate(&zs, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    std::size_t produced = sizeof buffer - zs.avail_out;
    total += produced;
    // Tested before the sink sees the piece, so it never gets more than unpackedSize bytes.
    if (total > e.unpackedSize) break;
    if (produced > 0 && !sink(context, buffer, produced)) {
      refused = true;
      break;
    }
  }
  uint32_t unused = zs.avail_in;
  inflateEnd(&zs);

  if (refused) return Fail("%s: its content could not be passed on", Describe(index));
  // Must come before the tests of result, which may still be Z_OK when the loop ended because of
  // the size.
  if (total > e.unpackedSize)
    return Fail("%s: inflates to more than its unpacked size %u", Describe(index), e.unpackedSize);
  if (result == Z_BUF_ERROR) return Fail("%s: its zlib stream is cut short", Describe(index));
  if (result != Z_STREAM_END) return Fail("%s: its zlib data is damaged", Describe(index));
  if (total != e.unpackedSize)
    return Fail("%s: inflates to %llu bytes, not its unpacked size %u", Describe(index),
                static_cast<unsigned long long>(total), e.unpackedSize);
  if (unused != 0) return Fail("%s: %u stored bytes follow the end of its zlib stream", Describe(index), unused);
  return true;
}

void PrintableName(const PackEntryInfo& entry, char* out, std::size_t outSize) {
  if (outSize == 0) return;
  std::size_t used = 0;
  for (uint32_t i = 0; i < entry.nameLength; ++i) {
    unsigned char c = static_cast<unsigned char>(entry.name[i]);
    char piece[5] = {static_cast<char>(c), '\0'};
    if (c < 0x20 || c == 0x7F) std::snprintf(piece, sizeof piece, "\\x%02X", c);
    std::size_t n = std::strlen(piece);
    // Stops before a piece that would not fit whole with the terminator, so an escape is never
    // split.
    if (used + n >= outSize) break;
    std::memcpy(out + used, piece, n);
    used += n;
  }
  out[used] = '\0';
}

bool IsSafeFileName(const PackEntryInfo& entry) {
  if (entry.nameLength == 0) return false;
  for (uint32_t i = 0; i < entry.nameLength; ++i) {
    unsigned char c = static_cast<unsigned char>(entry.name[i]);
    // The byte is unsigned, so values from 0x80 up are not taken for control bytes and pass.
    if (c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c)) return false;
  }
  // Windows drops trailing dots and blanks, so "..", "." and "a." would not
  // name the file they seem to.
  char last = entry.name[entry.nameLength - 1];
  if (last == '.' || last == ' ') return false;
  return !IsDeviceName(entry);
}
