#include "archive/ace_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ace_fixture.h"
#include "archive/ace_crc.h"
#include "archive/ace_window.h"

using namespace ace_fixture;

namespace {

// The textbook bit-at-a-time form, to hold the sliced one against.
uint32_t BitwiseCrc(uint32_t reg, const std::string& s) {
  for (unsigned char c : s) {
    reg ^= c;
    for (int k = 0; k < 8; ++k) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
  }
  return reg;
}

// Opens a reader on `bytes` (kept alive by the caller) for the tests that
// drive it step by step.
class Reader {
 public:
  explicit Reader(const std::string& bytes) {
    Borrow(input, bytes);
    ok = SetUpAceReader(ace, &input);
  }
  AceReader ace;
  MemoryStream input;
  bool ok;
};

TEST(AceCrc32, CheckValuesAndSlicedAgreesWithBitwise) {
  EXPECT_EQ(AceCrc32(0xFFFFFFFFu, "abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(AceCrc32(0xFFFFFFFFu, "", 0), 0xFFFFFFFFu);
  const std::string data = Pattern(1000, 7);
  for (size_t offset : {0, 1, 3, 5}) {
    for (size_t length : {1,   7,   8,   9,   15,  16,  17,  63,  64,  65,  79,  80, 127,
                          128, 129, 200, 255, 256, 257, 319, 320, 511, 512, 527, 995}) {
      const std::string piece = data.substr(offset, length);
      EXPECT_EQ(AceCrc32(0x12345678u, piece.data(), static_cast<uint32_t>(length)), BitwiseCrc(0x12345678u, piece))
          << offset << " " << length;
      // The copying pass: the same register, the bytes copied and nothing past them.
      std::string copy(length + 1, '\x5A');
      EXPECT_EQ(AceCrc32Copy(0x12345678u, piece.data(), static_cast<uint32_t>(length), &copy[0]),
                BitwiseCrc(0x12345678u, piece))
          << offset << " " << length;
      EXPECT_EQ(copy, piece + '\x5A') << offset << " " << length;
    }
  }
  // Continuing the register over pieces is the same as one pass.
  const uint32_t whole = AceCrc32(0xFFFFFFFFu, data.data(), 1000);
  EXPECT_EQ(AceCrc32(AceCrc32(0xFFFFFFFFu, data.data(), 333), data.data() + 333, 667), whole);
}

TEST(AceReadHeader, DecodesMainAndFileHeaders) {
  FileEntry e = Stored("dir\\name.txt", "hello");
  e.flags = 0x8001;
  const std::string bytes = MainHeader(0x9000, 0) + Entry(e);
  Reader r(bytes);
  AceReader& ace = r.ace;
  ASSERT_TRUE(r.ok);
  ASSERT_TRUE(ReadHeader(ace, true));
  EXPECT_EQ(ace.header.type, 0);
  EXPECT_EQ(ace.header.flags, 0x9000);
  EXPECT_EQ(std::string(ace.header.signature, 7), "**ACE**");
  EXPECT_EQ(ace.header.volumeNumber, 0);
  EXPECT_EQ(ace.header.creationTime, 0x2A5B3C4Du);
  EXPECT_EQ(ace.header.textLength, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.restLength), "note");
  EXPECT_EQ(ace.packedLeft, 0u);

  ASSERT_TRUE(ReadHeader(ace, true));
  EXPECT_EQ(ace.header.type, 1);
  EXPECT_EQ(ace.header.packedSize, 5u);
  EXPECT_EQ(ace.packedLeft, 5u);
  EXPECT_EQ(ace.header.unpackedSize, 5u);
  EXPECT_EQ(ace.header.fileTime, 0x12345678u);
  EXPECT_EQ(ace.header.attributes, 0x20u);
  EXPECT_EQ(ace.header.dataCrc, e.dataCrc);
  EXPECT_EQ(ace.header.method, 0);
  EXPECT_EQ(ace.header.quality, 2);
  EXPECT_EQ(ace.header.methodParameter, 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.nameLength), "dir\\name.txt");

  // The packed bytes nobody read are passed over; then the input ends.
  EXPECT_FALSE(ReadHeader(ace, true));
}

TEST(AceReadHeader, BadCrcOtherTypesAndHeadersWithoutPackedSize) {
  std::string damaged = Entry(Stored("a", "xyz"));
  damaged[12] ^= 0x40;  // inside the unpacked size
  // A header of another type with packed bytes, and a file header without
  // flag bit 0 directly followed by the next header.
  const std::string other = Frame(5, 0x0001, std::string("\x03\x00\x00\x00", 4)) + "PKD";
  FileEntry bare = Stored("b", "");
  bare.flags = 0x8000;
  const std::string bytes = other + FileHeader(bare) + Entry(Stored("c", "q")) + damaged;
  Reader r(bytes);
  AceReader& ace = r.ace;
  ASSERT_TRUE(ReadHeader(ace, true));
  EXPECT_EQ(ace.header.type, 5);
  EXPECT_EQ(ace.packedLeft, 3u);
  ASSERT_TRUE(ReadHeader(ace, true));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.nameLength), "b");
  EXPECT_EQ(ace.packedLeft, 0u);
  ASSERT_TRUE(ReadHeader(ace, true));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.nameLength), "c");
  const int32_t damagedAt = r.input.Seek(0, 1) + 1;
  EXPECT_FALSE(ReadHeader(ace, true));
  // Without the check the same header is decoded in full but still reported.
  r.input.Seek(static_cast<uint32_t>(damagedAt), 0);
  ace.packedLeft = 0;
  EXPECT_FALSE(ReadHeader(ace, false));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.nameLength), "a");
  EXPECT_EQ(ace.errorCode, kAceOk);
}

