/*
 * Exercises MemoryStream, a named block of bytes with a position and a length, and the
 * folder-making MakeDirs. A typical test opens a stream, writes to it, and then checks the calls'
 * results, the raw bytes from GetData and the stream's own fields. Two rules run through the
 * tests: content the stream owns is followed by zeros, and a block lent through SetData is read
 * but neither changed nor freed. The saving tests keep their files in a ScratchDir.
 */
#include "archive/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

using namespace testing_support;

namespace {

// The caller owns the stream. Its position is left behind the content, so a test must seek before
// it can read anything.
MemoryStream* Filled(const std::string& content) {
  MemoryStream* s = new MemoryStream;
  s->Open("x", 16);
  s->Write(content.data(), static_cast<uint32_t>(content.size()));
  return s;
}

TEST(MemoryStream, ClosedStreamsReportAndChangeNothing) {
  MemoryStream s;
  unsigned char* data = reinterpret_cast<unsigned char*>(&s);
  // An arbitrary start value: finding 77 again shows that the refused GetData did not touch it.
  uint32_t length = 77;
  char byte = 'q';
  EXPECT_FALSE(s.GetData(&data, &length));
  EXPECT_EQ(length, 77u);
  EXPECT_EQ(s.GetLength(), -1);
  EXPECT_FALSE(s.SetData("ab", 2, true));
  EXPECT_EQ(s.Seek(0, 1), -1);
  EXPECT_EQ(s.Read(&byte, 1), -1);
  EXPECT_EQ(s.Write(&byte, 1), -1);
  EXPECT_FALSE(s.SaveToFile(""));
  EXPECT_EQ(s.name[0], '\0');
  EXPECT_TRUE(s.ownsData);
}

TEST(MemoryStream, SeekClampsToTheLength) {
  std::unique_ptr<MemoryStream> s(Filled("0123456789"));
  // The cases share one stream, and each starts where the one before ended, so their order
  // matters. Origin 1 counts from the position: 4 + 3 is 7, and the unsigned -2 then wraps round
  // to 5. Origin 2 lands at the end whatever the offset.
  struct Case {
    uint32_t offset;
    int origin;
    int32_t expected;
  } cases[] = {
      {100, 0, 10},
      {4, 0, 4},
      {0, 1, 4},
      {3, 1, 7},
      {static_cast<uint32_t>(-2), 1, 5},
      {12345, 2, 10},
      {static_cast<uint32_t>(-100), 1, 10},  // wraps past 2^32, lands at the end
      {2, 0, 2},
      {1, 7, 2},  // unknown origin leaves the position
  };
  for (const Case& c : cases) EXPECT_EQ(s->Seek(c.offset, c.origin), c.expected) << c.offset << "/" << c.origin;
}

TEST(MemoryStream, ReadsWhatRemainsAndWritesOverOrPast) {
  std::unique_ptr<MemoryStream> s(Filled("0123456789"));
  // Zeroed, so the three bytes read below are already terminated for the string comparison.
  char buffer[32] = {};
  s->Seek(7, 0);
  EXPECT_EQ(s->Read(buffer, 10), 3);
  EXPECT_STREQ(buffer, "789");
  EXPECT_EQ(s->Read(buffer, 10), 0);

  s->Seek(2, 0);
  EXPECT_EQ(s->Write("ab", 2), 2);
  EXPECT_EQ(s->GetLength(), 10);
  // Only the last byte is left to overwrite: X replaces the 9, Y and Z extend the content from 10
  // to 12 bytes.
  s->Seek(9, 0);
  EXPECT_EQ(s->Write("XYZ", 3), 3);
  EXPECT_EQ(s->GetLength(), 12);
  unsigned char* data;
  uint32_t length;
  ASSERT_TRUE(s->GetData(&data, &length));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "01ab45678XYZ");
  EXPECT_EQ(data[length], '\0');  // owned content is followed by zeros
}

