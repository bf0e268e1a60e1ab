#include "engine/extract.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/changes.h"
#include "engine/progress.h"
#include "engine/written_progress.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"

ExtractOutcome Extraction;
const char kPayloadTooLargeFault[] = "the payload is 2 GiB or larger";

namespace {

constexpr uint32_t kChunkSize = 2048;

// Notes the first entry that stopped the walk.
void RecordFailure(const char* name) {
  if (Extraction.failedName[0] != '\0') return;
  std::size_t length = strnlen(name, sizeof Extraction.failedName - 1);
  std::memcpy(Extraction.failedName, name, length);
  Extraction.failedName[length] = '\0';
}

// Ends the walk at `name` (null when no entry is to blame) for `fault`; the
// first cause is kept.
void Stop(const char* name, const char* fault) {
  if (!Extraction.fault) Extraction.fault = fault;
  if (name) RecordFailure(name);
}

// The reader's error code in words, for the entry it stopped at.
const char* ErrorText(int32_t code) {
  switch (code) {
    case kAceNoMemory:
      // The archive's fault only when no window could ever be large enough.
      return Ace.header.method == kAceMethodLz77 && AceDictionaryBits(Ace.header.methodParameter) > kAceMaxWindowBits
                 ? "its dictionary is larger than 1 MiB"
                 : "out of memory";
    case kAceReadError:
      return "its packed bytes cannot be read";
    case kAceShortWrite:
      return "its data does not fit in memory";
    case kAceRefused:
      return Ace.header.flags & kAceFlagRefused ? "its header marks it as one that is refused"
                                                : "it is stored with a method this installer does not know";
    case kAceInterrupted:
      return "the install was interrupted";
    default:
      return "the archive reader failed";
  }
}

// Turns a pending stop signal into the reader's error code.
bool KeepGoing() {
  if (platform::StopRequested() && Ace.errorCode == kAceOk) Ace.errorCode = kAceInterrupted;
  return Ace.errorCode == kAceOk;
}

WrittenProgress gProgress;

void ReportProgress(float fraction) {
  gProgress.Report(fraction, Pack.IsOpen() ? Pack.EntriesAccepted() : 0);
  ShowWrittenProgress();
}

// The entry stream's first capacity: four times the packed bytes, as far as
// the input really holds them, and no more than the entry may grow to. A
// header's claims alone never reserve memory.
uint32_t CapacityHint(uint32_t packedLeft, uint32_t inputLeft, uint32_t unpackedSize) {
  uint64_t packed = packedLeft < inputLeft ? packedLeft : inputLeft;
  uint64_t hint = packed * 4;
  if (hint > unpackedSize) hint = unpackedSize;
  if (hint < 1024) hint = 1024;
  return static_cast<uint32_t>(hint);
}

// Delivers one decoded entry where `route` says; false when the walk must
// stop (a write failed).
bool Deliver(MemoryStream& entry, EntryRoute route) {
  int32_t length = entry.GetLength();
  switch (route) {
    case EntryRoute::kUnsafe:  // refused at its header, before decoding
      return false;
    case EntryRoute::kDrop:
      ++Extraction.dropped;
      return true;
    case EntryRoute::kPack:
      try {
        unsigned char* content = nullptr;
        uint32_t size = 0;
        if (entry.GetData(&content, &size) && Pack.AddEntry(entry.name, content, size)) {
          ++Extraction.packed;
          Extraction.packedBytes += static_cast<uint32_t>(length);
        } else if (!Pack.IsOpen()) {
          Extraction.writeFailed = true;  // no pack to put it in
          return false;
        } else if (Pack.HasFailed()) {
          return false;  // a Ctrl-C while it waited for its threads (the code says so)
        } else {
          ++Extraction.refused;
        }
      } catch (const PackFatalError&) {
        Extraction.writeFailed = true;
        return false;
      } catch (const std::bad_alloc&) {
        Ace.errorCode = kAceNoMemory;  // the pack writer is failed now, and says nothing more
        return false;
      }
      return true;
    case EntryRoute::kDisk:
      if (!SaveGameFile(entry)) {
        Extraction.writeFailed = true;
        return false;
      }
      ++Extraction.saved;
      Extraction.savedBytes += static_cast<uint32_t>(length);
      return true;
  }
  return true;
}

// Decodes the current entry straight into `entry`, a chunk at a time; false
// (with the walk stopped) when its bytes are not exactly those its header
// promises.
bool DecodeEntry(const char* name, MemoryStream& entry) {
  const uint32_t expected = Ace.header.unpackedSize;
  // Once the entry is whole, the decoder has nothing more to give.
  while (entry.length < expected && KeepGoing()) {
    unsigned char* room = entry.Room(kChunkSize);
    if (!room) {
      Ace.errorCode = kAceShortWrite;
      break;
    }
    uint32_t n = DecodeChunk(room, kChunkSize);
    // Never past the size the header states, which also bounds the memory.
    const bool tooLong = n > expected - entry.length;
    entry.Append(tooLong ? 0 : n, kChunkSize);
    if (tooLong) {
      Stop(name, "it decodes to more bytes than its header states");
      return false;
    }
    if (n == 0) break;
  }
  if (!KeepGoing()) {
    Stop(name, ErrorText(Ace.errorCode));
    return false;
  }
  if (entry.length != expected) {
    Stop(name, "its packed bytes end before its data is complete");
    return false;
  }
  if (Ace.dataCrc != Ace.header.dataCrc) {
    // Damaged data is never written, not even over a file it would replace.
    Ace.crcFailed = true;
    Stop(name, "its data does not match its CRC");
    return false;
  }
  return true;
}

}  // namespace