// The input only moves forward: a packed size that would take it back (by
// wrapping round 2^32) or past the end is the last header read, the input
// left at its end, so that a loop over ReadHeader ends.
TEST(AceReadHeader, APackedSizeNeverLeadsBackOrPastTheEnd) {
  const std::string lead = Entry(Stored("a", "first"));
  const uint32_t frame = 11;  // CRC, N, type, flags, packed size
  struct Case {
    const char* what;
    uint32_t packedSize;  // of the header after `lead`
    uint32_t trailing;    // bytes behind that header
    bool nextRead;        // a header after it is read
  };
  const Case cases[] = {
      {"back onto itself", 0u - frame, 0, false},
      {"back onto the header before", 0u - frame - static_cast<uint32_t>(lead.size()), 0, false},
      {"back by one byte", 0xFFFFFFFFu, 0, false},
      {"one byte past the end", 1, 0, false},
      {"the largest size", 0xFFFFFFFFu - frame, 0, false},
      {"over what follows, to its end", 8, 8, false},
      {"over three bytes to the next header", 3, 3, true},
  };
  const std::string next = Entry(Stored("b", "second"));
  for (const Case& c : cases) {
    std::string body;
    Put32(body, c.packedSize);
    const std::string odd = Frame(2, 0x0001, body);
    ASSERT_EQ(odd.size(), frame);
    const std::string bytes = lead + odd + std::string(c.trailing, 'P') + (c.nextRead ? next : "");
    Reader r(bytes);
    AceReader& ace = r.ace;
    ASSERT_TRUE(ReadHeader(ace, true)) << c.what;
    ASSERT_TRUE(ReadHeader(ace, true)) << c.what;
    EXPECT_EQ(ace.header.type, 2) << c.what;
    EXPECT_EQ(ace.packedLeft, c.packedSize) << c.what;
    EXPECT_EQ(ReadHeader(ace, true), c.nextRead) << c.what;
    if (c.nextRead) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.nameLength), "b") << c.what;
    } else {
      EXPECT_EQ(r.input.Seek(0, 1), static_cast<int32_t>(bytes.size())) << c.what;
      EXPECT_FALSE(ReadHeader(ace, true)) << c.what;
    }
    EXPECT_EQ(ace.errorCode, kAceOk) << c.what;
  }
}