// However the content got there, the 8 bytes behind it are zero (the
// sanitizer's allocator fills new blocks with non-zero bytes).
TEST(MemoryStream, KeepsZerosBehindTheContent) {
  struct Case {
    const char* what;
    uint32_t opened, written, copied;  // copied: a copying SetData of that many bytes afterwards, 0 for none
  } cases[] = {
      {"opened large enough", 64, 10, 0},
      {"grown by writing", 4, 100, 0},
      {"grown past the doubling limit", 0x10000, 0x10001, 0},
      {"grown by a copy", 4, 0, 40},
      {"a shorter copy over longer content", 64, 50, 10},
      {"a shorter copy after growing", 4, 100, 3},
  };
  for (const Case& c : cases) {
    MemoryStream s;
    s.Open("z", c.opened);
    // One buffer feeds both calls, so it has the larger of the two sizes. Its bytes are non-zero,
    // so any left behind the content show up.
    std::vector<char> bytes(c.written > c.copied ? c.written : c.copied, 'z');
    s.Write(bytes.data(), c.written);
    if (c.copied) {
      ASSERT_TRUE(s.SetData(bytes.data(), c.copied, true)) << c.what;
    }
    unsigned char* data;
    uint32_t length;
    ASSERT_TRUE(s.GetData(&data, &length));
    ASSERT_EQ(length, c.copied ? c.copied : c.written) << c.what;
    // These 8 bytes must be there even when the content fills the capacity, so the block has to be
    // larger than capacity says.
    for (uint32_t i = length; i < length + 8; ++i) EXPECT_EQ(data[i], 0) << c.what << ", byte " << i;
    // After a shorter copy this covers the rest of the older content, such as bytes 10 to 49 when
    // 10 bytes replace 50.
    for (uint32_t i = length; i < s.capacity; ++i) ASSERT_EQ(data[i], 0) << c.what << ", byte " << i;
  }
}

// A producer writing in place (the extraction's decoder): what it leaves
// past the content is cleared, and the stream goes on as if written.
TEST(MemoryStream, RoomFilledInPlaceKeepsTheContentAndTheZerosBehindIt) {
  MemoryStream s;
  s.Open("r", 4);
  s.Write("ab", 2);
  // Room for 100 bytes behind the 2 written; the capacity of 4 has to grow, and the content must
  // survive that.
  unsigned char* room = s.Room(100);
  ASSERT_NE(room, nullptr);
  ASSERT_GE(s.capacity, 102u);
  std::memset(room, 'x', 100);
  // Of the 100 bytes offered only 60 become content. The length is now 2 + 60 = 62, the other 40
  // bytes are cleared, and the next write lands at index 62.
  s.Append(60, 100);
  s.Write("c", 1);
  unsigned char* data;
  uint32_t length;
  ASSERT_TRUE(s.GetData(&data, &length));
  ASSERT_EQ(length, 63u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 3), "abx");
  EXPECT_EQ(data[61], 'x');
  EXPECT_EQ(data[62], 'c');
  for (uint32_t i = length; i < s.capacity + 8; ++i) ASSERT_EQ(data[i], 0) << "byte " << i;

  MemoryStream borrowed;
  borrowed.Open("b", 0);
  borrowed.SetData("fixed", 5, false);
  EXPECT_EQ(borrowed.Room(1), nullptr);
  MemoryStream closed;
  EXPECT_EQ(closed.Room(1), nullptr);
}

TEST(MemoryStream, GrowsByTheRule) {
  // Twice the old capacity is taken when that is enough (1025 fits in 2048), otherwise exactly
  // what is needed (3000). From 0x10000 the step is only half the old size, which gives 0x18000.
  struct Case {
    uint32_t opened, written, capacity;
  } cases[] = {{1024, 3000, 3000}, {1024, 1025, 2048}, {0x10000, 0x10001, 0x18000}, {0, 5, 5}};
  for (const Case& c : cases) {
    MemoryStream s;
    s.Open("g", c.opened);
    std::vector<char> bytes(c.written, 'z');
    EXPECT_EQ(s.Write(bytes.data(), c.written), static_cast<int32_t>(c.written));
    EXPECT_EQ(s.capacity, c.capacity) << c.opened << " + " << c.written;
    EXPECT_EQ(s.GetLength(), static_cast<int32_t>(c.written));
  }
}

