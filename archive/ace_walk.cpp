#include "archive/ace_walk.h"

#include "archive/ace_reader.h"

namespace {

constexpr uint32_t kChunk = 2048;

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

// Decodes the entry whose header was just read; returns the problem in words.
std::string DecodeEntry(const AceWalkEntry& entry, uint32_t bytesLeft, std::vector<unsigned char>* data) {
  if (entry.flags & kAceFlagRefused) return "refused entry";
  if (entry.method > 1) return "unknown method " + std::to_string(entry.method);
  if (entry.packedSize > bytesLeft && !(entry.flags & kAceFlagContinued))
    return "read error: the archive ends inside the entry";
  InitEntry();
  data->reserve(entry.unpackedSize);
  if (Ace.errorCode != kAceOk) return ErrorWords(Ace.errorCode);
  unsigned char chunk[kChunk];
  for (;;) {
    const uint32_t n = DecodeChunk(chunk, kChunk);
    if (Ace.errorCode != kAceOk) return ErrorWords(Ace.errorCode);
    if (n == 0) break;
    data->insert(data->end(), chunk, chunk + n);
    if (data->size() > entry.unpackedSize) break;
  }
  if (data->size() != entry.unpackedSize || Ace.dataCrc != entry.dataCrc) return "CRC mismatch";
  return std::string();
}

}  // namespace

bool WalkAceArchive(const unsigned char* bytes, uint32_t size, bool decode, const AceWalkVisitor& visit,
                    std::string* error) {
  MemoryStream input;
  input.Open("archive", 0);
  input.SetData(bytes, size, false);
  error->clear();
  if (!SetUpAceReader(&input)) {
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
  std::vector<unsigned char> data;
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
    if (Ace.header.type != 1) continue;
    const AceWalkEntry entry = EntryFromHeader(Ace.header);
    data.clear();
    std::string problem;
    if (decode) {
      const uint32_t here = static_cast<uint32_t>(input.Seek(0, 1));
      problem = DecodeEntry(entry, size - here, &data);
    }
    visit(entry, data, problem);
    if (!problem.empty()) ok = false;
    if (Ace.errorCode != kAceOk) {
      *error = "stopped after " + entry.name + ": " + ErrorWords(Ace.errorCode);
      break;
    }
  }
  CleanUpAceReader();
  return ok;
}
