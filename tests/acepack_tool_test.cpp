// The acepack program as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ace_fixture.h"
#include "archive/ace_crc.h"
#include "archive/ace_reader.h"
#include "archive/ace_writer.h"
#include "test_support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

struct ToolRun {
  int status;
  std::string out, err;
};

// `shell` comes first on the command line: "ulimit -f 8;" and the like.
ToolRun Acepack(const std::string& arguments, const std::string& shell = "") {
  const std::string command = shell + std::string(ACEPACK_PATH) + " " + arguments + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile("out.txt"), ReadFile("err.txt")};
  return run;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

Bytes Sample(size_t size) {
  Bytes out;
  for (size_t k = 0; out.size() < size; ++k) {
    const std::string line = "line " + std::to_string(k % 977) + " of the sample\n";
    out.insert(out.end(), line.begin(), line.end());
  }
  out.resize(size);
  return out;
}

TEST(AcepackTool, CreateTestExtractReproducesTheTree) {
  ScratchDir scratch;
  MakeDir("tree");
  MakeDir("tree/a");
  MakeDir("tree/a/empty");
  MakeDir("tree/b");
  WriteBytes("tree/a/one.txt", Sample(70000));
  WriteBytes("tree/b/two.bin", Sample(3000));
  WriteBytes("tree/zero", {});
  for (const char* flags : {"", "--no-solid", "--store", "--no-solid --store", "--level 1", "--level 9 --threads 3"}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(Acepack(std::string("create ") + flags + " t.ace tree").status, 0);
    const ToolRun list = Acepack("list t.ace");
    EXPECT_EQ(list.status, 0);
    // Depth first, names in byte order, folders as their own entries.
    ASSERT_NE(list.out.find(" a\n"), std::string::npos) << list.out;
    EXPECT_LT(list.out.find(" a\n"), list.out.find(" a\\empty\n"));
    EXPECT_LT(list.out.find(" a\\empty\n"), list.out.find(" a\\one.txt\n"));
    EXPECT_LT(list.out.find(" a\\one.txt\n"), list.out.find(" b\n"));
    EXPECT_NE(list.out.find(" zero\n"), std::string::npos);
    EXPECT_EQ(Acepack("test t.ace").status, 0);
    fs::remove_all("x");
    ASSERT_EQ(Acepack("extract t.ace x").status, 0);
    EXPECT_EQ(ReadFile("x/a/one.txt"), ReadFile("tree/a/one.txt"));
    EXPECT_EQ(ReadFile("x/b/two.bin"), ReadFile("tree/b/two.bin"));
    EXPECT_TRUE(fs::is_directory("x/a/empty"));
    EXPECT_TRUE(FileExists("x/zero"));
  }
  // The same tree gives the same archive, whatever the number of threads.
  ASSERT_EQ(Acepack("create again.ace tree").status, 0);
  ASSERT_EQ(Acepack("create --threads 1 t.ace tree").status, 0);
  EXPECT_EQ(ReadFile("again.ace"), ReadFile("t.ace"));
}