void ExtractPayload(const unsigned char* data, uint32_t size) {
  MemoryStream input;
  input.Open("temp.ace", 0);
  input.SetData(data, size, false);
  ExtractArchive(&input);
}

void ExtractArchive(Stream* input) {
  std::memset(&Extraction, 0, sizeof Extraction);
  gProgress.Reset();
  InstallInterruptHandler();
  bool ready = SetUpAceReader(input);
  if (!ready) Stop(nullptr, "out of memory");

  unsigned char* data = nullptr;
  uint32_t size = 0;
  if (ready && (!input->GetData(&data, &size) || size > kMaxPayloadSize)) {
    Stop(nullptr, kPayloadTooLargeFault);
  } else if (ready && !FindArchive()) {
    Stop(nullptr, "the payload holds no archive");
  } else if (ready && Ace.volumeNumber != 0) {
    Stop(nullptr, "the payload is a later volume of a multi-volume archive");
  } else if (ready) {
    Extraction.archiveFound = true;
    ExtractEntries();
  }

  CleanUpAceReader();
  if (Ace.errorCode == kAceOk && Ace.crcFailed) Ace.errorCode = kAceCrcMismatch;
}

void ExtractEntries() {
  int32_t inputLength = Ace.input->GetLength();
  if (inputLength <= 0) return;
  uint32_t length = static_cast<uint32_t>(inputLength);
  float scale = 1.0f / static_cast<float>(length);

  char name[kAceNameMax + 1];
  while (KeepGoing()) {
    // The clean end: the previous header's packed bytes end exactly where
    // the input does. A header that cannot be read anywhere else is damage.
    uint64_t next = static_cast<uint32_t>(Ace.input->Seek(0, 1)) + uint64_t{Ace.packedLeft};
    if (!ReadHeader(true)) {
      if (next == length) return;
      Extraction.damagedHeader = true;
      Stop(nullptr, next < length ? "a header is damaged or cut short" : "the archive ends inside its last entry");
      return;
    }
    uint32_t headerEnd = static_cast<uint32_t>(Ace.input->Seek(0, 1));
    ReportProgress(static_cast<float>(headerEnd) * scale);
    if (Ace.header.type != 1) continue;

    ++Extraction.entries;
    bool whole = FormEntryName(name, Ace.header);
    if (!whole) {
      Stop(name, "its stored name is longer than 511 characters or runs past its header");
      return;
    }
    if (ClassifyEntry(name, whole, static_cast<int32_t>(Ace.header.unpackedSize)) == EntryRoute::kUnsafe) {
      Extraction.unsafeName = true;
      Stop(name, "its name would leave the game folder");
      return;
    }
    if (Ace.packedLeft > length - headerEnd) {
      Stop(name, "the archive ends inside the entry");
      return;
    }
    if (Ace.header.unpackedSize > kMaxEntrySize) {
      Stop(name, "it is larger than 256 MiB");
      return;
    }

    InitEntry();
    if (!KeepGoing()) {
      Stop(name, ErrorText(Ace.errorCode));
      return;
    }

    std::unique_ptr<MemoryStream> entry(new MemoryStream());
    // With room for a whole chunk past the hint, an entry the hint holds
    // decodes without growing.
    if (!entry->Open(name, CapacityHint(Ace.packedLeft, length - headerEnd, Ace.header.unpackedSize) + kChunkSize)) {
      Ace.errorCode = kAceNoMemory;
      Stop(name, "out of memory");
      return;
    }
    // A failed entry is neither saved nor packed. Its bytes never reached the
    // disk, so whatever file of that name the game has stays as it was.
    if (!DecodeEntry(name, *entry)) return;

    float now = static_cast<float>(static_cast<uint32_t>(Ace.input->Seek(0, 1)));
    // Routed by the length decoded, not the one the header claims.
    EntryRoute route = RouteEntry(entry->name, entry->GetLength());
    if (route != EntryRoute::kDrop) ReportProgress((now + static_cast<float>(headerEnd)) * 0.5f * scale);
    if (!Deliver(*entry, route)) {
      Stop(name, Ace.errorCode != kAceOk ? ErrorText(Ace.errorCode) : "it could not be written");
      return;
    }
    entry->Close();
  }
}

// Also when nothing moved: the window repaints through SetProgress.
void ShowWrittenProgress() { SetProgress(gProgress.Shown(Pack.EntriesWritten())); }

bool KeepWaitingForPack() {
  ShowWrittenProgress();
  if (!InterruptRequested()) return true;
  if (Ace.errorCode == kAceOk) Ace.errorCode = kAceInterrupted;
  return false;
}

void InstallInterruptHandler() { platform::CatchStopSignals(); }
bool InterruptRequested() { return platform::StopRequested(); }
void ClearInterruptRequest() { platform::ClearStopRequest(); }
