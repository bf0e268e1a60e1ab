#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/read_file.h"
#include "pack/pack_reader.h"
#include "pack/pack_writer.h"
#include "pack_fixtures.h"
#include "test_support.h"
#include "tools/pakls_cli.h"

using namespace pack_fixtures;
using namespace testing_support;

namespace {

struct PaklsRun {
  int code;
  std::string out, err;
};

// Takes over the handle and closes it, so the caller must not use it again. The rewind is needed
// because the tool's writes leave the position at the end, and because C requires repositioning
// between writing and reading an update stream.
std::string Slurp(std::FILE* file) {
  std::vector<unsigned char> bytes;
  std::rewind(file);
  ReadRest(file, &bytes);
  std::fclose(file);
  return std::string(bytes.begin(), bytes.end());
}

struct Entry {
  std::string name, content;
};

void WritePack(const std::string& path, const std::vector<Entry>& entries) {
  PackWriter writer;
  ASSERT_TRUE(writer.Create(path.c_str()));
  for (const Entry& e : entries) ASSERT_TRUE(AddContent(writer, e.name, e.content)) << e.name;
  writer.Finish();
}

class PaklsTest : public ::testing::Test {
 protected:
  // `relative` in the scratch folder, named as a user names it to pakls.
  std::string At(const std::string& relative) const { return scratch.NativeAt(relative); }
  PaklsRun Pakls(std::vector<const char*> args) const;
  std::string ExamplePack() const;
  ScratchDir scratch;
};

PaklsRun PaklsTest::Pakls(std::vector<const char*> args) const {
  args.insert(args.begin(), "pakls");
  std::FILE* out = std::fopen(At("pakls.out").c_str(), "w+b");
  std::FILE* err = std::fopen(At("pakls.err").c_str(), "w+b");
  PaklsRun run;
  run.code = PaklsMain(static_cast<int>(args.size()), args.data(), out, err);
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

// The two-entry pack, as example.pak: a.txt, 100 bytes compressed to 40 at
// offset 56; b.txt, 10 bytes stored at 96; the file table at 106; 150 bytes
// in all.
std::string PaklsTest::ExamplePack() const {
  std::string first = ContentCompressingTo(100, 40);
  if (first.empty()) return std::string();
  WritePack(At("example.pak"), {{"addon\\a.txt", first}, {"addon\\B.TXT", "0123456789"}});
  return ReadFile(At("example.pak"));
}

TEST_F(PaklsTest, WrittenPackChecksAndExtractsExactly) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i % 7) + " of the readme\r\n";
  std::vector<Entry> entries = {
      {"addon\\Text\\ReadMe.TXT", text},
      {"addon\\x\\noise.bin", Noise(3000, 7)},
      {"addon\\empty.dat", ""},
      {"addon\\Big.DAT", std::string(300000, 'z') + Noise(5000, 9)},  // inflates in many pieces
  };
  const std::string pack = At("patch13.pak"), out = At("out");
  WritePack(pack, entries);
  PaklsRun check = Pakls({"--check", pack.c_str()});
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.out, pack + ": ok, 4 entries\n");

  PaklsRun extract = Pakls({"--extract", pack.c_str(), out.c_str()});
  ASSERT_EQ(extract.code, 0) << extract.err;
  const char* names[] = {"readme.txt", "noise.bin", "empty.dat", "big.dat"};
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(ReadFile(At(std::string("out\\") + names[i])), entries[i].content) << names[i];
}

TEST_F(PaklsTest, ListsRecordsAndTotals) {
  ASSERT_FALSE(ExamplePack().empty());
  const std::string example = At("example.pak");
  PaklsRun list = Pakls({example.c_str()});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(list.out,
            "    offset     stored   unpacked  method  name\n"
            "        56         40        100  zlib    a.txt\n"
            "        96         10         10  stored  b.txt\n" +
                example + ": 2 entries, 50 bytes stored, 110 bytes unpacked, pack 150 bytes\n");
}

