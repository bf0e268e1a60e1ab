#include "archive/ace_walk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "archive/ace_reader.h"

namespace {

// `packedBytes`: what follows the header, which is nothing without flag bit
// 0 whatever the packed-size field holds.
AceWalkEntry EntryFromHeader(const AceHeader& h, uint32_t packedBytes) {
  AceWalkEntry e;
  const uint32_t nameLength = h.nameLength < h.restLength ? h.nameLength : h.restLength;
  e.name.assign(reinterpret_cast<const char*>(h.rest), nameLength);
  e.flags = h.flags;
  e.method = h.method;
  e.methodParameter = h.methodParameter;
  e.packedSize = packedBytes;
  e.unpackedSize = h.unpackedSize;
  e.attributes = h.attributes;
  e.dataCrc = h.dataCrc;
  return e;
}

// A stored name that does not fit is refused rather than cut.
std::string NameProblem(const AceHeader& h) {
  if (h.nameLength > h.restLength) return "the name runs past the end of its header";
  if (h.nameLength > kAceNameMax) return "the name is longer than " + std::to_string(kAceNameMax) + " characters";
  return std::string();
}

// Error 1 means either that the entry's dictionary is beyond any window the
// decoder has, or that memory was short (for a buffer, or for a window as
// large as the dictionary): only the first is the archive's fault.
std::string NoMemoryWords(const AceReader& ace, const AceWalkEntry& entry) {
  const int bits = AceDictionaryBits(entry.methodParameter);
  if (entry.method != kAceMethodLz77 || bits <= ace.windowBits) return "out of memory";
  if (bits > kAceMaxWindowBits)
    return "dictionary too large: 2^" + std::to_string(bits) + " bytes, beyond the 2^" +
           std::to_string(kAceMaxWindowBits) + " the decoder supports";
  return "out of memory: no window for its 2^" + std::to_string(bits) + "-byte dictionary";
}

std::string ErrorWords(const AceReader& ace, int32_t code, const AceWalkEntry& entry) {
  switch (code) {
    case kAceNoMemory:
      return NoMemoryWords(ace, entry);
    case kAceReadError:
      return "read error";
    case kAceRefused:
      return "refused entry";
    default:
      return "decoder error " + std::to_string(code);
  }
}

// The walk's one output buffer, reused from entry to entry and grown only
// when an entry needs more. Never value-initialised: the decoder writes
// every byte before anyone reads it.
class EntryBuffer {
 public:
  // Room for `more` bytes past the first `used`, which are kept; null when
  // memory is short.
  unsigned char* Room(size_t used, size_t more) {
    if (used + more > capacity_ && !Grow(used, used + more)) return nullptr;
    return bytes_.get() + used;
  }
  const unsigned char* data() const { return bytes_.get(); }
  size_t capacity() const { return capacity_; }

 private:
  bool Grow(size_t used, size_t wanted) {
    const size_t grown = std::max(wanted, std::min(capacity_ + capacity_ / 2, kAceWalkHoldLimit));
    std::unique_ptr<unsigned char[]> bigger(new (std::nothrow) unsigned char[grown]);
    if (!bigger) return false;
    if (used) std::memcpy(bigger.get(), bytes_.get(), used);
    bytes_ = std::move(bigger);
    capacity_ = grown;
    return true;
  }

