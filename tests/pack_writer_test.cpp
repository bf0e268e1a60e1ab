#include "pack/pack_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pack/crc32_msb.h"
#include "pack_fixtures.h"
#include "test_support.h"

using namespace pack_fixtures;
using namespace testing_support;

namespace {

struct Record {
  std::string name;
  uint32_t dataOffset, storedSize, unpackedSize;
};

// The whole file as the game expects it, from its data area and records.
std::string PackImage(const std::string& dataArea, const std::vector<Record>& records) {
  std::string table;
  for (const Record& r : records)
    table += Le32(0) + static_cast<char>(r.name.size()) + r.name + Le32(r.dataOffset) + Le32(r.storedSize) +
             Le32(r.unpackedSize);
  uint32_t tableOffset = static_cast<uint32_t>(56 + dataArea.size());
  uint32_t end = static_cast<uint32_t>(tableOffset + table.size());
  std::string header = std::string("DOCP") + Le32(2) + Le32(0) + Le32(end) +
                       Le32(static_cast<uint32_t>(records.size())) + Le32(tableOffset) + std::string(32, '\0');
  return header + dataArea + table;
}

std::string ProvisionalHeader() { return std::string("DOCP") + Le32(2) + std::string(48, '\0'); }

bool Add(PackWriter& writer, const std::string& name, const std::string& content) {
  return AddContent(writer, name, content);
}

class PackWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { gMessages.clear(); }
  ScratchDir scratch;
};

TEST_F(PackWriterTest, TwoEntriesLandByteForByte) {
  std::string first = ContentCompressingTo(100, 40);
  ASSERT_EQ(first.size(), 100u) << "no 100-byte content compresses to 40 bytes with this zlib";
  {
    PackWriter writer(Collect);
    ASSERT_TRUE(writer.Create(scratch.At("patch13.pak").c_str()));
    EXPECT_TRUE(Add(writer, "addon\\a.txt", first));
    EXPECT_TRUE(Add(writer, "addon\\B.TXT", "0123456789"));
    writer.Finish();
    EXPECT_FALSE(writer.IsOpen());
  }
  std::string file = ReadFile(scratch.At("patch13.pak"));
  std::string expected = PackImage(Compress9(first) + "0123456789", {{"a.txt", 56, 40, 100}, {"b.txt", 96, 10, 10}});
  EXPECT_EQ(file, expected);
  ASSERT_EQ(file.size(), 150u);
  EXPECT_EQ(ReadLe32(file, 12), 150u);  // string section at the end of the file
  EXPECT_EQ(ReadLe32(file, 20), 106u);  // file table after the 50 data bytes
  EXPECT_EQ(gMessages, (std::vector<std::string>{"Creating : " + scratch.At("patch13.pak"),
                                                 "Added addon\\a.txt (40/100)", "Added addon\\B.TXT (10/10)"}));
}

TEST_F(PackWriterTest, EmptyPackAndZeroByteEntry) {
  {
    PackWriter writer;
    ASSERT_TRUE(writer.Create(scratch.At("empty.pak").c_str()));
    writer.Finish();
  }
  EXPECT_EQ(ReadFile(scratch.At("empty.pak")), PackImage("", {}));
  EXPECT_EQ(ReadFile(scratch.At("empty.pak")).size(), 56u);

  {
    PackWriter writer;
    ASSERT_TRUE(writer.Create(scratch.At("zero.pak").c_str()));
    EXPECT_TRUE(Add(writer, "addon\\empty.bin", ""));
    EXPECT_TRUE(Add(writer, "addon\\next.txt", "0123456789"));
  }  // the destructor finishes the pack
  EXPECT_EQ(ReadFile(scratch.At("zero.pak")),
            PackImage("0123456789", {{"empty.bin", 56, 0, 0}, {"next.txt", 56, 10, 10}}));
}

