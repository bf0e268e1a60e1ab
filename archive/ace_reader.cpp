// The ACE header reader: set-up, header decoding, the archive search and the
// delivery of an entry's packed bytes, continuation headers included.
#include "archive/ace_reader.h"

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "archive/ace_bit_stream.h"
#include "archive/ace_crc.h"
#include "archive/ace_window.h"

AceReader::AceReader() {
  // The state is plain data: it starts as a zeroed global did, and the
  // calls set up what they need.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
}

AceReader::~AceReader() {
  CleanUpAceReader(*this);
  KeepAceWindow(*this, false);
}

namespace {

inline uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Copies the bytes after the fixed fields into the record, zero behind them.
void KeepRest(AceReader& ace, const unsigned char* bytes, uint32_t fixed, uint32_t kept) {
  AceHeader& h = ace.header;
  h.restLength = kept > fixed ? kept - fixed : 0;
  std::memcpy(h.rest, bytes + fixed, h.restLength);
  std::memset(h.rest + h.restLength, 0, sizeof h.rest - h.restLength);
}

void DecodeMain(AceReader& ace, const unsigned char* b, uint32_t kept) {
  AceHeader& h = ace.header;
  std::memcpy(h.signature, b + 3, sizeof h.signature);
  h.versionNeeded = b[10];
  h.versionMade = b[11];
  h.host = b[12];
  h.volumeNumber = b[kAceVolumeByte];
  h.creationTime = Get32(b + 14);
  h.reserved1 = Get16(b + 18);
  h.reserved2 = Get16(b + 20);
  h.reserved3 = Get32(b + 22);
  h.textLength = b[26];
  KeepRest(ace, b, kAceMainFixed, kept);
}

void DecodeFile(AceReader& ace, const unsigned char* b, uint32_t kept) {
  AceHeader& h = ace.header;
  h.packedSize = Get32(b + 3);
  h.unpackedSize = Get32(b + 7);
  h.fileTime = Get32(b + 11);
  h.attributes = Get32(b + 15);
  h.dataCrc = Get32(b + 19);
  h.method = b[23];
  h.quality = b[24];
  h.methodParameter = Get16(b + 25);
  h.reserved = Get16(b + 27);
  h.nameLength = Get16(b + 29);
  // The stored length stays as it is, even past the kept bytes: cutting it
  // here would hide a name that does not fit from those who must refuse it.
  KeepRest(ace, b, kAceFileFixed, kept);
}

bool ReadExactly(AceReader& ace, void* buffer, uint32_t count) {
  return ace.input->Read(buffer, count) == static_cast<int32_t>(count);
}

// Passes over the packed bytes the header before left unread, by an absolute
// seek: the stream's relative one wraps round, and a packed size that wraps
// would take the walk back onto a header it has read. Packed bytes that run
// past the input leave it at its end; false then, as nothing follows.
bool SkipPacked(AceReader& ace) {
  unsigned char* data = nullptr;
  uint32_t total = 0;
  if (ace.input->Seek(0, 1) < 0 || !ace.input->GetData(&data, &total)) return false;
  const uint64_t next = NextHeaderOffset(ace);
  ace.packedLeft = 0;  // passed over now, whatever follows
  ace.input->Seek(next < total ? static_cast<uint32_t>(next) : total, 0);
  return next <= total;
}

}  // namespace

bool SetUpAceReader(AceReader& ace, Stream* input) {
  CleanUpAceReader(ace);
  ace.input = input;
  ace.errorCode = kAceOk;
  ace.crcFailed = false;
  ace.packedLeft = 0;
  ace.solid = false;
  ace.volumeNumber = 0;
  std::memset(&ace.header, 0, sizeof ace.header);
  // Zeroed, so that a decoder running past the packed bytes reads defined
  // (if meaningless) words.
  ace.inputBuffer = static_cast<unsigned char*>(std::calloc(kAceInputBytes + kAceInputSlack, 1));
  ace.scratch = static_cast<unsigned char*>(std::calloc(kAceScratchBytes, 1));
  ace.headerBuffer = static_cast<unsigned char*>(std::calloc(kAceHeaderKeep, 1));
  if (!ace.inputBuffer || !ace.scratch || !ace.headerBuffer || !AllocateAceWindow(ace)) {
    ace.errorCode = kAceNoMemory;
    return false;
  }
  return true;
}

void CleanUpAceReader(AceReader& ace) {
  std::free(ace.inputBuffer);
  std::free(ace.scratch);
  std::free(ace.headerBuffer);
  ace.inputBuffer = nullptr;
  ace.scratch = nullptr;
  ace.headerBuffer = nullptr;
  FreeAceWindow(ace);
}

uint64_t NextHeaderOffset(const AceReader& ace) {
  return uint64_t{static_cast<uint32_t>(ace.input->Seek(0, 1))} + ace.packedLeft;
}