TEST(AcepackTool, BadCommandLinesGetAReasonUsageAndStatus2) {
  ScratchDir scratch;
  struct Case {
    const char* arguments;
    const char* reason;
  };
  const Case cases[] = {
      {"", "no command given"},
      {"frobnicate x", "unknown command frobnicate"},
      {"create", "create takes 2 operands, not 0"},
      {"create a.ace", "create takes 2 operands, not 1"},
      {"create --fast a.ace dir", "unknown option --fast"},
      {"create --store=yes a.ace dir", "--store takes no value"},
      {"create --level 0 a.ace dir", "--level takes 1 to 9, not '0'"},
      {"create --level 10 a.ace dir", "--level takes 1 to 9, not '10'"},
      {"create --level a.ace dir", "--level takes 1 to 9, not 'a.ace'"},
      {"create --threads 0 a.ace dir", "--threads takes 1 to 64, not '0'"},
      {"create --threads 2x a.ace dir", "--threads takes 1 to 64, not '2x'"},
      {"create -z a.ace dir", "unknown option -z"},
      {"list", "list takes 1 operand, not 0"},
      {"list a b", "list takes 1 operand, not 2"},
      {"list --store a", "unknown option --store"},
      {"test", "test takes 1 operand, not 0"},
      {"extract a.ace", "extract takes 2 operands, not 1"},
      {"extract a b c", "extract takes 2 operands, not 3"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Acepack(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(std::string("acepack: ") + c.reason + "\n"), std::string::npos) << c.arguments << run.err;
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
  }
}

TEST(AcepackTool, HelpAndVersionGoToStandardOutput) {
  ScratchDir scratch;
  for (const char* arguments : {"--help", "-h", "list --help", "create -h"}) {
    const ToolRun run = Acepack(arguments);
    EXPECT_EQ(run.status, 0) << arguments;
    EXPECT_EQ(run.out.rfind("usage: acepack create", 0), 0u) << arguments << run.out;
    EXPECT_NE(run.out.find("Exit status"), std::string::npos) << arguments;
    EXPECT_EQ(run.err, "") << arguments;
  }
  const ToolRun version = Acepack("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("acepack ", 0), 0u) << version.out;
}

TEST(AcepackTool, OptionsMayFollowOperandsAndDoubleDashEndsThem) {
  ScratchDir scratch;
  MakeDir("tree");
  WriteBytes("tree/one.txt", Sample(20000));
  ASSERT_EQ(Acepack("create plain.ace tree --store").status, 0);
  ASSERT_EQ(Acepack("create --store stored.ace tree").status, 0);
  EXPECT_EQ(ReadFile("plain.ace"), ReadFile("stored.ace"));
  EXPECT_NE(Acepack("list plain.ace").out.find("stored "), std::string::npos);
  // A name that starts with a dash is an operand after "--".
  ASSERT_EQ(Acepack("create -- -odd.ace tree").status, 0);
  EXPECT_TRUE(FileExists("-odd.ace"));
  ASSERT_EQ(Acepack("extract -- -odd.ace -out").status, 0);
  EXPECT_EQ(ReadFile("-out/one.txt"), ReadFile("tree/one.txt"));
}

// On a terminal create and extract redraw one progress line on standard
// error; into a file or a pipe they write none. `script` gives a terminal.
TEST(AcepackTool, ShowsProgressOnlyOnATerminal) {
  ScratchDir scratch;
  MakeDir("tree");
  for (int k = 0; k < 20; ++k) WriteBytes("tree/f" + std::to_string(k), Sample(4000 + 1000 * k));
  for (const char* command : {"create t.ace tree", "extract t.ace x"}) {
    SCOPED_TRACE(command);
    const ToolRun piped = Acepack(command);
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    const std::string onTerminal =
        "script -qec '" + std::string(ACEPACK_PATH) + " " + command + " >/dev/null' typescript >/dev/null </dev/null";
    ASSERT_EQ(std::system(onTerminal.c_str()), 0);
    const std::string shown = ReadFile("typescript");
    const bool creating = command[0] == 'c';
    EXPECT_NE(
        shown.find(creating ? "\racepack: archiving 100% (20 entries)" : "\racepack: extracting 100% (20 entries)"),
        std::string::npos)
        << shown;
  }
}

TEST(AcepackTool, FailuresNameTheirCause) {
  ScratchDir scratch;
  MakeDir("tree");
  WriteBytes("tree/one.txt", Sample(100));
  ASSERT_EQ(Acepack("create t.ace tree").status, 0);
  WriteFile("blocker", "a file where a folder should go");
  struct Case {
    const char* arguments;
    const char* words;
  };
  const Case cases[] = {
      {"list nothing-here.ace", "cannot open nothing-here.ace: No such file or directory"},
      {"create no/such/dir/t.ace tree", "cannot create no/such/dir/t.ace: No such file or directory"},
      {"create u.ace no-tree", "no-tree: No such file or directory"},
      {"extract t.ace blocker", "cannot create blocker"},
      {"extract t.ace blocker/below", "cannot create blocker/below: Not a directory"},
      {"list tree", "cannot read tree: Is a directory"},
      // A fault of the archive as a whole, with no count of entries after it.
      {"test blocker", "blocker: no ACE archive found"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Acepack(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.err.find("entries failed"), std::string::npos) << c.arguments << ": " << run.err;
  }
}

// An archive of the named files, 100 sample bytes each.
Bytes ArchiveOf(std::initializer_list<const char*> names) {
  Bytes archive;
  AceArchiveWriter writer;
  writer.OpenMemory(&archive, AceCreateOptions());
  std::string error;
  const Bytes data = Sample(100);
  for (const char* name : names) EXPECT_TRUE(writer.AddFile(name, data.data(), data.size(), false, &error)) << error;
  EXPECT_TRUE(writer.Close(&error)) << error;
  return archive;
}

TEST(AcepackTool, ExtractRefusesNamesThatLeaveTheDestination) {
  ScratchDir scratch;
  WriteBytes("bad.ace", ArchiveOf({"..\\evil1", "a\\..\\..\\evil2", "\\evil3", "/evil4", "C:evil5", "c:\\evil6",
                                   "ok\\..\\evil7", "../evil8", "good.txt"}));
  MakeDir("box");
  MakeDir("box/dest");
  const ToolRun run = Acepack("extract bad.ace box/dest");
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(FileExists("box/dest/good.txt"));
  for (int k = 1; k <= 8; ++k)
    EXPECT_NE(run.err.find("evil" + std::to_string(k) + ": refused"), std::string::npos) << run.err;
  // Nothing but the good file appeared anywhere.
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::current_path()))
    if (e.path().filename().string().find("evil") != std::string::npos) ++files;
  EXPECT_EQ(files, 0);
  EXPECT_FALSE(FileExists("/evil4"));
}

// A link already under DEST is never written through, whether it stands for
// a folder on the way or for the file itself; the folders extract goes on
// into are checked once and written into after.
TEST(AcepackTool, ExtractRefusesPathsThroughLinks) {
  ScratchDir scratch;
  WriteBytes("links.ace", ArchiveOf({"sub\\a.txt", "out\\b.txt", "f.txt", "sub\\deeper\\c.txt", "out\\deeper\\d.txt"}));
  MakeDir("outside");
  MakeDir("dest");
  fs::create_directory_symlink(fs::absolute("outside"), "dest/out");
  fs::create_symlink(fs::absolute("outside/f.txt"), "dest/f.txt");
  const ToolRun run = Acepack("extract links.ace dest");
  EXPECT_NE(run.status, 0);
  for (const char* name : {"out\\b.txt", "f.txt", "out\\deeper\\d.txt"})
    EXPECT_NE(run.err.find(std::string(name) + ": refused: the path passes through a link"), std::string::npos)
        << name << ": " << run.err;
  EXPECT_TRUE(FileExists("dest/sub/a.txt"));
  EXPECT_TRUE(FileExists("dest/sub/deeper/c.txt"));
  EXPECT_TRUE(fs::is_empty("outside"));
}

// Builds an archive of two entries where the second is given by `fields`.
Bytes TwoEntries(const AceEntryFields& fields, const Bytes& packed) {
  Bytes archive;
  AceArchiveWriter writer;
  writer.OpenMemory(&archive, AceCreateOptions());
  std::string error;
  const Bytes data = Sample(5000);
  EXPECT_TRUE(writer.AddFile("first.txt", data.data(), data.size(), false, &error));
  EXPECT_TRUE(writer.AddEntry(fields, packed.data(), packed.size(), &error));
  EXPECT_TRUE(writer.Close(&error));
  return archive;
}

TEST(AcepackTool, TestNamesTheFailingEntryAndTheReason) {
  ScratchDir scratch;
  const Bytes data = Sample(4000);
  AceEntryFields good;
  good.name = "second.txt";
  good.flags = 0x8001;
  good.unpackedSize = static_cast<uint32_t>(data.size());
  good.dataCrc = AceCrc32(0xFFFFFFFF, data.data(), good.unpackedSize);
  const Bytes intact = TwoEntries(good, data);

  struct Case {
    const char* what;
    Bytes archive;
    const char* words;
  };
  std::vector<Case> cases;
  AceEntryFields fields = good;
  fields.dataCrc ^= 1;
  cases.push_back({"crc", TwoEntries(fields, data), "second.txt: CRC mismatch"});
  fields = good;
  fields.method = 7;
  cases.push_back({"method", TwoEntries(fields, data), "second.txt: unknown method"});
  fields = good;
  fields.flags |= 0x4000;
  cases.push_back({"refused", TwoEntries(fields, data), "second.txt: refused entry"});
  fields = good;
  fields.method = 1;
  fields.methodParameter = 11;
  cases.push_back({"dictionary", TwoEntries(fields, data), "second.txt: dictionary too large: 2^21 bytes"});
  Bytes damaged = intact;
  damaged[damaged.size() - data.size() - 3] ^= 0x20;  // inside the second header's name
  cases.push_back({"header", damaged, "damaged header"});
  Bytes truncated(intact.begin(), intact.end() - 100);
  cases.push_back({"truncated", truncated, "second.txt: read error"});
  // A claim alone reserves nothing: the walk ends where the bytes do, with a
  // read error there.
  fields = good;
  fields.unpackedSize = 0x7FFFFFF0u;
  cases.push_back({"claims 2 GB", TwoEntries(fields, data), "second.txt: read error"});

  ASSERT_EQ((WriteBytes("ok.ace", intact), Acepack("test ok.ace").status), 0);
  for (const Case& c : cases) {
    WriteBytes("case.ace", c.archive);
    const ToolRun run = Acepack("test case.ace");
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << c.what << ": " << run.err;
  }
}

// A header without flag bit 0 has no packed bytes, whatever its packed-size
// field holds: the next header follows it directly.
TEST(AcepackTool, AHeaderWithoutPackedBytesIgnoresItsSizeField) {
  using namespace ace_fixture;
  ScratchDir scratch;
  FileEntry empty = Stored("empty.txt", "");
  empty.flags = 0x0000;
  empty.packedSizeField = 999999;
  const std::string archive =
      MainHeader() + Entry(Stored("a.txt", "first")) + Entry(empty) + Entry(Stored("b.txt", "second"));
  WriteFile("flags.ace", archive);
  const ToolRun test = Acepack("test flags.ace");
  EXPECT_EQ(test.status, 0) << test.err;
  EXPECT_NE(test.out.find("3 entries OK"), std::string::npos) << test.out;
  const ToolRun list = Acepack("list flags.ace");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("stored          0          0 0x0000 empty.txt"), std::string::npos) << list.out;
  ASSERT_EQ(Acepack("extract flags.ace x").status, 0);
  EXPECT_EQ(ReadFile("x/b.txt"), "second");
}