TEST(MemoryStream, CopyingSetDataGrowsAndBorrowingLeavesTheBlockAlone) {
  MemoryStream s;
  s.Open("copy", 4);
  ASSERT_TRUE(s.SetData("0123456789", 10, true));
  EXPECT_GE(s.capacity, 10u);
  EXPECT_EQ(s.GetLength(), 10);
  EXPECT_EQ(std::memcmp(s.data, "0123456789", 10), 0);

  // Only the first four bytes are lent. The two 0x5A bytes behind them would reveal a write past
  // the end.
  unsigned char block[6] = {'a', 'b', 'c', 'd', 0x5A, 0x5A};
  MemoryStream borrow;
  borrow.Open("borrow", 64);
  ASSERT_TRUE(borrow.SetData(block, 4, false));
  EXPECT_FALSE(borrow.ownsData);
  EXPECT_EQ(borrow.data, block);
  // A borrowed block is the caller's: every write is refused, within the
  // block as well as past it, and reading still works.
  struct Write {
    uint32_t at;
    const char* bytes;
  };
  // The writes start at the beginning, end exactly at the block's end, start at its end, and fall
  // inside it. A refusal returns 0 here, not the -1 of a closed stream.
  for (const Write& w : {Write{0, "zz"}, Write{2, "zz"}, Write{4, "zz"}, Write{1, "z"}}) {
    borrow.Seek(w.at, 0);
    EXPECT_EQ(borrow.Write(w.bytes, static_cast<uint32_t>(std::strlen(w.bytes))), 0) << w.at;
  }
  // A copying SetData is refused too, whether or not the new content would fit in the lent block.
  EXPECT_FALSE(borrow.SetData("xy", 2, true));
  EXPECT_FALSE(borrow.SetData("0123456789", 10, true));
  EXPECT_EQ(std::memcmp(block, "abcd\x5A\x5A", 6), 0);
  EXPECT_EQ(borrow.GetLength(), 4);
  char read[4] = {};
  borrow.Seek(0, 0);
  EXPECT_EQ(borrow.Read(read, 4), 4);
  EXPECT_EQ(std::memcmp(read, "abcd", 4), 0);
  borrow.Close();  // must not free the caller's block
  EXPECT_EQ(block[0], 'a');
}

TEST(MemoryStream, NamesAreCutTo1023Characters) {
  MemoryStream s;
  std::string longName(1500, 'n');
  s.Open(longName.c_str(), 8);
  EXPECT_EQ(std::strlen(s.name), 1023u);
}

TEST(MemoryStream, SavesUnderItsNameCreatingFolders) {
  ScratchDir scratch;
  const std::string path = scratch.At("addon\\x\\y.txt");
  MemoryStream s;
  s.Open(path.c_str(), 16);
  s.Write("hello", 5);
  EXPECT_TRUE(s.SaveToFile(""));
  EXPECT_TRUE(s.SavedCompletely());
  EXPECT_EQ(ReadFile(path), "hello");

  // An existing read-only file is replaced.
  MakeReadOnly(path);
  // The stream stays open after saving, so new content goes out under the same name.
  s.SetData("again", 5, true);
  EXPECT_TRUE(s.SaveToFile(""));
  EXPECT_EQ(ReadFile(path), "again");

  MemoryStream empty;
  empty.Open(scratch.At("empty.bin").c_str(), 0);
  EXPECT_TRUE(empty.SaveToFile(""));
  // ReadFile throws for a missing file, so this also proves that a stream without content still
  // makes one.
  EXPECT_EQ(ReadFile(scratch.At("empty.bin")), "");

  // With a prefix the folders of the name are made under it, nowhere else.
  MakeDir(scratch.At("out"));
  MemoryStream prefixed;
  prefixed.Open("sub\\p.txt", 4);
  prefixed.Write("pp", 2);
  EXPECT_TRUE(prefixed.SaveToFile(scratch.At("out\\").c_str()));
  EXPECT_EQ(ReadFile(scratch.At("out\\sub\\p.txt")), "pp");
  EXPECT_FALSE(FileExists("sub")) << "a folder was made in the current folder";
}

TEST(MakeDirs, CreatesEveryFolderButTheLastComponent) {
  ScratchDir scratch;
  MakeDirs(scratch.At("a\\b\\c.txt").c_str());
  EXPECT_TRUE(FileExists(scratch.At("a")));
  EXPECT_TRUE(FileExists(scratch.At("a\\b")));
  EXPECT_FALSE(FileExists(scratch.At("a\\b\\c.txt")));
  MakeDirs(scratch.At("nothing-here").c_str());
  EXPECT_FALSE(FileExists(scratch.At("nothing-here")));
  // Nothing follows the last backslash, so deep\er counts as a folder to make, unlike nothing-here
  // above.
  MakeDirs(scratch.At("deep\\er\\").c_str());
  EXPECT_TRUE(FileExists(scratch.At("deep\\er")));
}

}  // namespace
