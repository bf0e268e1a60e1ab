#include "pack/pack_writer.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include "pack/crc32_msb.h"
#include "pack/names.h"
#include "platform/platform.h"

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
      failed(false),
      writeError(0),
      threads(1),
      jobsPerThread(kPackJobsPerThread),
      compress(CompressPackJob),
      bytesInFlight(kPackBytesInFlight),
      waitHook(),
      entriesWritten(0) {}

PackWriter::~PackWriter() {
  // Runs at program exit for the installer's writer: an error here can only
  // be swallowed, and Finish has then already left the pack incomplete.
  try {
    Finish();
  } catch (...) {
    compressor.reset();
    CloseFile();
    records.DisposeAll();
    nameHashes.DisposeAll();
    state = 0;
  }
}

void PackWriter::SetThreads(unsigned count) {
  threads = count < 1 ? 1 : count > kMaxPackThreads ? kMaxPackThreads : count;
}

void PackWriter::SetFileOutput(PackFileOutput replacement) { output = replacement ? replacement : DefaultOutput; }

void PackWriter::SetCompressFunction(PackCompressFunction function) {
  compress = function ? function : CompressPackJob;
}

void PackWriter::SetQueueLimits(unsigned jobs, std::size_t bytes) {
  jobsPerThread = jobs ? jobs : kPackJobsPerThread;
  bytesInFlight = bytes ? bytes : kPackBytesInFlight;
}

void PackWriter::Log(const char* format, ...) {
  if (!sink) return;
  char message[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);  // a longer message is cut
  va_end(args);
  sink(message);
}

void PackWriter::MarkFailed() {
  failed = true;
  if (compressor) compressor->DropWaiting();
}

void PackWriter::Fail() {
  MarkFailed();
  throw PackFatalError();
}

void PackWriter::CloseFile() {
  if (file) std::fclose(file);
  file = nullptr;
}

void PackWriter::WriteBytes(const void* bytes, uint32_t count) {
  if (count == 0) return;
  errno = 0;
  if (output(bytes, count, file) < count) {
    writeError = errno ? errno : EIO;  // before the message's own calls
    Log("Failed writing %d bytes to pack file", static_cast<int>(count));
    Fail();
  }
  bytesWritten += count;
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
    writeError = errno ? errno : EIO;
    Log("Failed writing %d bytes to pack file", static_cast<int>(kPackHeaderSize));
    Fail();
  }
  WriteBytes(image, kPackHeaderSize);
}

// The table goes out in one write from one buffer: the file is unbuffered
// (so that a full disk shows at once), and five writes per record cost a
// system call each.
void PackWriter::WriteFileTable() {
  header.fileTableOffset = bytesWritten;
  std::size_t size = 0;
  ListCursor<PackFileRecord> sizing(records);
  for (PackFileRecord* record = sizing.Next(); record; record = sizing.Next())
    size += kPackRecordFixedSize + std::strlen(record->name);
  std::unique_ptr<unsigned char[]> table(new unsigned char[size ? size : 1]);
  unsigned char* out = table.get();
  ListCursor<PackFileRecord> cursor(records);
  for (PackFileRecord* record = cursor.Next(); record; record = cursor.Next()) {
    PutUint32(out, record->reserved);
    out += 4;
    unsigned char name[kShortStringMax + 1];
    std::size_t length = EncodeShortString(record->name, name);
    if (length == 0) {
      Log("String '%s' exceeds maximum length", record->name);
      Fail();
    }
    std::memcpy(out, name, length);
    out += length;
    PutUint32(out, record->dataOffset);
    PutUint32(out + 4, record->storedSize);
    PutUint32(out + 8, record->unpackedSize);
    out += 12;
  }
  WriteBytes(table.get(), static_cast<uint32_t>(size));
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
  writeError = 0;
  entriesWritten = 0;
  Log("Creating : %s", path);

  header = PackHeader{};
  std::memcpy(header.magic, kPackMagic, 4);
  header.version = kPackVersion;
  bytesWritten = 0;
  ownNameHash = Crc32MsbLower(BaseName(entryName ? entryName : path), 0);
  state = 1;
  try {
    WriteHeader();
    if (threads > 1) {
      compressor.reset(new PackCompressor(threads * jobsPerThread, bytesInFlight, compress));
      if (compressor->Start(threads) == 0) compressor.reset();  // no thread to be had: compress here
    }
  } catch (...) {
    MarkFailed();
    throw;
  }
  return true;
}