bool ReadHeader(AceReader& ace, bool checkCrc) {
  if (!ace.input || !ace.headerBuffer || !ace.scratch) return false;
  if (!SkipPacked(ace)) return false;
  [[maybe_unused]] const uint32_t start = static_cast<uint32_t>(ace.input->Seek(0, 1));

  unsigned char frame[4];
  if (!ReadExactly(ace, frame, 4)) return false;
  const uint16_t storedCrc = Get16(frame);
  const uint16_t size = Get16(frame + 2);
  const uint32_t kept = size < kAceHeaderKeep ? size : kAceHeaderKeep;
  unsigned char* b = ace.headerBuffer;
  if (!ReadExactly(ace, b, kept)) return false;
  // Fields of a header shorter than its fixed part read as zero.
  std::memset(b + kept, 0, kAceHeaderKeep - kept);

  uint32_t reg = AceCrc32(kAceCrcStart, b, kept);
  for (uint32_t left = size - kept; left;) {
    const uint32_t piece = left < kAceScratchBytes ? left : kAceScratchBytes;
    if (!ReadExactly(ace, ace.scratch, piece)) return false;
    reg = AceCrc32(reg, ace.scratch, piece);
    left -= piece;
  }
  assert(static_cast<uint32_t>(ace.input->Seek(0, 1)) == start + kAceFrameBytes + size);

  AceHeader& h = ace.header;
  h.headerCrc = storedCrc;
  h.size = size;
  h.type = b[0];
  h.flags = Get16(b + 1);
  if (h.flags & kAceFlagPackedSize) {
    h.packedSize = Get32(b + 3);
    ace.packedLeft = h.packedSize;
  }
  const bool matched = storedCrc == (reg & 0xFFFF);
  if (!matched && checkCrc) return false;
  if (h.type == 0)
    DecodeMain(ace, b, kept);
  else if (h.type == 1)
    DecodeFile(ace, b, kept);
  return matched;
}

bool FindArchive(AceReader& ace) {
  constexpr uint32_t kHalf = kAceSearchWindow / 2;
  constexpr uint32_t kSig = sizeof kAceSignature;
  if (!ace.input || !ace.headerBuffer) return false;
  unsigned char* data = nullptr;
  uint32_t total = 0;
  if (!ace.input->GetData(&data, &total)) return false;
  // Positions are counted from where the input stands now (its start, as the
  // driver hands it over). The window is a local array: a candidate header
  // longer than the kept bytes runs through the reader's scratch buffer.
  const int32_t base = ace.input->Seek(0, 1);
  if (base < 0 || static_cast<uint32_t>(base) >= total) return false;
  unsigned char window[kAceSearchWindow] = {};
  uint32_t readSoFar = 0;  // bytes read by this search; window[0] lies at readSoFar - present
  bool firstPass = true;
  for (;;) {
    if (readSoFar >= kAceSearchLimit) return false;
    const uint32_t carried = firstPass ? 0 : kHalf;
    const uint32_t want = firstPass ? kAceSearchWindow : kHalf;
    const int32_t got = ace.input->Read(window + carried, want);
    if (got <= 0) return false;
    readSoFar += static_cast<uint32_t>(got);
    const uint32_t present = carried + static_cast<uint32_t>(got);
    const uint32_t windowStart = readSoFar - present;
    // Offsets of a later window below kHalf - kSig + 1 were checked whole in the pass before.
    for (uint32_t o = firstPass ? 0 : kHalf - kSig + 1; o + kSig <= present; ++o) {
      if (std::memcmp(window + o, kAceSignature, kSig) != 0) continue;
      if (windowStart + o < kAceSignatureOffset) continue;  // no room for a header before it
      ace.input->Seek(static_cast<uint32_t>(base) + windowStart + o - kAceSignatureOffset, 0);
      ace.packedLeft = 0;
      if (ReadHeader(ace, false)) {
        ace.solid = (ace.header.flags & kAceFlagSolid) != 0;
        ace.volumeNumber = ace.headerBuffer[kAceVolumeByte];
        return true;
      }
    }
    const int32_t position = ace.input->Seek(static_cast<uint32_t>(base) + readSoFar, 0);
    std::memmove(window, window + kHalf, kHalf);
    firstPass = false;
    if (position < 0 || static_cast<uint32_t>(position) >= total) return false;
  }
}

uint32_t ReadPacked(AceReader& ace, void* buffer, uint32_t count) {
  unsigned char* out = static_cast<unsigned char*>(buffer);
  const uint32_t asked = count;
  uint32_t total = 0;
  if (ace.errorCode == kAceOk && ace.input) {
    while (count != 0 && ace.packedLeft != 0) {
      const uint32_t n = count < ace.packedLeft ? count : ace.packedLeft;
      ace.packedLeft -= n;
      errno = 0;
      const int32_t got = ace.input->Read(out, n);
      if (got > 0) total += static_cast<uint32_t>(got);
      if (got < 0 || errno != 0) ace.errorCode = kAceReadError;
      out += n;
      count -= n;
      if (ace.packedLeft == 0 && (ace.header.flags & kAceFlagContinued) && ace.errorCode == kAceOk) {
        if (!ReadHeader(ace, true)) {
          ace.errorCode = kAceReadError;
          break;
        }
      }
      if (ace.errorCode != kAceOk) break;
    }
    if (total > 0) return total < asked ? total : asked;
  }
  // Nothing read: show the next bytes without consuming them (as many as the
  // buffer was said to hold, at most 4).
  if (ace.input) {
    const int32_t here = ace.input->Seek(0, 1);
    if (here >= 0) {
      ace.input->Read(buffer, asked < 4 ? asked : 4);
      ace.input->Seek(static_cast<uint32_t>(here), 0);
    }
  }
  return 0;
}