  std::unique_ptr<unsigned char[]> bytes_;
  size_t capacity_ = 0;
};

// Decodes the entry whose header was just read into `held` (or, when it is
// null, a chunk at a time through a small buffer, for its CRC alone);
// returns the problem in words. `size` receives the bytes decoded.
std::string DecodeEntry(AceReader& ace, const AceWalkEntry& entry, uint32_t bytesLeft, EntryBuffer* held,
                        size_t* size) {
  *size = 0;
  if (entry.flags & kAceFlagRefused) return "refused entry";
  if (entry.method > kAceMethodLz77) return "unknown method " + std::to_string(entry.method);
  // The first piece of a continued entry lies in this input too.
  if (entry.packedSize > bytesLeft) return "read error: the archive ends inside the entry";
  InitEntry(ace);
  if (ace.errorCode != kAceOk) return ErrorWords(ace, ace.errorCode, entry);
  // Memory follows the bytes that are really there, not the header's claim,
  // and stops at what the walk holds at all. The chunks are decoded straight
  // into the entry's bytes.
  const size_t hint = std::min<uint64_t>(entry.unpackedSize, uint64_t{entry.packedSize} * 4 + kAceChunkBytes);
  if (held && !held->Room(0, std::min(hint + kAceChunkBytes, kAceWalkHoldLimit))) return "out of memory";
  unsigned char chunk[kAceChunkBytes];
  size_t decoded = 0;
  for (;;) {
    unsigned char* room = chunk;
    if (held) {
      if (decoded + kAceChunkBytes > kAceWalkHoldLimit)
        return "entry larger than " + std::to_string(kAceWalkHoldLimit >> 20) + " MiB: too large to hold in memory";
      room = held->Room(decoded, kAceChunkBytes);
      if (!room) return "out of memory";
    }
    const uint32_t n = DecodeChunk(ace, room, kAceChunkBytes);
    decoded += n;
    *size = decoded;
    if (ace.errorCode != kAceOk) return ErrorWords(ace, ace.errorCode, entry);
    if (n == 0 || decoded > entry.unpackedSize) break;
  }
  if (decoded != entry.unpackedSize)
    return "size mismatch: the data does not decode to the " + std::to_string(entry.unpackedSize) +
           " bytes its header states";
  if (ace.dataCrc != entry.dataCrc) return "CRC mismatch";
  return std::string();
}

}  // namespace

bool WalkAceArchive(const unsigned char* bytes, uint32_t size, AceWalkDecode decode, const AceWalkVisitor& visit,
                    std::string* error) {
  AceReader ace;
  return WalkAceArchive(ace, bytes, size, decode, visit, error);
}

bool WalkAceArchive(AceReader& ace, const unsigned char* bytes, uint32_t size, AceWalkDecode decode,
                    const AceWalkVisitor& visit, std::string* error) {
  MemoryStream input;
  input.Open("archive", 0);
  input.SetData(bytes, size, false);
  error->clear();
  if (!SetUpAceReader(ace, &input)) {
    *error = "out of memory";
    return false;
  }
  bool ok = true;
  if (!FindArchive(ace)) {
    *error = "no ACE archive found (no main header with a valid CRC in the first 64 KiB)";
    ok = false;
  } else if (ace.volumeNumber != 0) {
    *error = "the archive is a later volume (" + std::to_string(ace.volumeNumber) + ") of a multi-volume set";
    ok = false;
  }
  EntryBuffer held;
  while (ok) {
    const uint64_t next = NextHeaderOffset(ace);
    if (!ReadHeader(ace, true)) {
      // The clean end is the last entry's packed bytes ending the input.
      if (next < size) {
        *error = "damaged header at offset " + std::to_string(next);
        ok = false;
      } else if (next >= kAceOffsetLimit) {
        *error = "damaged header: its packed size wraps round to offset " + std::to_string(next - kAceOffsetLimit);
        ok = false;
      } else if (next > size) {
        *error = "read error: the archive ends inside the last entry";
        ok = false;
      }
      break;
    }
    if (ace.header.type != 1) continue;
    const AceWalkEntry entry = EntryFromHeader(ace.header, ace.packedLeft);
    std::string problem = NameProblem(ace.header);
    size_t decoded = 0;
    if (decode != AceWalkDecode::kNone && problem.empty()) {
      const uint32_t here = static_cast<uint32_t>(input.Seek(0, 1));
      try {
        problem = DecodeEntry(ace, entry, size - here, decode == AceWalkDecode::kHold ? &held : nullptr, &decoded);
      } catch (const std::bad_alloc&) {
        problem = "out of memory";
      }
    }
    // A failing entry shows what it decoded before it failed.
    AceEntryBytes data;
    if (decode == AceWalkDecode::kHold) data = {held.data(), decoded, held.capacity()};
    visit(entry, data, problem);
    if (!problem.empty()) ok = false;
    if (ace.errorCode != kAceOk) {
      *error = "stopped after " + entry.name + ": " + ErrorWords(ace, ace.errorCode, entry);
      break;
    }
  }
  CleanUpAceReader(ace);
  return ok;
}