bool PackWriter::AddEntry(const char* name, const unsigned char* content, uint32_t n) {
  if (!IsOpen() || failed) return false;
  try {
    return Accept(name, content, n);
  } catch (...) {
    // An allocation that failed half-way leaves records and data out of
    // step: whatever was thrown, the table must never be written.
    MarkFailed();
    throw;
  }
}

bool PackWriter::Accept(const char* name, const unsigned char* content, uint32_t n) {
  if (std::strlen(name) > kMaxNameLength) {
    if (!WriteAllJobs()) return false;
    Log("File name '%s' exceeds max length (%d)", name, static_cast<int>(kMaxNameLength));
    Fail();
  }
  const char* base = BaseName(name);
  uint32_t hash = Crc32MsbLower(base, 0);
  if (hash == ownNameHash || hash == kReservedNameHash) return false;
  TreeNode* found = nameHashes.Find(hash);
  if (found && found->key == hash) {
    // The message follows those of the entries before it.
    if (sink && !WriteAllJobs()) return false;
    Log("Dup: %s\\%s", ".", base);
    return false;
  }

  if (!compressor) {
    PackJob job = NewJob(name, base, content, n);
    compress(&job);
    WriteJob(job);
    return true;
  }
  WriteFinishedJobs();
  while (!compressor->HasRoomFor(n))
    if (!WaitForWorkers()) return false;
  compressor->Give(NewJob(name, base, content, n));
  return true;
}

// Records the entry (its place in the table is fixed now) and takes a copy
// of its content, with the room to compress it.
PackJob PackWriter::NewJob(const char* name, const char* base, const unsigned char* content, uint32_t n) {
  std::unique_ptr<PackFileRecord> owned(new PackFileRecord{});
  std::strcpy(owned->name, base);  // at most 255 bytes, checked above
  LowerAsciiInPlace(owned->name);
  records.Append(owned.get());
  PackFileRecord* record = owned.release();  // the list owns it now
  nameHashes.Insert(Crc32MsbLower(record->name, 0), nullptr);
  header.fileCount += 1;

  PackJob job;
  job.record = record;
  std::strcpy(job.name, name);
  job.length = n;
  job.content.reset(new (std::nothrow) unsigned char[n ? n : 1]);
  job.packed.reset(new (std::nothrow) unsigned char[KeptLength(n) ? KeptLength(n) : 1]);
  if (!job.content || !job.packed) Fail();
  if (n) std::memcpy(job.content.get(), content, n);
  return job;
}

void PackWriter::WriteJob(const PackJob& job) {
  PackFileRecord* record = job.record;
  record->dataOffset = bytesWritten;
  WriteBytes(job.Stored(), job.storedLength);
  record->storedSize = job.storedLength;
  record->unpackedSize = job.length;
  ++entriesWritten;
  Log("Added %s (%d/%d)", job.name, static_cast<int>(record->storedSize), static_cast<int>(record->unpackedSize));
}

void PackWriter::WriteFinishedJobs() {
  PackJob job;
  while (compressor->TakeOldest(&job)) WriteJob(job);
}

// One slice of waiting, then whatever it finished is written. False when
// the hook gave up: the writer is failed then.
bool PackWriter::WaitForWorkers() {
  compressor->WaitForOldest(kPackWaitSliceMs);
  WriteFinishedJobs();
  if (!waitHook || waitHook()) return true;
  MarkFailed();
  return false;
}

// Every entry added so far is written; false when the hook gave up.
bool PackWriter::WriteAllJobs() {
  if (!compressor) return true;
  WriteFinishedJobs();
  while (!compressor->Empty())
    if (!WaitForWorkers()) return false;
  return true;
}

void PackWriter::Abandon() {
  if (IsOpen()) MarkFailed();
  Finish();
}

void PackWriter::Finish() {
  if (IsOpen()) {
    if (!failed) {
      try {
        if (WriteAllJobs()) {
          WriteFileTable();
          WriteStringSection();
          WriteHeader();
        }
      } catch (...) {
        MarkFailed();
        throw;
      }
    }
    compressor.reset();
    CloseFile();
  }
  records.DisposeAll();
  nameHashes.DisposeAll();
  state = 0;
}
