// Damaged and hostile payloads, installed end to end: every damage fails the
// install, the walk stops before the damaged entry, and what was written
// before it is undone, so no file of the game folder ever holds a byte the
// archive did not vouch for.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ace_fixture.h"
#include "archive/ace_crc.h"
#include "archive/ace_reader.h"
#include "archive/ace_writer.h"
#include "install_fixture.h"
#include "test_support.h"
#include "tools/demo_content.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

using namespace testing_support;

namespace {

using Bytes = std::vector<unsigned char>;

struct ArchiveFile {
  const char* name;
  std::string content;
  bool store;
};

// Three files the game folder has or gets: a stored one, then two in LZ77.
const std::vector<ArchiveFile>& Files() {
  static const std::vector<ArchiveFile> files = {
      {"readme13.txt", demo::MakeContent(demo::Kind::kText, "readme13.txt", 3000), true},
      {"thold.exe", demo::MakeContent(demo::Kind::kBinary, "thold.exe", 6000), false},
      {"data\\after.txt", demo::MakeContent(demo::Kind::kText, "after.txt", 4000), false},
  };
  return files;
}

// A solid archive of Files(), with the offset of each file header, so that a
// test can damage one precisely.
struct Archive {
  Bytes bytes;
  std::vector<size_t> headers;

  Archive() {
    AceArchiveWriter writer;
    writer.OpenMemory(&bytes, AceCreateOptions());
    std::string error;
    for (const ArchiveFile& f : Files()) {
      headers.push_back(bytes.size());
      EXPECT_TRUE(writer.AddFile(f.name, reinterpret_cast<const unsigned char*>(f.content.data()), f.content.size(),
                                 f.store, &error))
          << error;
    }
    EXPECT_TRUE(writer.Close(&error)) << error;
  }

  uint32_t Get(size_t at, int width) const {
    uint32_t v = 0;
    for (int k = width - 1; k >= 0; --k) v = (v << 8) | bytes[at + static_cast<size_t>(k)];
    return v;
  }
  void Put(size_t at, int width, uint32_t v) {
    for (int k = 0; k < width; ++k) bytes[at + static_cast<size_t>(k)] = static_cast<unsigned char>(v >> (8 * k));
  }
  void Insert(size_t at, const std::string& piece) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
  }
  size_t HeaderSize(size_t entry) const { return 4 + Get(headers[entry] + 2, 2); }
  size_t PackedStart(size_t entry) const { return headers[entry] + HeaderSize(entry); }
  uint32_t Field(size_t entry, size_t offset, int width) const { return Get(headers[entry] + offset, width); }

  // Changes a field of a file header (frame offsets: 5 flags, 7 packed size,
  // 11 unpacked size, 23 data CRC, 27 method, 33 name length) and gives the header a
  // matching CRC again, so that only the field's lie is left to find.
  void SetField(size_t entry, size_t offset, int width, uint32_t value) {
    Put(headers[entry] + offset, width, value);
    const size_t h = headers[entry];
    const uint32_t n = Get(h + 2, 2);
    Put(h, 2, AceCrc32(kAceCrcStart, bytes.data() + h + 4, n) & 0xFFFF);
  }
};

// An 11-byte header of no file whose packed size takes the position `back`
// bytes back from its end, by wrapping round 2^32.
std::string LeadingBack(uint32_t back) {
  std::string size;
  ace_fixture::Put32(size, 0u - back);
  return ace_fixture::Frame(2, 0x0001, size);
}

class DamagedPayload : public Install {
 protected:
  // A fresh older installation for each case of a table.
  void NewGame(const std::string& name) {
    game = scratch.path() + "\\" + name;
    ASSERT_TRUE(demo::MakeOlderInstallation(Native(game)));
    for (const ArchiveFile& f : Files()) before[f.name] = FileExists(G(f.name)) ? ReadFile(G(f.name)) : kAbsent;
    beforeTree = SnapshotTree(game);
  }

  std::string Now(const std::string& name) const { return FileExists(G(name)) ? ReadFile(G(name)) : kAbsent; }

  // Files before `firstUnwritten` hold exactly their archived bytes; the rest
  // are as they were before the install. (Compared as truth values: the
  // contents are too long to be worth printing.)
  void ExpectWrittenUpTo(size_t firstUnwritten, const std::string& what) {
    for (size_t k = 0; k < Files().size(); ++k) {
      const ArchiveFile& f = Files()[k];
      if (k < firstUnwritten)
        EXPECT_TRUE(Now(f.name) == f.content) << what << ": " << f.name << " does not hold the archived bytes";
      else
        EXPECT_TRUE(Now(f.name) == before[f.name]) << what << ": " << f.name << " was changed";
    }
  }

