// Byte-level ACE fixtures built by hand: an MSB-first bit writer, header
// frames with their CRCs, and a small driver that decodes every entry. Kept
// apart from the archiver so that the decoder tests stand on their own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archive/ace_reader.h"
#include "archive/stream.h"

namespace ace_fixture {

// n deterministic pseudo-random bytes (a linear congruential sequence).
std::string Pattern(size_t n, uint32_t seed);

// Bits go into 32-bit words from the top down; each word is stored
// little-endian, as the decoder reads them.
class BitWriter {
 public:
  void Put(uint32_t value, int count);
  void PutBits(const char* bits);  // e.g. "1101"
  // The words so far plus one spare zero word, so that look-ahead past the
  // last field reads zeros.
  std::string Bytes() const;

 private:
  std::vector<uint32_t> words_;
  int used_ = 32;  // bits used in the last word
};

// Sends a code-width table: the 9-bit count N, the base W, and P = 4 with the
// pre-code widths 1,2,3,4,4, whose codes are (worked out by hand from the
// table builder's sort): difference 0 "0", 1 "10", 2 "110", 3 "1110", and the
// run escape "1111" + 4 bits. `widths` maps symbols to their final widths
// (each W+1..W+3); widths are sent for symbols 0..min(sentN, highest).
void PutWidths(BitWriter& out, const std::map<int, int>& widths, int base, int sentN, int highest);

// Little-endian fields.
void Put16(std::string& s, uint32_t v);
void Put32(std::string& s, uint32_t v);

// A header frame around type, flags and body, with its CRC and length.
std::string Frame(uint8_t type, uint16_t flags, const std::string& body);
std::string MainHeader(uint16_t flags = 0x9000, uint8_t volume = 0);

struct FileEntry {
  uint16_t flags = 0x8001;
  std::string name = "file.bin";
  std::string packed;  // the bytes after the header
  uint32_t unpackedSize = 0;
  uint32_t dataCrc = 0;
  uint8_t method = 0;
  uint16_t parameter = 10;       // dictionary 2^(10 + low 4 bits)
  int64_t packedSizeField = -1;  // -1: the size of `packed`
  int32_t nameLengthField = -1;  // -1: the size of `name`
};
std::string FileHeader(const FileEntry& e);
std::string Entry(const FileEntry& e);  // header and packed bytes
FileEntry Stored(const std::string& name, const std::string& data);
FileEntry Lz77(const std::string& name, const std::string& packed, const std::string& expected);

// A stream borrowing `bytes`, which must outlive it.
void Borrow(MemoryStream& stream, const std::string& bytes);

struct Decoded {
  std::string name;
  std::string data;
  bool crcMatched = false;
};

// Set-up, search and the walk over all file entries with `ace`, chunk by
// chunk (at most `maxChunks` per entry). Returns the entries decoded;
// ace.errorCode tells how the walk ended.
std::vector<Decoded> DecodeArchive(AceReader& ace, const std::string& bytes, uint32_t chunkSize = 2048,
                                   int maxChunks = 1 << 20);

}  // namespace ace_fixture