TEST_F(PackWriterTest, ThreeQuartersOfTheLengthIsTheLimit) {
  const std::size_t n = 200;  // three quarters: 150
  struct Case {
    std::size_t packedSize;
    bool storedCompressed;
  } cases[] = {{150, true}, {151, false}};
  for (const Case& c : cases) {
    std::string content = ContentCompressingTo(n, c.packedSize);
    ASSERT_EQ(content.size(), n) << "no content compresses to " << c.packedSize << " bytes with this zlib";
    {
      PackWriter writer;
      ASSERT_TRUE(writer.Create(scratch.At("limit.pak").c_str()));
      EXPECT_TRUE(Add(writer, "addon\\limit.bin", content));
    }
    std::string stored = c.storedCompressed ? Compress9(content) : content;
    EXPECT_EQ(ReadFile(scratch.At("limit.pak")),
              PackImage(stored, {{"limit.bin", 56, static_cast<uint32_t>(stored.size()), 200}}))
        << c.packedSize;
  }
}

TEST_F(PackWriterTest, DuplicateNamesAcrossFoldersAndCaseKeepTheFirst) {
  {
    PackWriter writer(Collect);
    ASSERT_TRUE(writer.Create(scratch.At("patch13.pak").c_str()));
    EXPECT_TRUE(Add(writer, "addon\\x\\Foo.txt", "first"));
    EXPECT_FALSE(Add(writer, "addon\\y\\foo.TXT", "second"));
    EXPECT_FALSE(Add(writer, "FOO.TXT", "third"));
  }
  EXPECT_EQ(ReadFile(scratch.At("patch13.pak")), PackImage("first", {{"foo.txt", 56, 5, 5}}));
  EXPECT_EQ(gMessages,
            (std::vector<std::string>{"Creating : " + scratch.At("patch13.pak"), "Added addon\\x\\Foo.txt (5/5)",
                                      "Dup: .\\foo.TXT", "Dup: .\\FOO.TXT"}));
}

// A name whose hash is `target`: four bytes after a prefix fix the CRC. The
// bytes come out of running the register backwards from the target.
std::string NameWithHash(uint32_t target) {
  int indexOfLowByte[256];
  for (int i = 0; i < 256; ++i) indexOfLowByte[Crc32MsbTableEntry(i) & 0xFF] = i;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string prefix = "forged" + std::to_string(attempt);
    uint32_t wanted = ~target;
    int index[4];
    for (int k = 3; k >= 0; --k) {
      index[k] = indexOfLowByte[wanted & 0xFF];
      wanted = (wanted ^ Crc32MsbTableEntry(index[k])) >> 8;
    }
    uint32_t reg = ~Crc32MsbLower(prefix.c_str(), 0);
    std::string name = prefix;
    for (int k = 0; k < 4; ++k) {
      name += static_cast<char>((reg >> 24) ^ static_cast<uint32_t>(index[k]));
      reg = reg << 8 ^ Crc32MsbTableEntry(index[k]);
    }
    bool usable = true;  // hashed as written: no capital letter, NUL or backslash
    for (char c : name) usable = usable && c != '\0' && c != '\\' && !(c >= 'A' && c <= 'Z');
    if (usable && Crc32MsbLower(name.c_str(), 0) == target) return name;
  }
  return std::string();
}

TEST_F(PackWriterTest, OwnAndReservedNamesAreRefusedSilently) {
  std::string reserved = NameWithHash(0xA396920A);
  ASSERT_FALSE(reserved.empty());
  MakeDir(scratch.At("out"));
  {
    PackWriter writer(Collect);
    ASSERT_TRUE(writer.Create(scratch.At("out\\Patch13.PAK").c_str()));
    for (const std::string& name :
         {std::string("addon\\patch13.pak"), std::string("PATCH13.pak"), "addon\\" + reserved})
      EXPECT_FALSE(Add(writer, name, "content")) << name;
  }
  EXPECT_EQ(ReadFile(scratch.At("out\\Patch13.PAK")), PackImage("", {}));
  EXPECT_EQ(gMessages, (std::vector<std::string>{"Creating : " + scratch.At("out\\Patch13.PAK")}));
}

