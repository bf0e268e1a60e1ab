#include "archive/ace_walk.h"

#include <memory>
#include <new>

#include "archive/ace_reader.h"

namespace {

AceWalkEntry EntryFromHeader(const AceHeader& h) {
  AceWalkEntry e;
  const uint32_t nameLength = h.nameLength < h.restLength ? h.nameLength : h.restLength;
  e.name.assign(reinterpret_cast<const char*>(h.rest), nameLength);
  e.flags = h.flags;
  e.method = h.method;
  e.methodParameter = h.methodParameter;
  e.packedSize = h.packedSize;
  e.unpackedSize = h.unpackedSize;
  e.attributes = h.attributes;
  e.dataCrc = h.dataCrc;
  return e;
}

std::string ErrorWords(int32_t code) {
  switch (code) {
    case kAceNoMemory:
      return "dictionary too large";
    case kAceReadError:
      return "read error";
    case kAceRefused:
      return "refused entry";
    default:
      return "decoder error " + std::to_string(code);
  }
}

// Decodes the entry whose header was just read straight into `buffer`
// (kAceWalkPiece + kAceChunkBytes bytes), handing it over whenever fewer than
// a chunk's bytes are free. Returns the problem in words; `refused` tells that
// the sink refused the bytes.
std::string DecodeEntry(const AceWalkEntry& entry, uint32_t bytesLeft, unsigned char* buffer, AceWalkSink* sink,
                        bool* refused) {
  if (entry.flags & kAceFlagRefused) return "refused entry";
  if (entry.method > kAceMethodLz77) return "unknown method " + std::to_string(entry.method);
  if (entry.packedSize > bytesLeft && !(entry.flags & kAceFlagContinued))
    return "read error: the archive ends inside the entry";
  InitEntry();
  if (Ace.errorCode != kAceOk) return ErrorWords(Ace.errorCode);
  uint64_t produced = 0;
  size_t held = 0;
  std::string refusal;
  for (;;) {
    const uint32_t n = DecodeChunk(buffer + held, kAceChunkBytes);
    held += n;
    produced += n;
    if (Ace.errorCode != kAceOk) return ErrorWords(Ace.errorCode);
    if ((n == 0 || held >= kAceWalkPiece) && held > 0) {
      if (!sink->Take(buffer, held, &refusal)) {
        *refused = true;
        return refusal;
      }
      held = 0;
    }
    if (n == 0) break;
  }
  if (produced != entry.unpackedSize || Ace.dataCrc != entry.dataCrc) return "CRC mismatch";
  return std::string();
}

// Gathers an entry for the visitor, as far as the hold limit goes.
class GatherSink : public AceWalkSink {
 public:
  explicit GatherSink(const AceWalkVisitor& visit) : visit_(visit) {}
  void Begin(const AceWalkEntry&) override { data_.clear(); }
  bool Take(const unsigned char* bytes, size_t count, std::string* refusal) override {
    if (count > kAceWalkHoldLimit - data_.size()) {
      *refusal = "entry larger than " + std::to_string(kAceWalkHoldLimit >> 20) + " MiB: too large to hold in memory";
      return false;
    }
    data_.insert(data_.end(), bytes, bytes + count);
    return true;
  }
  void End(const AceWalkEntry& entry, const std::string& problem) override { visit_(entry, data_, problem); }

 private:
  const AceWalkVisitor& visit_;
  std::vector<unsigned char> data_;
};

}  // namespace

bool WalkAceArchive(const unsigned char* bytes, uint32_t size, bool decode, AceWalkSink* sink, std::string* error) {
  MemoryStream input;
  input.Open("archive", 0);
  input.SetData(bytes, size, false);
  error->clear();
  // Room for one more chunk behind a full piece.
  const std::unique_ptr<unsigned char[]> buffer(
      decode ? new (std::nothrow) unsigned char[kAceWalkPiece + kAceChunkBytes] : nullptr);
  if (!SetUpAceReader(&input) || (decode && !buffer)) {
    *error = "out of memory";
    CleanUpAceReader();
    return false;
  }
  bool ok = true;
  if (!FindArchive()) {
    *error = "no ACE archive found (no main header with a valid CRC in the first 64 KiB)";
    ok = false;
  } else if (Ace.volumeNumber != 0) {
    *error = "the archive is a later volume (" + std::to_string(Ace.volumeNumber) + ") of a multi-volume set";
    ok = false;
  }
  while (ok) {
    const uint32_t position = static_cast<uint32_t>(input.Seek(0, 1));
    const uint64_t next = uint64_t{position} + Ace.packedLeft;
    if (!ReadHeader(true)) {
      // The clean end is the last entry's packed bytes ending the input.
      if (next < size) {
        *error = "damaged header at offset " + std::to_string(next);
        ok = false;
      } else if (next > size) {
        *error = "read error: the archive ends inside the last entry";
        ok = false;
      }
      break;
    }
    if (Ace.header.type != kAceFileHeaderType) continue;
    const AceWalkEntry entry = EntryFromHeader(Ace.header);
    sink->Begin(entry);
    std::string problem;
    bool refused = false;
    if (decode) {
      const uint32_t here = static_cast<uint32_t>(input.Seek(0, 1));
      problem = DecodeEntry(entry, size - here, buffer.get(), sink, &refused);
    }
    sink->End(entry, problem);
    if (!problem.empty()) ok = false;
    // An entry left half decoded leaves the window of a solid archive behind.
    if (Ace.errorCode != kAceOk || refused) {
      *error = "stopped after " + entry.name + ": " + (refused ? problem : ErrorWords(Ace.errorCode));
      break;
    }
  }
  CleanUpAceReader();
  return ok;
}

bool WalkAceArchive(const unsigned char* bytes, uint32_t size, bool decode, const AceWalkVisitor& visit,
                    std::string* error) {
  GatherSink sink(visit);
  return WalkAceArchive(bytes, size, decode, &sink, error);
}