// A stored name that does not fit is refused by every command, never cut.
TEST(AcepackTool, NamesThatDoNotFitAreRefused) {
  using namespace ace_fixture;
  ScratchDir scratch;
  FileEntry beyond = Stored("short.txt", "bytes");
  beyond.nameLengthField = 40;  // more than the header holds
  struct Case {
    const char* what;
    FileEntry entry;
    const char* words;
  };
  const Case cases[] = {
      {"600 characters", Stored(std::string(600, 'n'), "bytes"), "the name is longer than 511 characters"},
      {"length beyond the header", beyond, "the name runs past the end of its header"},
  };
  for (const Case& c : cases) {
    WriteFile("names.ace",
              MainHeader() + Entry(Stored("a.txt", "first")) + Entry(c.entry) + Entry(Stored("b.txt", "second")));
    fs::remove_all("x");
    for (const char* command : {"list names.ace", "test names.ace", "extract names.ace x"}) {
      const ToolRun run = Acepack(command);
      EXPECT_NE(run.status, 0) << c.what << ", " << command;
      EXPECT_NE(run.err.find(c.words), std::string::npos) << c.what << ", " << command << ": " << run.err;
    }
    // The walk stops at a failing entry, as it does at a CRC mismatch.
    EXPECT_EQ(ReadFile("x/a.txt"), "first") << c.what;
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator("x")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << c.what << ": only a.txt is written";
  }
}

