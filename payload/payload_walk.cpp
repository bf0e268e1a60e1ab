#include "payload/payload_walk.h"

#include "payload/payload.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kChunkSize = 2048;

// Reads the file headers after the main header, until the end, a damaged
// header or a stop.
void WalkEntries(AceReader& ace, uint32_t length, const PayloadVisitor& visit, PayloadWalkEnd* end) {
  PayloadEntry entry;
  entry.inputSize = length;
  while (KeepWalking(ace)) {
    // The clean end: the previous header's packed bytes end exactly where
    // the input does. A header that cannot be read anywhere else is damage.
    const uint64_t next = NextHeaderOffset(ace);
    if (!ReadHeader(ace, true)) {
      if (next == length) return;
      end->damagedHeader = true;
      end->fault = next < length             ? "a header is damaged or cut short"
                   : next >= kAceOffsetLimit ? "a header is damaged: its packed size wraps round"
                                             : "the archive ends inside its last entry";
      return;
    }
    if (ace.header.type != 1) continue;
    entry.headerEnd = static_cast<uint32_t>(ace.input->Seek(0, 1));
    entry.packedLeft = ace.packedLeft;
    entry.header = &ace.header;
    entry.whole = FormEntryName(entry.name, ace.header);
    entry.route = ClassifyEntry(entry.name, entry.whole, static_cast<int32_t>(ace.header.unpackedSize));
    if (!visit(entry)) {
      end->stopped = true;
      return;
    }
  }
  end->stopped = true;
}

}  // namespace

PayloadWalkEnd WalkPayload(AceReader& ace, const unsigned char* data, uint32_t size, const PayloadVisitor& visit) {
  PayloadWalkEnd end;
  if (size > kMaxPayloadSize) {
    end.fault = kPayloadTooLargeFault;
    return end;
  }
  MemoryStream input;
  input.Open("temp.ace", 0);
  input.SetData(data, size, false);
  if (!SetUpAceReader(ace, &input))
    end.fault = "out of memory";
  else if (!FindArchive(ace))
    end.fault = "the payload holds no archive";
  else if (ace.volumeNumber != 0)
    end.fault = "the payload is a later volume of a multi-volume archive";
  else
    end.archiveFound = true;
  if (end.archiveFound && input.GetLength() > 0) WalkEntries(ace, size, visit, &end);
  CleanUpAceReader(ace);
  if (ace.errorCode == kAceOk && ace.crcFailed) ace.errorCode = kAceCrcMismatch;
  end.errorCode = ace.errorCode;
  return end;
}

const char* ReaderErrorText(const AceReader& ace, int32_t code) {
  switch (code) {
    case kAceNoMemory:
      // The archive's fault only when no window could ever be large enough.
      return ace.header.method == kAceMethodLz77 && AceDictionaryBits(ace.header.methodParameter) > kAceMaxWindowBits
                 ? "its dictionary is larger than 1 MiB"
                 : "out of memory";
    case kAceReadError:
      return "its packed bytes cannot be read";
    case kAceShortWrite:
      return "its data does not fit in memory";
    case kAceRefused:
      return ace.header.flags & kAceFlagRefused ? "its header marks it as one that is refused"
                                                : "it is stored with a method this installer does not know";
    case kAceInterrupted:
      return "the install was interrupted";
    default:
      return "the archive reader failed";
  }
}

bool KeepWalking(AceReader& ace) {
  if (platform::StopRequested() && ace.errorCode == kAceOk) ace.errorCode = kAceInterrupted;
  return ace.errorCode == kAceOk;
}

bool DecodePayloadEntry(AceReader& ace, MemoryStream& entry, const char** fault) {
  InitEntry(ace);
  if (!KeepWalking(ace)) {
    *fault = ReaderErrorText(ace, ace.errorCode);
    return false;
  }
  const uint32_t expected = ace.header.unpackedSize;
  // Once the entry is whole, the decoder has nothing more to give.
  while (entry.length < expected && KeepWalking(ace)) {
    unsigned char* room = entry.Room(kChunkSize);
    if (!room) {
      ace.errorCode = kAceShortWrite;
      break;
    }
    uint32_t n = DecodeChunk(ace, room, kChunkSize);
    // Never past the size the header states, which also bounds the memory.
    const bool tooLong = n > expected - entry.length;
    entry.Append(tooLong ? 0 : n, kChunkSize);
    if (tooLong) {
      *fault = "it decodes to more bytes than its header states";
      return false;
    }
    if (n == 0) break;
  }
  if (!KeepWalking(ace)) {
    *fault = ReaderErrorText(ace, ace.errorCode);
    return false;
  }
  if (entry.length != expected) {
    *fault = "its packed bytes end before its data is complete";
    return false;
  }
  if (ace.dataCrc != ace.header.dataCrc) {
    // Damaged data is never written, not even over a file it would replace.
    ace.crcFailed = true;
    *fault = "its data does not match its CRC";
    return false;
  }
  return true;
}