TEST(AceReadHeader, LongHeadersKeepTheStoredNameLength) {
  struct Case {
    size_t nameBytes;       // bytes of name present in the header
    uint32_t storedLength;  // the name length field
    size_t restLength;      // name bytes the record keeps
  };
  const Case cases[] = {
      {600, 600, 600},                    // beyond the entry name buffer
      {3000, 3000, kAceHeaderKeep - 31},  // beyond the kept header bytes too
      {5, 400, 5},                        // beyond the header's own bytes
      {4, 65535, 4},
  };
  for (const Case& c : cases) {
    std::string body;
    Put32(body, 0);
    for (int k = 0; k < 4; ++k) Put32(body, 0);
    body += std::string("\x00\x00\x0A\x00\x00\x00", 6);
    Put16(body, c.storedLength);
    body += std::string(c.nameBytes, 'n');
    const std::string bytes = Frame(1, 0x0001, body) + Entry(Stored("next", "z"));
    Reader r(bytes);
    AceReader& ace = r.ace;
    ASSERT_TRUE(ReadHeader(ace, true)) << c.nameBytes;
    // Not cut to what fits: whoever forms the name must see that it does not.
    EXPECT_EQ(ace.header.nameLength, c.storedLength) << c.nameBytes;
    EXPECT_EQ(ace.header.restLength, c.restLength) << c.nameBytes;
    // Every byte of a long header was read: the next one follows.
    ASSERT_TRUE(ReadHeader(ace, true)) << c.nameBytes;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.nameLength), "next");
  }
}

TEST(AceFindArchive, SearchesTheFirst64KiB) {
  const std::string archive = MainHeader(0x9000, 3) + Entry(Stored("x", "data"));
  std::string falseSignature = "junk**ACE**junk";  // a candidate whose CRC fails
  // A candidate that claims a header longer than the kept bytes: its tail runs
  // through the reader's scratch buffer, which must not disturb the search.
  std::string longCandidate = std::string("\x00\x00\xF0\x10\x00\x00\x90", 7) + "**ACE**";
  struct Case {
    const char* what;
    std::string bytes;
    bool found;
  };
  const Case cases[] = {
      {"at the start", archive, true},
      {"after 100 bytes", Pattern(100, 1) + archive, true},
      {"after false signatures", falseSignature + Pattern(2000, 2) + falseSignature + archive, true},
      {"after a long false candidate", longCandidate + Pattern(30, 3) + archive + Pattern(6000, 8), true},
      {"signature ending at 64 KiB", Pattern(65536 - 14, 4) + archive, true},
      {"signature crossing 64 KiB", Pattern(65536 - 13, 5) + archive, false},
      {"signature beyond 64 KiB", Pattern(70000, 6) + archive, false},
      {"only junk", Pattern(3000, 7), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    Reader r(c.bytes);
    AceReader& ace = r.ace;
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(FindArchive(ace), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_TRUE(ace.solid) << c.what;
    EXPECT_EQ(ace.volumeNumber, 3) << c.what;
    ASSERT_TRUE(ReadHeader(ace, true)) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.nameLength), "x") << c.what;
  }
}

TEST(AceReadPacked, StopsAtTheEntryAndThenOnlyPeeks) {
  const std::string packed = Pattern(44, 9);
  const std::string bytes = Entry(Stored("a", packed)) + Entry(Stored("b", "after"));
  Reader r(bytes);
  AceReader& ace = r.ace;
  ASSERT_TRUE(ReadHeader(ace, true));
  std::vector<unsigned char> buffer(4096, 0xEE);
  EXPECT_EQ(ReadPacked(ace, buffer.data(), 4096), 44u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 44), packed);
  EXPECT_EQ(buffer[44], 0xEE);
  EXPECT_EQ(ace.packedLeft, 0u);
  const int32_t position = r.input.Seek(0, 1);
  EXPECT_EQ(ReadPacked(ace, buffer.data(), 4096), 0u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), bytes.substr(static_cast<size_t>(position), 4));
  EXPECT_EQ(buffer[4], packed[4] & 0xFF);
  EXPECT_EQ(r.input.Seek(0, 1), position);
  ASSERT_TRUE(ReadHeader(ace, true));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.nameLength), "b");
}