// Only files and folders go into an archive: links, fifos and the like are
// left out and reported, and a link never carries a file from outside in.
TEST(AcepackTool, CreateSkipsAndReportsWhatIsNoFileOrFolder) {
  ScratchDir scratch;
  MakeDir("tree");
  MakeDir("tree/sub");
  WriteBytes("tree/sub/real.txt", Sample(200));
  WriteFile("outside.txt", "secret from outside the tree");
  fs::create_symlink(fs::absolute("outside.txt"), "tree/file-link");
  fs::create_directory_symlink(fs::absolute("tree/sub"), "tree/dir-link");
  ASSERT_EQ(mkfifo("tree/fifo", 0600), 0);
  const ToolRun create = Acepack("create t.ace tree");
  ASSERT_EQ(create.status, 0) << create.err;
  for (const char* skipped :
       {"tree/file-link: a symbolic link", "tree/dir-link: a symbolic link", "tree/fifo: not a regular file or folder"})
    EXPECT_NE(create.err.find(std::string("skipped ") + skipped), std::string::npos) << create.err;
  const ToolRun list = Acepack("list t.ace");
  EXPECT_NE(list.out.find("sub\\real.txt"), std::string::npos) << list.out;
  for (const char* name : {"file-link", "dir-link", "fifo"})
    EXPECT_EQ(list.out.find(name), std::string::npos) << list.out;
  EXPECT_EQ(ReadFile("t.ace").find("secret from outside"), std::string::npos);
}

}  // namespace

