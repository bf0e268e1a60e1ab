#include "pack/pack_writer.h"

#include <zlib.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include "pack/crc32_msb.h"
#include "pack/names.h"
#include "platform/platform.h"

PackWriter Pack;

namespace {
// A name hash that never goes into a pack, like the pack's own name.
constexpr uint32_t kReservedNameHash = 0xA396920A;
constexpr uint32_t kMaxNameLength = 255;
constexpr std::size_t kMessageBufferSize = 1024;

std::size_t DefaultOutput(const void* bytes, std::size_t count, std::FILE* file) {
  return platform::WriteToFile(file, bytes, count);
}

void PutUint32(unsigned char* out, uint32_t value) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

bool IsStorablePackEntry(const char* name, const char* packName) {
  uint32_t hash = Crc32MsbLower(BaseName(name), 0);
  return hash != Crc32MsbLower(BaseName(packName), 0) && hash != kReservedNameHash;
}

PackWriter::PackWriter(MessageSink messageSink)
    : state(0),
      ownNameHash(0),
      file(nullptr),
      header{},
      sink(messageSink),
      bytesWritten(0),
      output(DefaultOutput),
      failed(false) {}

PackWriter::~PackWriter() {
  // Runs at program exit for the installer's writer: an error here can only
  // be swallowed, and Finish has then already left the pack incomplete.
  try {
    Finish();
  } catch (const PackFatalError&) {
    CloseFile();
    records.DisposeAll();
    nameHashes.DisposeAll();
    state = 0;
  }
}

void PackWriter::SetFileOutput(PackFileOutput replacement) { output = replacement ? replacement : DefaultOutput; }

void PackWriter::Log(const char* format, ...) {
  if (!sink) return;
  char message[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);  // a longer message is cut
  va_end(args);
  sink(message);
}

void PackWriter::Fail() {
  failed = true;
  throw PackFatalError();
}

void PackWriter::CloseFile() {
  if (file) std::fclose(file);
  file = nullptr;
}

void PackWriter::WriteBytes(const void* bytes, uint32_t count) {
  if (count == 0) return;
  if (output(bytes, count, file) < count) {
    Log("Failed writing %d bytes to pack file", static_cast<int>(count));
    Fail();
  }
  bytesWritten += count;
}

void PackWriter::WriteUint32(uint32_t value) {
  unsigned char bytes[4];
  PutUint32(bytes, value);
  WriteBytes(bytes, sizeof bytes);
}

void PackWriter::WriteShortString(const char* text) {
  std::size_t n = std::strlen(text);
  if (n > kShortStringMax) {
    Log("String '%s' exceeds maximum length", text);
    Fail();
  }
  unsigned char length = static_cast<unsigned char>(n);
  WriteBytes(&length, 1);
  WriteBytes(text, static_cast<uint32_t>(n));
}

void PackWriter::WriteHeader() {
  // Field by field, little-endian, so the image never depends on the
  // compiler's layout of PackHeader.
  unsigned char image[kPackHeaderSize] = {};
  std::memcpy(image, header.magic, 4);
  PutUint32(image + 4, header.version);
  PutUint32(image + 8, header.stringCount);
  PutUint32(image + 12, header.stringSectionOffset);
  PutUint32(image + 16, header.fileCount);
  PutUint32(image + 20, header.fileTableOffset);
  std::memcpy(image + 24, header.reserved, sizeof header.reserved);
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    Log("Failed writing %d bytes to pack file", static_cast<int>(kPackHeaderSize));
    Fail();
  }
  WriteBytes(image, kPackHeaderSize);
}

void PackWriter::WriteFileTable() {
  header.fileTableOffset = bytesWritten;
  ListCursor<PackFileRecord> cursor(records);
  for (PackFileRecord* record = cursor.Next(); record; record = cursor.Next()) {
    WriteUint32(record->reserved);
    WriteShortString(record->name);
    WriteUint32(record->dataOffset);
    WriteUint32(record->storedSize);
    WriteUint32(record->unpackedSize);
  }
}

void PackWriter::WriteStringSection() { header.stringSectionOffset = bytesWritten; }

bool PackWriter::Create(const char* path, const char* entryName) {
  Finish();
  std::FILE* opened = platform::OpenFile(path, "wb");
  if (!opened) return false;
  // Unbuffered, so that a disk that fills up shows as a short write in
  // WriteBytes rather than as a lost error at close.
  std::setvbuf(opened, nullptr, _IONBF, 0);
  file = opened;
  failed = false;
  Log("Creating : %s", path);

  header = PackHeader{};
  std::memcpy(header.magic, kPackMagic, 4);
  header.version = kPackVersion;
  bytesWritten = 0;
  ownNameHash = Crc32MsbLower(BaseName(entryName ? entryName : path), 0);
  state = 1;
  WriteHeader();
  return true;
}

bool PackWriter::AddEntry(const char* name, const unsigned char* content, uint32_t n) {
  if (!IsOpen() || failed) return false;
  if (std::strlen(name) > kMaxNameLength) {
    Log("File name '%s' exceeds max length (%d)", name, static_cast<int>(kMaxNameLength));
    Fail();
  }
  const char* base = BaseName(name);
  uint32_t hash = Crc32MsbLower(base, 0);
  if (hash == ownNameHash || hash == kReservedNameHash) return false;
  TreeNode* found = nameHashes.Find(hash);
  if (found && found->key == hash) {
    Log("Dup: %s\\%s", ".", base);
    return false;
  }

  PackFileRecord* record = new PackFileRecord{};
  std::strcpy(record->name, base);  // at most 255 bytes, checked above
  LowerAsciiInPlace(record->name);
  record->dataOffset = bytesWritten;
  records.Append(record);
  nameHashes.Insert(Crc32MsbLower(record->name, 0), nullptr);
  header.fileCount += 1;

  // Sizes are 32-bit by design: entries of a gigabyte or more are not provided for.
  uint32_t bound = 2 * n + 12;
  std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[n ? n : 1]);
  std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[bound]);
  if (!copy || !packed) Fail();
  if (n) std::memcpy(copy.get(), content, n);
  uLongf packedLength = bound;
  // The result decides too: a failed compression (possible only once the
  // 32-bit bound has wrapped) must never store its partial output.
  bool compressed = compress2(packed.get(), &packedLength, copy.get(), n, 9) == Z_OK && packedLength <= (3 * n) >> 2;
  uint32_t outputLength = compressed ? static_cast<uint32_t>(packedLength) : n;
  WriteBytes(compressed ? packed.get() : copy.get(), outputLength);

  record->storedSize = outputLength;
  record->unpackedSize = n;
  Log("Added %s (%d/%d)", name, static_cast<int>(record->storedSize), static_cast<int>(record->unpackedSize));
  return true;
}

void PackWriter::Finish() {
  if (IsOpen()) {
    if (!failed) {
      WriteFileTable();
      WriteStringSection();
      WriteHeader();
    }
    CloseFile();
  }
  records.DisposeAll();
  nameHashes.DisposeAll();
  state = 0;
}