TEST_F(PackWriterTest, NamesOfMoreThan255BytesAreFatal) {
  std::string longest = "addon\\" + std::string(249, 'N');
  ASSERT_EQ(longest.size(), 255u);
  for (MessageSink sink : {static_cast<MessageSink>(Collect), static_cast<MessageSink>(nullptr)}) {
    gMessages.clear();
    {
      PackWriter writer(sink);
      ASSERT_TRUE(writer.Create(scratch.At("names.pak").c_str()));
      EXPECT_TRUE(Add(writer, longest, "x"));
      try {
        Add(writer, longest + "N", "y");
        ADD_FAILURE() << "a 256-byte name was accepted";
      } catch (const PackFatalError& error) {
        EXPECT_STREQ(error.what(), "Unable to continue");
      }
      EXPECT_TRUE(writer.IsOpen());
    }
    // Nothing of the refused entry, and the pack is never completed.
    EXPECT_EQ(ReadFile(scratch.At("names.pak")), ProvisionalHeader() + "x");
    if (sink)
      EXPECT_EQ(gMessages.back(), "File name '" + longest + "N' exceeds max length (255)");
    else
      EXPECT_TRUE(gMessages.empty());
  }
}

// A short write is fatal wherever it happens: the pack keeps its provisional
// header, takes nothing more, and neither a second Finish nor destroying the
// writer completes it.
TEST_F(PackWriterTest, ShortWriteIsFatalAndLeavesTheProvisionalHeader) {
  struct Case {
    const char* what;
    std::size_t budget;
    bool inFinish;  // the write that falls short is Finish's, not the second entry's
    const char* message;
    std::string left;  // what follows the provisional header
  } cases[] = {
      {"an entry's bytes", 56 + 10 + 3, false, "Failed writing 10 bytes to pack file", "0123456789abc"},
      {"the table in Finish", 56 + 10 + 2, true, "Failed writing 22 bytes to pack file",  // all of it at once
       std::string("0123456789\0\0", 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gBudget = c.budget;
    {
      PackWriter writer(Collect);
      writer.SetFileOutput(BudgetedOutput);
      ASSERT_TRUE(writer.Create(scratch.At("short.pak").c_str()));
      EXPECT_TRUE(Add(writer, "addon\\a.bin", "0123456789"));
      if (c.inFinish) {
        EXPECT_THROW(writer.Finish(), PackFatalError);
      } else {
        EXPECT_THROW(Add(writer, "addon\\b.bin", "abcdefghij"), PackFatalError);
      }
      EXPECT_EQ(gMessages.back(), c.message);
      EXPECT_TRUE(writer.IsOpen());
      gBudget = 1000;
      EXPECT_FALSE(Add(writer, "addon\\c.bin", "klmnopqrst"));  // a failed pack takes nothing more
      if (c.inFinish) {
        writer.Finish();  // only closes now
        EXPECT_FALSE(writer.IsOpen());
      }
    }  // destruction after the failure neither throws nor completes the pack
    EXPECT_EQ(ReadFile(scratch.At("short.pak")), ProvisionalHeader() + c.left);
  }
}

#ifndef _WIN32
// A real device that is always full: the unbuffered file shows the failure
// at the first write instead of losing it at close.
TEST_F(PackWriterTest, FullDeviceFailsAtTheFirstWrite) {
  PackWriter writer(Collect);
  EXPECT_THROW(writer.Create("/dev/full"), PackFatalError);
  EXPECT_EQ(gMessages.back(), "Failed writing 56 bytes to pack file");
}
#endif

TEST_F(PackWriterTest, ClosedWriterWritesNothing) {
  PackWriter writer(Collect);
  EXPECT_FALSE(Add(writer, "addon\\a.txt", "abc"));
  EXPECT_FALSE(writer.Create(scratch.At("missing\\folder\\patch13.pak").c_str()));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_FALSE(Add(writer, "addon\\a.txt", "abc"));
  EXPECT_TRUE(gMessages.empty());
  EXPECT_FALSE(FileExists(scratch.At("missing")));
}

TEST_F(PackWriterTest, CreateFinishesThePackStillOpen) {
  PackWriter writer;
  ASSERT_TRUE(writer.Create(scratch.At("one.pak").c_str()));
  EXPECT_TRUE(Add(writer, "addon\\a.txt", "abc"));
  ASSERT_TRUE(writer.Create(scratch.At("two.pak").c_str()));
  EXPECT_EQ(ReadFile(scratch.At("one.pak")), PackImage("abc", {{"a.txt", 56, 3, 3}}));
  EXPECT_TRUE(Add(writer, "addon\\a.txt", "defg"));  // a new pack starts with no names
  writer.Finish();
  EXPECT_EQ(ReadFile(scratch.At("two.pak")), PackImage("defg", {{"a.txt", 56, 4, 4}}));
}

}  // namespace