namespace {

// Every name below `root` and what stands there, links and fifos as
// themselves (never followed, never read), files with their permissions and
// content.
std::map<std::string, std::string> Listing(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const fs::file_status status = e.symlink_status();
    const std::string name = e.path().lexically_relative(root).string();
    if (fs::is_symlink(status))
      out[name] = "link to " + fs::read_symlink(e.path()).string();
    else if (fs::is_fifo(status))
      out[name] = "fifo";
    else if (fs::is_directory(status))
      out[name] = "folder";
    else
      out[name] = std::to_string(static_cast<unsigned>(status.permissions())) + " " + ReadFile(e.path().string());
  }
  return out;
}

// Targets that are not a file acepack may write: a link to a file elsewhere,
// a fifo, a read-only file, a folder.
class Untouchable {
 public:
  explicit Untouchable(const std::string& folder) {
    MakeDir("elsewhere");
    WriteFile("elsewhere/victim", "not an archive");
    fs::create_symlink(fs::absolute("elsewhere/victim"), folder + "/link.ace");
    EXPECT_EQ(mkfifo((folder + "/fifo.ace").c_str(), 0600), 0);
    // Held open for reading, so that a program writing into it would not block.
    reader_ = open((folder + "/fifo.ace").c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(reader_, 0);
    WriteFile(folder + "/ro.ace", "read-only");
    chmod((folder + "/ro.ace").c_str(), 0444);
    MakeDir(folder + "/folder.ace");
  }
  ~Untouchable() { close(reader_); }

  struct Target {
    const char* name;
    const char* why;
  };
  static constexpr Target kTargets[] = {
      {"link.ace", "a symbolic link"},
      {"fifo.ace", "not a regular file"},
      {"ro.ace", "read-only"},
      {"folder.ace", "a folder"},
  };

 private:
  int reader_ = -1;
};

TEST(AcepackTool, CreateReplacesNothingButAWritableFile) {
  ScratchDir scratch;
  MakeDir("tree");
  WriteBytes("tree/one.txt", Sample(3000));
  MakeDir("out");
  Untouchable targets("out");
  const auto before = Listing("out");
  for (const Untouchable::Target& target : Untouchable::kTargets) {
    const std::string path = std::string("out/") + target.name;
    const ToolRun run = Acepack("create " + path + " tree");
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_NE(run.err.find("acepack: cannot replace " + path + ": " + target.why + "\n"), std::string::npos)
        << path << ": " << run.err;
    EXPECT_EQ(Listing("out"), before) << path;
    EXPECT_EQ(ReadFile("elsewhere/victim"), "not an archive");
  }
}

// The archive is written beside its path and renamed over it once complete:
// a failed write leaves an older archive as it was and no file behind; a
// replaced archive keeps the permissions of the one it replaces.
TEST(AcepackTool, CreateReplacesAnArchiveOnlyWhenComplete) {
  ScratchDir scratch;
  MakeDir("small");
  WriteBytes("small/one.txt", Sample(300));
  MakeDir("large");
  for (int k = 0; k < 8; ++k) WriteBytes("large/f" + std::to_string(k), Sample(100000));
  ASSERT_EQ(Acepack("create old.ace small").status, 0);
  ASSERT_EQ(chmod("old.ace", 0640), 0);
  MakeDir("out");
  ASSERT_EQ(rename("old.ace", "out/t.ace"), 0);
  const auto before = Listing("out");

  // At most 64 kB per file (128 blocks of 512 bytes; bash counts 1024), the
  // signal that would end the program ignored: the write fails.
  const std::string small = "ulimit -f 128; trap '' XFSZ; ";
  for (const char* path : {"out/t.ace", "out/new.ace"}) {
    const ToolRun failed = Acepack(std::string("create --store ") + path + " large", small);
    EXPECT_EQ(failed.status, 1) << path;
    EXPECT_NE(failed.err.find(std::string("cannot write ") + path + ": File too large"), std::string::npos)
        << path << ": " << failed.err;
    EXPECT_EQ(Listing("out"), before) << path;
  }

  ASSERT_EQ(Acepack("create out/t.ace large").status, 0);
  EXPECT_EQ(Acepack("test out/t.ace").status, 0);
  EXPECT_NE(Acepack("list out/t.ace").out.find(" f7\n"), std::string::npos);
  struct stat status;
  ASSERT_EQ(stat("out/t.ace", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  const auto after = Listing("out");
  ASSERT_EQ(after.size(), 1u) << "nothing but the archive";
}

// Each file extract writes goes the same way: a file there is replaced, with
// its permissions; a fifo, a read-only file or a folder in the way is left.
TEST(AcepackTool, ExtractReplacesNothingButAWritableFile) {
  ScratchDir scratch;
  std::vector<const char*> names = {"written.ace"};
  for (const Untouchable::Target& target : Untouchable::kTargets) names.push_back(target.name);
  Bytes archive;
  {
    AceArchiveWriter writer;
    writer.OpenMemory(&archive, AceCreateOptions());
    std::string error;
    const Bytes data = Sample(100);
    // The link is refused before any of this: it is a link on the way.
    for (const char* name : names) {
      if (std::string(name) == "link.ace") continue;
      ASSERT_TRUE(writer.AddFile(name, data.data(), data.size(), false, &error)) << error;
    }
    ASSERT_TRUE(writer.Close(&error)) << error;
  }
  WriteBytes("a.ace", archive);
  MakeDir("dest");
  Untouchable targets("dest");
  WriteFile("dest/written.ace", "old");
  ASSERT_EQ(chmod("dest/written.ace", 0600), 0);
  auto expected = Listing("dest");
  const Bytes sample = Sample(100);
  expected["written.ace"] = std::to_string(0600) + " " + std::string(sample.begin(), sample.end());

  const ToolRun run = Acepack("extract a.ace dest");
  EXPECT_EQ(run.status, 1);
  for (const Untouchable::Target& target : Untouchable::kTargets) {
    if (std::string(target.name) == "link.ace") continue;
    EXPECT_NE(run.err.find(std::string("cannot replace dest/") + target.name + ": " + target.why), std::string::npos)
        << target.name << ": " << run.err;
  }
  EXPECT_EQ(Listing("dest"), expected);
  EXPECT_EQ(ReadFile("elsewhere/victim"), "not an archive");
}

}  // namespace