  // The walk wrote `written` files before it stopped, and the rollback
  // took them back: the folder is exactly as it was.
  void ExpectUndone(uint32_t written, const std::string& what) {
    EXPECT_EQ(report.extraction.saved, written) << what;
    EXPECT_TRUE(report.undo.complete) << what;
    EXPECT_EQ(TreeDifferences(beforeTree, SnapshotTree(game)), "") << what;
  }

  void ExpectFailed(const std::string& what) {
    EXPECT_TRUE(report.InstallFailed) << what;
    EXPECT_FALSE(report.InstallDone) << what;
    EXPECT_FALSE(report.ChecksumFailed) << what;
    EXPECT_FALSE(HasMarkers()) << what;
    ASSERT_NE(report.extraction.fault, nullptr) << what;
  }

  const std::string kAbsent = std::string("\0absent", 7);
  std::map<std::string, std::string> before;
  TreeSnapshot beforeTree;
};

TEST_F(DamagedPayload, TheIntactArchiveInstallsWhole) {
  NewGame("intact");
  UsePayload(Archive().bytes);
  Run();
  ASSERT_TRUE(report.InstallDone) << (report.extraction.fault ? report.extraction.fault : "");
  EXPECT_EQ(report.extraction.fault, nullptr);
  ExpectWrittenUpTo(Files().size(), "intact");
}

TEST_F(DamagedPayload, EveryDamageFailsTheInstallAndStopsBeforeTheDamagedEntry) {
  struct Case {
    const char* what;
    std::function<void(Archive&)> damage;
    uint32_t firstUnwritten;  // entries from here on never reach the folder
    const char* stoppedAt;    // the entry the front end names; "" for none
    const char* words;        // part of the fault; null when several fit
  };
  const Case cases[] = {
      // An entry whose data differs from its CRC is not routed.
      {"data CRC differs", [](Archive& a) { a.SetField(1, 23, 4, a.Field(1, 23, 4) ^ 1); }, 1, "thold.exe", "CRC"},
      {"packed byte flipped", [](Archive& a) { a.bytes[a.PackedStart(1) + 40] ^= 0x10; }, 1, "thold.exe", nullptr},
      // An entry whose input ends before its output is complete; a claim
      // alone makes the installer reserve nothing.
      {"stored entry claims more than its bytes", [](Archive& a) { a.SetField(0, 11, 4, a.Field(0, 11, 4) + 1000); }, 0,
       "readme13.txt", nullptr},
      {"entry claims 2 GB", [](Archive& a) { a.SetField(1, 11, 4, 0x7FFFFFF0u); }, 1, "thold.exe", "larger than"},
      {"entry claims 1 MiB more", [](Archive& a) { a.SetField(1, 11, 4, a.Field(1, 11, 4) + (1u << 20)); }, 1,
       "thold.exe", nullptr},
      {"packed size past the end", [](Archive& a) { a.SetField(2, 7, 4, a.Field(2, 7, 4) + 100); }, 2,
       "data\\after.txt", "ends inside"},
      // A cut or edited payload is damage unless the last entry's packed
      // bytes end exactly at its end.
      {"cut inside the last packed bytes", [](Archive& a) { a.bytes.resize(a.PackedStart(2) + 3); }, 2,
       "data\\after.txt", "ends inside"},
      {"cut inside the last frame", [](Archive& a) { a.bytes.resize(a.headers[2] + 2); }, 2, "", "cut short"},
      {"cut inside the last header", [](Archive& a) { a.bytes.resize(a.headers[2] + 20); }, 2, "", "cut short"},
      {"last header's length runs past the end",
       [](Archive& a) { a.Put(a.headers[2] + 2, 2, static_cast<uint32_t>(a.bytes.size() - a.headers[2])); }, 2, "",
       "cut short"},
      {"bytes after the end", [](Archive& a) { a.bytes.insert(a.bytes.end(), 12, 0); }, 3, "", "cut short"},
      {"a damaged header in the middle", [](Archive& a) { a.bytes[a.headers[1] + 36] ^= 0x01; }, 1, "", "damaged"},
      // A packed size that wraps round would take the walk back onto a
      // header it has read: damage, wherever it stands.
      {"a header leading back onto itself in the middle", [](Archive& a) { a.Insert(a.headers[1], LeadingBack(11)); },
       1, "", "wraps round"},
      {"a header leading back to the start at the end",
       [](Archive& a) { a.Insert(a.bytes.size(), LeadingBack(static_cast<uint32_t>(a.bytes.size()) + 11)); }, 3, "",
       "wraps round"},
      // What the decoder refuses stops the walk at that entry too.
      {"unknown method", [](Archive& a) { a.SetField(1, 27, 1, 7); }, 1, "thold.exe", "method"},
      {"refused entry", [](Archive& a) { a.SetField(1, 5, 2, a.Field(1, 5, 2) | 0x4000); }, 1, "thold.exe", "refused"},
      // A name is never cut: a length beyond the header's bytes is refused,
      // from the headers alone, before the first change.
      {"name length beyond the header", [](Archive& a) { a.SetField(1, 33, 2, 40); }, 0, "thold.exe", "name"},
  };
  int k = 0;
  // One thread decodes and writes in turn; with more the decoder runs ahead
  // of the writes, and must stop them at the same entry.
  for (unsigned count : {1u, 4u}) {
    threads = count;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(count));
      NewGame("game" + std::to_string(k++));
      Archive archive;
      c.damage(archive);
      UsePayload(archive.bytes);
      Run();
      ExpectFailed(c.what);
      ExpectUndone(c.firstUnwritten, c.what);
      EXPECT_STREQ(report.extraction.failedName, c.stoppedAt);
      if (c.words && report.extraction.fault) {
        EXPECT_NE(std::string(report.extraction.fault).find(c.words), std::string::npos) << report.extraction.fault;
      }
    }
  }
}