TEST_F(PaklsTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<const char*> args;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {{}, "list and --check take one PACK (0 given)"},
      {{"--check"}, "list and --check take one PACK (0 given)"},
      {{"--extract", "p"}, "--extract takes PACK and DIR (1 given)"},
      {{"--bogus", "p"}, "unknown option --bogus"},
      {{"--check=yes", "p"}, "--check takes no value"},
      {{"a", "b"}, "list and --check take one PACK (2 given)"},
      {{"-p"}, "unknown option -p"},
      {{"--check", "p", "q"}, "list and --check take one PACK (2 given)"},
      {{"--check", "--extract", "p", "d"}, "--check and --extract exclude each other"},
  };
  for (const Case& c : cases) {
    PaklsRun run = Pakls(c.args);
    EXPECT_EQ(run.code, 2) << c.reason;
    EXPECT_NE(run.err.find(std::string("pakls: ") + c.reason + "\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: pakls PACK"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  const std::string noSuch = At("no-such.pak");
  PaklsRun missing = Pakls({"--check", noSuch.c_str()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find(noSuch + ": cannot open: No such file or directory"), std::string::npos) << missing.err;
}

TEST_F(PaklsTest, HelpVersionAndOptionsAfterOperands) {
  for (const char* help : {"--help", "-h"}) {
    PaklsRun run = Pakls({help});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.rfind("usage: pakls PACK", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Exit status"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
  PaklsRun version = Pakls({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("pakls ", 0), 0u) << version.out;

  ASSERT_FALSE(ExamplePack().empty());
  const std::string example = At("example.pak"), out = At("out");
  PaklsRun after = Pakls({example.c_str(), "--check"});
  EXPECT_EQ(after.code, 0) << after.err;
  EXPECT_EQ(after.out, example + ": ok, 2 entries\n");
  // After "--" a word that starts with a dash is an operand: "-odd.pak"
  // counts as the pack, so the folder is what is missing. (Only a name
  // relative to the current folder can start with a dash.)
  PaklsRun dashed = Pakls({"-x", "--", "-odd.pak"});
  EXPECT_EQ(dashed.code, 2);
  EXPECT_NE(dashed.err.find("pakls: --extract takes PACK and DIR (1 given)\n"), std::string::npos) << dashed.err;
  PaklsRun extracted = Pakls({"-x", "--", example.c_str(), out.c_str()});
  EXPECT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_EQ(ReadFile(At("out\\b.txt")), "0123456789");
}

// Record fields of the example pack: the first record starts at 106, the
// second at 128; in each, the name follows the length byte at +4 and the
// three sizes follow the five name bytes.
constexpr std::size_t kRecord1 = 106, kRecord2 = 128, kName = 5, kData = 10, kStored = 14, kUnpacked = 18;

TEST_F(PaklsTest, CheckNamesTheFirstFault) {
  std::string good = ExamplePack();
  ASSERT_EQ(good.size(), 150u);
  auto patched = [&](std::size_t at, const std::string& bytes) {
    return std::string(good).replace(at, bytes.size(), bytes);
  };
  struct Case {
    std::string pack;
    const char* fault;
  } cases[] = {
      {good.substr(0, 40), "file of 40 bytes is too short for the 56-byte header"},
      {patched(0, "X"), "bad magic"},
      {patched(4, Le32(3)), "unsupported version 3"},
      {patched(20, Le32(151)), "file table offset 151 lies outside the file"},
      {patched(12, Le32(100)), "string section offset 100 lies outside 106..150"},
      {patched(16, Le32(3)), "record 3 of 3 (at offset 150) runs past the end of the file table"},
      {patched(16, Le32(1)), "the file table ends at 128, but the string section starts at 150"},
      {good + "!", "1 bytes follow the string section"},
      {patched(8, Le32(1)), "string 1 of 1 in the string section runs past the end of the file"},
      {patched(kRecord1 + kName, std::string(1, '\0')), "record 1 \"\\x00.txt\": the name holds a NUL byte"},
      {patched(kRecord2 + kStored, Le32(11)), "record 2 \"b.txt\": stored size 11 exceeds unpacked size 10"},
      {patched(kRecord1 + kData, Le32(40)),
       "record 1 \"a.txt\": its data at 40..80 lies outside the data area 56..106"},
      {patched(kRecord2 + kData, Le32(97)), "record 2 \"b.txt\": its data at 97..107 lies outside the data area"},
      {patched(kRecord2 + kData, Le32(90)), "record 1 \"a.txt\" and record 2 \"b.txt\" overlap"},
      {patched(kRecord2 + kName, "A.TXT"), "record 1 \"a.txt\" and record 2 \"A.TXT\" have the same name hash"},
      {patched(kRecord1 + kUnpacked, Le32(101)),
       "record 1 \"a.txt\": inflates to 100 bytes, not its unpacked size 101"},
      {patched(kRecord1 + kUnpacked, Le32(99)), "record 1 \"a.txt\": inflates to more than its unpacked size 99"},
      {patched(kRecord1 + kStored, Le32(39)), "record 1 \"a.txt\": its zlib stream is cut short"},
      {patched(56 + 39, std::string(1, static_cast<char>(good[56 + 39] ^ 1))),
       "record 1 \"a.txt\": its zlib data is damaged"},
  };
  for (const Case& c : cases) {
    PackReader reader(reinterpret_cast<const unsigned char*>(c.pack.data()), c.pack.size());
    EXPECT_FALSE(reader.Check()) << c.fault;
    EXPECT_NE(std::string(reader.Fault()).find(c.fault), std::string::npos) << reader.Fault();
  }

  const std::string bad = At("bad.pak");
  WriteFile(bad, patched(0, "X"));
  PaklsRun run = Pakls({"--check", bad.c_str()});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "pakls: " + bad + ": bad magic: not a DOCP pack\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(PaklsTest, ExtractRefusesNamesThatWouldLeaveTheFolder) {
  // The writer keeps whatever follows the last backslash, forward slashes included.
  const char* unsafe[] = {"addon\\../evil.txt",  "addon\\..",     "addon\\c:evil.txt", "addon\\",
                          "addon\\sub/evil.txt", "addon\\con.txt"};
  const std::string pack = At("unsafe.pak"), out = At("out");
  for (const char* name : unsafe) {
    WritePack(pack, {{"addon\\ok.txt", "fine"}, {name, "evil"}});
    EXPECT_EQ(Pakls({"--check", pack.c_str()}).code, 0) << name;  // the structure itself is sound
    PaklsRun run = Pakls({"--extract", pack.c_str(), out.c_str()});
    EXPECT_EQ(run.code, 1) << name;
    EXPECT_NE(run.err.find("record 2"), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(out)) << name << ": nothing is written from a refused pack";
    EXPECT_FALSE(FileExists(At("evil.txt"))) << name;
  }
}

}  // namespace
