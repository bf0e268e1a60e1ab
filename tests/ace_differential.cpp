/*
 * Decodes one archive twice, once through the reader's own decoder and once through the plain one,
 * and describes the first mismatch found between the two records. Both walks share the reader's
 * set-up, archive search and header reading, and switch only in how an entry is started and
 * decoded. A reader handed in through the bounds serves both walks in turn, so each walk sets it
 * up afresh and cleans it up before returning.
 */
#include "ace_differential.h"

#include <vector>

#include "ace_plain_decoder.h"
#include "archive/ace_reader.h"

namespace ace_fixture {
namespace {

struct Step {
  std::vector<unsigned char> bytes;  // one chunk's output
  int32_t error;                     // errorCode after it
  bool operator==(const Step& o) const { return bytes == o.bytes && error == o.error; }
};

struct EntryRecord {
  std::vector<Step> steps;
  uint32_t dataCrc = 0;
  bool operator==(const EntryRecord& o) const { return steps == o.steps && dataCrc == o.dataCrc; }
};

struct WalkRecord {
  bool setUp = false;
  std::vector<EntryRecord> entries;
  int32_t finalError = 0;
};

// One walk as the extraction makes it, with the real decoder or the plain one.
WalkRecord Walk(const unsigned char* bytes, size_t size, const WalkBounds& bounds, bool plain) {
  WalkRecord record;
  MemoryStream input;
  input.Open("archive", 0);
  input.SetData(bytes, static_cast<uint32_t>(size), false);
  // Kept across walks, so old bytes may remain past what a chunk produces; only the first n are
  // ever recorded.
  static std::vector<unsigned char> chunk;
  chunk.resize(bounds.chunk);
  AceReader own;
  AceReader& ace = bounds.reader ? *bounds.reader : own;
  SetAceWindowBitsLimit(ace, bounds.windowBits);
  record.setUp = SetUpAceReader(ace, &input);
  // The plain calls below take no reader, so this must come first, once the reader is set up.
  if (record.setUp && plain) ace_plain::SetUp(ace);
  if (record.setUp && FindArchive(ace)) {
    // Only file entries use up the bound. ReadHeader stands last so that no further header is read
    // after an error or once the bound is reached.
    for (int entries = 0; entries < bounds.entries && ace.errorCode == kAceOk && ReadHeader(ace, true);) {
      if (ace.header.type != 1) continue;
      ++entries;
      EntryRecord entry;
      plain ? ace_plain::InitEntry() : InitEntry(ace);
      for (int k = 0; k < bounds.chunks && ace.errorCode == kAceOk; ++k) {
        const uint32_t n =
            plain ? ace_plain::DecodeChunk(chunk.data(), bounds.chunk) : DecodeChunk(ace, chunk.data(), bounds.chunk);
        // Recorded before the test for zero, so the error code of an empty last chunk is compared
        // too.
        entry.steps.push_back({std::vector<unsigned char>(chunk.begin(), chunk.begin() + n), ace.errorCode});
        if (n == 0) break;
      }
      entry.dataCrc = plain ? ace_plain::DataCrc() : ace.dataCrc;
      record.entries.push_back(entry);
    }
  }
  // Taken before clean-up, so that it shows how the walk itself ended.
  record.finalError = ace.errorCode;
  CleanUpAceReader(ace);
  return record;
}

}  // namespace

std::string CompareDecoders(const unsigned char* bytes, size_t size, const WalkBounds& bounds) {
  const WalkRecord hot = Walk(bytes, size, bounds, false);
  const WalkRecord plain = Walk(bytes, size, bounds, true);
  // Equal counts are settled first, here and for chunks and bytes below, because the loops index
  // both records by the size of one.
  if (hot.entries.size() != plain.entries.size())
    return "entries decoded: " + std::to_string(hot.entries.size()) + " against " +
           std::to_string(plain.entries.size());
  for (size_t e = 0; e < hot.entries.size(); ++e) {
    const EntryRecord& a = hot.entries[e];
    const EntryRecord& b = plain.entries[e];
    const std::string where = "entry " + std::to_string(e);
    if (a.steps.size() != b.steps.size())
      return where + ": chunks " + std::to_string(a.steps.size()) + " against " + std::to_string(b.steps.size());
    for (size_t k = 0; k < a.steps.size(); ++k) {
      const Step& x = a.steps[k];
      const Step& y = b.steps[k];
      const std::string at = where + ", chunk " + std::to_string(k);
      if (x.bytes.size() != y.bytes.size())
        return at + ": " + std::to_string(x.bytes.size()) + " bytes against " + std::to_string(y.bytes.size());
      for (size_t i = 0; i < x.bytes.size(); ++i)
        if (x.bytes[i] != y.bytes[i]) return at + ": byte " + std::to_string(i) + " differs";
      if (x.error != y.error) return at + ": error " + std::to_string(x.error) + " against " + std::to_string(y.error);
    }
    if (a.dataCrc != b.dataCrc) return where + ": data CRC differs";
  }
  // Catches a difference that arises after the last recorded chunk, such as in reading the next
  // header.
  if (hot.finalError != plain.finalError)
    return "final error " + std::to_string(hot.finalError) + " against " + std::to_string(plain.finalError);
  return std::string();
}

}  // namespace ace_fixture