// A file that cannot be written stops the walk there, though the decoder
// running ahead has the entries after it ready: they are never written, and
// the entry named is the one that failed.
TEST_F(DamagedPayload, AFailedWriteStopsTheWalkAtThatEntryWhateverTheDecoderHasReady) {
  for (unsigned count : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(count));
    threads = count;
    NewGame("blocked" + std::to_string(count));
    std::filesystem::remove(Native(G("thold.exe")));
    std::filesystem::create_directory(Native(G("thold.exe")));  // a folder in the file's place
    beforeTree = SnapshotTree(game);
    UsePayload(Archive().bytes);
    Run();
    ExpectFailed("a folder in the place of thold.exe");
    EXPECT_TRUE(report.WriteFailed);
    EXPECT_EQ(report.extraction.entries, 2u);
    ExpectUndone(1, "a folder in the place of thold.exe");
    EXPECT_STREQ(report.extraction.failedName, "thold.exe");
    EXPECT_STREQ(report.extraction.fault, "it could not be written");
    EXPECT_EQ(report.extraction.errorCode, kAceOk);
  }
}

TEST_F(DamagedPayload, AStoredNameLongerThan511IsRefusedNotCut) {
  using namespace ace_fixture;
  // A deep path, so that even a cut one could be written.
  std::string deep;
  while (deep.size() < 590) deep += "deepfolder\\";
  deep += "file.txt";
  ASSERT_GT(deep.size(), kAceNameMax);
  const std::string bytes = MainHeader() + Entry(Stored("readme13.txt", "first")) + Entry(Stored(deep, "content")) +
                            Entry(Stored("data\\after.txt", "after"));
  NewGame("longname");
  UsePayload(Bytes(bytes.begin(), bytes.end()));
  Run();
  ExpectFailed("600 characters");
  // Refused before the first change, from the headers alone.
  ExpectUndone(0, "600 characters");
  EXPECT_EQ(std::string(report.extraction.failedName).substr(0, 11), "deepfolder\\");
}

#ifndef _WIN32
// 2 GiB of zero pages, never touched: they cost address space, not memory.
struct HugeRegion {
  static constexpr size_t kSize = size_t{1} << 31;
  void* data = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ~HugeRegion() {
    if (data != MAP_FAILED) munmap(data, kSize);
  }
  const unsigned char* bytes() const { return static_cast<const unsigned char*>(data); }
};

TEST_F(DamagedPayload, APayloadOf2GiBFailsBeforeAnyEntry) {
  HugeRegion region;
  ASSERT_NE(region.data, MAP_FAILED);
  NewGame("huge");
  Payload huge;
  huge.data = region.bytes();
  huge.size = static_cast<uint32_t>(HugeRegion::kSize);
  InstallSession hugeSession(game.c_str(), huge);
  report = RunInstall(hugeSession);
  ExpectFailed("2 GiB");
  EXPECT_STREQ(report.extraction.fault, kPayloadTooLargeFault);
  ExpectUndone(0, "2 GiB");

  // The driver judges it so too, for any caller.
  ExtractOutcome outcome;
  AceReader reader;
  PayloadExtraction(reader, ExtractTarget{}, &outcome).Run(huge.data, huge.size);
  EXPECT_FALSE(outcome.archiveFound);
  EXPECT_STREQ(outcome.fault, kPayloadTooLargeFault);
}
#endif

}  // namespace
