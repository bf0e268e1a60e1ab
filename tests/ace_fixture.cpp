/*
 * Builds ACE archives as byte strings, from single bits up to whole entries, and decodes them
 * through the reader. Header bodies are put together field by field and wrapped by Frame, which
 * adds CRC and length last; an entry is such a header followed by its packed bytes. FileEntry
 * values stay plain data until they are serialized, so a test can bend a field first and still get
 * a matching header CRC.
 */
#include "ace_fixture.h"

#include "archive/ace_crc.h"
#include "archive/ace_reader.h"

namespace ace_fixture {

std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Bits 23 to 30 of the state are used, because the low bits of such a sequence repeat after
    // short periods.
    s[i] = static_cast<char>(seed >> 23);
  }
  return s;
}

// Sends the low `count` bits of value, highest first; count may be at most 32. On a fresh writer
// Put(5, 3) sets bits 31 and 29, making the word 0xA0000000.
void BitWriter::Put(uint32_t value, int count) {
  for (int k = count - 1; k >= 0; --k) {
    // Starting at 32 makes the first bit open a word; a field may also straddle two words.
    if (used_ == 32) {
      words_.push_back(0);
      used_ = 0;
    }
    if ((value >> k) & 1) words_.back() |= 1u << (31 - used_);
    ++used_;
  }
}

void BitWriter::PutBits(const char* bits) {
  for (const char* p = bits; *p; ++p) Put(*p == '1' ? 1 : 0, 1);
}

std::string BitWriter::Bytes() const {
  std::string s;
  for (uint32_t w : words_) Put32(s, w);
  Put32(s, 0);
  return s;
}

void PutWidths(BitWriter& out, const std::map<int, int>& widths, int base, int sentN, int highest) {
  static const char* const kDifference[4] = {"0", "10", "110", "1110"};
  const int n = sentN < highest ? sentN : highest;
  out.Put(static_cast<uint32_t>(sentN), 9);
  out.Put(static_cast<uint32_t>(base), 4);
  out.Put(4, 4);  // P
  for (int w : {1, 2, 3, 4, 4}) out.Put(static_cast<uint32_t>(w), 3);
  std::vector<int> differences;
  int previous = 0;
  for (int i = 0; i <= n; ++i) {
    auto it = widths.find(i);
    const int w = it == widths.end() ? 0 : it->second - base;
    // Widths go out as steps from the previous symbol, modulo 4, with 0 for an absent symbol. With
    // base 3 and final widths 5, 4 and none, the offsets 2, 1, 0 give 2, 3, 3. The second % is
    // needed because C++ keeps the sign of a negative remainder.
    differences.push_back(((w - previous) % 4 + 4) % 4);
    previous = w;
  }
  for (size_t i = 0; i < differences.size();) {
    size_t run = 0;
    while (i + run < differences.size() && differences[i + run] == 0) ++run;
    // Four bits hold the run less 4, so one escape covers 4 to 19 zeros. A run of 21 becomes one
    // escape for 19 and two single "0" codes.
    if (run >= 4) {
      const size_t r = run < 19 ? run : 19;
      out.PutBits("1111");
      out.Put(static_cast<uint32_t>(r - 4), 4);
      i += r;
    } else {
      out.PutBits(kDifference[differences[i]]);
      ++i;
    }
  }
}

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string Frame(uint8_t type, uint16_t flags, const std::string& body) {
  std::string inner;
  inner += static_cast<char>(type);
  Put16(inner, flags);
  inner += body;
  std::string frame;
  // The CRC covers type, flags and body but not the length field, and only its low 16 bits are
  // stored. The length counts the same bytes, so a 5-byte body gives 8.
  Put16(frame, AceCrc32(0xFFFFFFFFu, inner.data(), static_cast<uint32_t>(inner.size())) & 0xFFFF);
  Put16(frame, static_cast<uint32_t>(inner.size()));
  return frame + inner;
}

std::string MainHeader(uint16_t flags, uint8_t volume) {
  std::string body = "**ACE**";
  body += '\x14';  // versions and host
  body += '\x14';
  body += '\x02';
  body += static_cast<char>(volume);
  Put32(body, 0x2A5B3C4D);  // creation time
  Put16(body, 0);
  Put16(body, 0);
  Put32(body, 0);
  body += '\x04';
  body += "note";
  return Frame(0, flags, body);
}

std::string FileHeader(const FileEntry& e) {
  std::string body;
  // A negative override means the real size; anything else is written as given, so the header can
  // disagree with the bytes that follow.
  Put32(body,
        e.packedSizeField < 0 ? static_cast<uint32_t>(e.packed.size()) : static_cast<uint32_t>(e.packedSizeField));
  Put32(body, e.unpackedSize);
  Put32(body, 0x12345678);  // file time
  Put32(body, 0x20);        // attributes
  Put32(body, e.dataCrc);
  body += static_cast<char>(e.method);
  body += '\x02';  // quality
  Put16(body, e.parameter);
  Put16(body, 0);
  Put16(body, e.nameLengthField < 0 ? static_cast<uint32_t>(e.name.size()) : static_cast<uint32_t>(e.nameLengthField));
  body += e.name;
  return Frame(1, e.flags, body);
}

std::string Entry(const FileEntry& e) { return FileHeader(e) + e.packed; }

FileEntry Stored(const std::string& name, const std::string& data) {
  FileEntry e;
  e.name = name;
  e.packed = data;
  e.unpackedSize = static_cast<uint32_t>(data.size());
  e.dataCrc = AceCrc32(0xFFFFFFFFu, data.data(), static_cast<uint32_t>(data.size()));
  e.method = 0;
  return e;
}

// Size and CRC come from the expected output, while the packed bytes are replaced: 300 packed
// bytes for 10000 expected give an unpacked size of 10000.
FileEntry Lz77(const std::string& name, const std::string& packed, const std::string& expected) {
  FileEntry e = Stored(name, expected);
  e.packed = packed;
  e.method = 1;
  return e;
}

void Borrow(MemoryStream& stream, const std::string& bytes) {
  stream.Open("temp.ace", 0);
  stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
}

std::vector<Decoded> DecodeArchive(AceReader& ace, const std::string& bytes, uint32_t chunkSize, int maxChunks) {
  std::vector<Decoded> out;
  MemoryStream input;
  Borrow(input, bytes);
  std::vector<unsigned char> chunk(chunkSize + 16);
  if (SetUpAceReader(ace, &input) && FindArchive(ace)) {
    while (ace.errorCode == kAceOk && ReadHeader(ace, true)) {
      if (ace.header.type != 1) continue;
      Decoded d;
      // The name length is a field of the archive and may exceed the bytes that came with the
      // header, so the smaller count is used.
      const uint32_t kept =
          ace.header.nameLength < ace.header.restLength ? ace.header.nameLength : ace.header.restLength;
      d.name.assign(reinterpret_cast<const char*>(ace.header.rest), kept);
      InitEntry(ace);
      // An entry that fails here is left out of the result, whereas one that fails while decoding
      // is kept with the bytes it produced.
      if (ace.errorCode != kAceOk) break;
      for (int k = 0; k < maxChunks && ace.errorCode == kAceOk; ++k) {
        const uint32_t got = DecodeChunk(ace, chunk.data(), chunkSize);
        if (got == 0) break;
        d.data.append(reinterpret_cast<const char*>(chunk.data()), got);
      }
      d.crcMatched = ace.dataCrc == ace.header.dataCrc;
      out.push_back(d);
    }
  }
  CleanUpAceReader(ace);
  return out;
}

}  // namespace ace_fixture