TEST(AceReadPacked, ContinuationHeadersJoinOneStream) {
  const std::string data = Pattern(300, 11);
  FileEntry first = Stored("split", data.substr(0, 120));
  first.flags = 0x8001 | 0x2000;
  FileEntry second = Stored("split", data.substr(120));
  const std::string bytes = Entry(first) + Entry(second) + Entry(Stored("after", "z"));
  Reader r(bytes);
  AceReader& ace = r.ace;
  ASSERT_TRUE(ReadHeader(ace, true));
  std::vector<unsigned char> buffer(500);
  // Asked across the split: the second header's size continues the count.
  EXPECT_EQ(ReadPacked(ace, buffer.data(), 100), 100u);
  EXPECT_EQ(ReadPacked(ace, buffer.data() + 100, 400), 200u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 300), data);
  EXPECT_EQ(ace.errorCode, kAceOk);
  ASSERT_TRUE(ReadHeader(ace, true));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ace.header.rest), ace.header.nameLength), "after");
}

TEST(AceReadPacked, BadContinuationHeaderIsAReadError) {
  FileEntry first = Stored("split", "abcdef");
  first.flags = 0x8001 | 0x2000;
  std::string second = Entry(Stored("split", "ghi"));
  second[0] ^= 1;  // its CRC no longer matches
  for (const std::string& tail : {second, std::string("\x01\x02", 2)}) {
    const std::string bytes = Entry(first) + tail;
    Reader r(bytes);
    AceReader& ace = r.ace;
    ASSERT_TRUE(ReadHeader(ace, true));
    unsigned char buffer[64];
    EXPECT_EQ(ReadPacked(ace, buffer, 64), 6u);
    EXPECT_EQ(ace.errorCode, kAceReadError);
    EXPECT_EQ(ReadPacked(ace, buffer, 64), 0u);
  }
}

TEST(AceSetUp, ResetsStateForTheNextArchive) {
  const std::string bytes = MainHeader() + Entry(Stored("a", "b"));
  AceReader ace;
  ace.errorCode = kAceReadError;
  ace.crcFailed = true;
  ace.packedLeft = 99;
  MemoryStream input;
  Borrow(input, bytes);
  ASSERT_TRUE(SetUpAceReader(ace, &input));
  EXPECT_EQ(ace.errorCode, kAceOk);
  EXPECT_FALSE(ace.crcFailed);
  EXPECT_EQ(ace.packedLeft, 0u);
  EXPECT_EQ(ace.windowBits, kAceMaxWindowBits);
  EXPECT_TRUE(FindArchive(ace));
}

// A kept window is handed to the next reader, but as clean as a new one:
// nothing of the archive read before may show through.
TEST(AceWindow, AKeptWindowComesBackCleared) {
  AceReader ace;
  KeepAceWindow(ace, true);
  ASSERT_TRUE(AllocateAceWindow(ace));
  unsigned char* const first = ace.window;
  const uint32_t size = ace.windowMask + 1;
  // Written as the decoder writes it, past its end and round again.
  const std::vector<unsigned char> bytes(size + 100, 0xAB);
  CopyIntoAceWindow(ace, bytes.data(), static_cast<uint32_t>(bytes.size()), kAceCrcStart);
  FreeAceWindow(ace);
  ASSERT_TRUE(AllocateAceWindow(ace));
  EXPECT_EQ(ace.window, first);
  uint32_t dirty = 0;
  for (uint32_t i = 0; i < size; ++i) dirty += ace.window[i] != 0;
  EXPECT_EQ(dirty, 0u);
  FreeAceWindow(ace);
  KeepAceWindow(ace, false);
}

}  // namespace
