// The acepack program as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The result of one run: the exit status, or -1 if the command did not exit normally, and all it
// wrote to standard output and standard error.
struct ToolRun {
  int status;
  std::string out, err;
};

// Each test has a scratch folder of its own, and acepack runs in it with
// the test's relative arguments, as a user runs it in a folder of theirs.
class AcepackTool : public ::testing::Test {
 protected:
  // `relative` ('/' separated) in the scratch folder.
  std::string At(const std::string& relative) const { return scratch.NativeAt(relative); }
  // A shell command that runs `command` in the scratch folder.
  std::string InScratch(const std::string& command) const { return "cd '" + scratch.path() + "' && " + command; }
  // `wrapper` goes before the program: "timeout 60 " for a run that might not
  // end, "ulimit -f 8;" and the like.
  ToolRun Acepack(const std::string& arguments, const std::string& wrapper = "") const {
    const std::string command =
        InScratch(wrapper + std::string(ACEPACK_PATH) + " " + arguments + " >out.txt 2>err.txt");
    const int raw = std::system(command.c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(At("out.txt")), ReadFile(At("err.txt"))};
    return run;
  }
  ScratchDir scratch;
};

void WriteBytes(const std::string& path, const Bytes& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Numbered lines that start over after 977, cut at exactly `size` bytes. The bytes depend on the
// size alone, so two calls agree, and the repeated words give the encoder something to match.
Bytes Sample(size_t size) {
  Bytes out;
  for (size_t k = 0; out.size() < size; ++k) {
    const std::string line = "line " + std::to_string(k % 977) + " of the sample\n";
    out.insert(out.end(), line.begin(), line.end());
  }
  out.resize(size);
  return out;
}

TEST_F(AcepackTool, CreateTestExtractReproducesTheTree) {
  MakeDir(At("tree"));
  MakeDir(At("tree/a"));
  MakeDir(At("tree/a/empty"));
  MakeDir(At("tree/b"));
  WriteBytes(At("tree/a/one.txt"), Sample(70000));
  WriteBytes(At("tree/b/two.bin"), Sample(3000));
  WriteBytes(At("tree/zero"), {});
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
    fs::remove_all(At("x"));
    ASSERT_EQ(Acepack("extract t.ace x").status, 0);
    EXPECT_EQ(ReadFile(At("x/a/one.txt")), ReadFile(At("tree/a/one.txt")));
    EXPECT_EQ(ReadFile(At("x/b/two.bin")), ReadFile(At("tree/b/two.bin")));
    EXPECT_TRUE(fs::is_directory(At("x/a/empty")));
    EXPECT_TRUE(FileExists(At("x/zero")));
  }
  // The same tree gives the same archive, whatever the number of threads.
  ASSERT_EQ(Acepack("create again.ace tree").status, 0);
  ASSERT_EQ(Acepack("create --threads 1 t.ace tree").status, 0);
  EXPECT_EQ(ReadFile(At("again.ace")), ReadFile(At("t.ace")));
}

// test decodes an entry a chunk at a time for its CRC and holds none whole;
// an archive that cannot be mapped (a pipe) is read instead.
TEST_F(AcepackTool, TestHoldsNoEntryWholeAndPipesAreRead) {
  constexpr size_t kEntry = size_t{12} << 20;
  MakeDir(At("tree"));
  WriteBytes(At("tree/big.bin"), Sample(kEntry));
  ASSERT_EQ(Acepack("create --level 1 big.ace tree").status, 0);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  std::printf("the address space limit is skipped: the sanitizers reserve far more\n");
#else
  // Twice the entry's size in address space, the program's own included: an
  // entry held whole, or the archive copied as well, does not fit.
  const ToolRun limited = Acepack("test big.ace", "ulimit -v " + std::to_string(2 * kEntry / 1024) + ";");
  EXPECT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(limited.out, "1 entries OK\n");
#endif
  for (const char* wrapper : {"cat big.ace | ", "exec <big.ace; "}) {
    SCOPED_TRACE(wrapper);
    EXPECT_EQ(Acepack("test /dev/stdin", wrapper).out, "1 entries OK\n");
    fs::remove_all(At("x"));
    ASSERT_EQ(Acepack("extract /dev/stdin x", wrapper).status, 0);
    EXPECT_TRUE(ReadFile(At("x/big.bin")) == ReadFile(At("tree/big.bin")));
  }
}

TEST_F(AcepackTool, BadCommandLinesGetAReasonUsageAndStatus2) {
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

TEST_F(AcepackTool, HelpAndVersionGoToStandardOutput) {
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

TEST_F(AcepackTool, OptionsMayFollowOperandsAndDoubleDashEndsThem) {
  MakeDir(At("tree"));
  WriteBytes(At("tree/one.txt"), Sample(20000));
  ASSERT_EQ(Acepack("create plain.ace tree --store").status, 0);
  ASSERT_EQ(Acepack("create --store stored.ace tree").status, 0);
  EXPECT_EQ(ReadFile(At("plain.ace")), ReadFile(At("stored.ace")));
  EXPECT_NE(Acepack("list plain.ace").out.find("stored "), std::string::npos);
  // A name that starts with a dash is an operand after "--".
  ASSERT_EQ(Acepack("create -- -odd.ace tree").status, 0);
  EXPECT_TRUE(FileExists(At("-odd.ace")));
  ASSERT_EQ(Acepack("extract -- -odd.ace -out").status, 0);
  EXPECT_EQ(ReadFile(At("-out/one.txt")), ReadFile(At("tree/one.txt")));
}

// On a terminal create and extract redraw one progress line on standard
// error; into a file or a pipe they write none. `script` gives a terminal.
TEST_F(AcepackTool, ShowsProgressOnlyOnATerminal) {
  MakeDir(At("tree"));
  for (int k = 0; k < 20; ++k) WriteBytes(At("tree/f" + std::to_string(k)), Sample(4000 + 1000 * k));
  for (const char* command : {"create t.ace tree", "extract t.ace x"}) {
    SCOPED_TRACE(command);
    const ToolRun piped = Acepack(command);
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    const std::string onTerminal = InScratch("script -qec '" + std::string(ACEPACK_PATH) + " " + command +
                                             " >/dev/null' typescript >/dev/null </dev/null");
    ASSERT_EQ(std::system(onTerminal.c_str()), 0);
    const std::string shown = ReadFile(At("typescript"));
    const bool creating = command[0] == 'c';
    EXPECT_NE(
        shown.find(creating ? "\racepack: archiving 100% (20 entries)" : "\racepack: extracting 100% (20 entries)"),
        std::string::npos)
        << shown;
  }
}

TEST_F(AcepackTool, FailuresNameTheirCause) {
  MakeDir(At("tree"));
  WriteBytes(At("tree/one.txt"), Sample(100));
  ASSERT_EQ(Acepack("create t.ace tree").status, 0);
  WriteFile(At("blocker"), "a file where a folder should go");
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

// What create refuses, it names with the reason and writes nothing; with
// --any-names it archives them, test then names them, and extract (Linux
// holds such names) writes them.
TEST_F(AcepackTool, NamesWindowsCannotHoldAreRefusedUnlessAsked) {
  struct Case {
    std::vector<std::string> files;  // below tree/, beside ok.txt
    const char* refused;             // the path named
    const char* entry;               // the entry test names
    const char* words;
  };
  const std::vector<Case> cases = {
      {{"CON"}, "tree/CON", "CON", "device"},
      {{"aux.txt"}, "tree/aux.txt", "aux.txt", "device"},
      {{"sub/COM1.dat"}, "tree/sub/COM1.dat", "sub\\COM1.dat", "device"},
      {{"conin$"}, "tree/conin$", "conin$", "device"},
      {{"Nul/inside.txt"}, "tree/Nul", "Nul", "device"},
      {{"what?"}, "tree/what?", "what?", "character"},
      {{"a*b"}, "tree/a*b", "a*b", "character"},
      {{"a<b>"}, "tree/a<b>", "a<b>", "character"},
      {{"pipe|"}, "tree/pipe|", "pipe|", "character"},
      {{"say\"it\""}, "tree/say\"it\"", "say\"it\"", "character"},
      {{"bell\x07"}, "tree/bell\x07", "bell\x07", "character"},
      {{"notes."}, "tree/notes.", "notes.", "dot"},
      {{"notes "}, "tree/notes ", "notes ", "space"},
      {{"Readme.txt", "README.TXT"}, "tree/Readme.txt", "Readme.txt", "letter case"},  // the later in byte order
      {{"maps", "Maps/x.map"}, "tree/maps", "maps", "letter case"},
      // Windows-1252's letters fold too; the names are shown in UTF-8.
      {{"\xC3\x89t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt"},
       "tree/\xC3\xA9t\xC3\xA9.txt",
       "\xC3\xA9t\xC3\xA9.txt",
       "letter case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    for (const char* left : {"tree", "x.ace", "out"}) fs::remove_all(At(left));
    MakeDir(At("tree"));
    WriteBytes(At("tree/ok.txt"), Sample(100));
    for (const std::string& file : c.files) {  // by exact name: the test helpers find names in any case
      fs::create_directories(fs::path(At("tree/" + file)).parent_path());
      std::ofstream(At("tree/" + file)) << "fifty bytes, more or less, of the file " << file;
    }
    ToolRun run = Acepack("create x.ace tree");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string(c.refused) + ": its name"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("ok.txt"), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(At("x.ace"))) << "nothing is written";

    ASSERT_EQ(Acepack("create --any-names x.ace tree").status, 0);
    run = Acepack("test x.ace");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("acepack: ") + c.entry + ": its name"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    EXPECT_EQ(Acepack("test --any-names x.ace").status, 0);
    EXPECT_EQ(Acepack("extract x.ace out").status, 0);
    for (const std::string& file : c.files) EXPECT_TRUE(fs::is_regular_file(At("out/" + file))) << file;
  }
}

// Linux names are UTF-8; the archive keeps Windows-1252, the code page the
// window program reads, and list and extract give UTF-8 back.
TEST_F(AcepackTool, NamesAreStoredInWindows1252AndComeBackInUtf8) {
  const std::string edition =
      "\xC3\x89"
      "dition \xE2\x80\x93 notes.txt";  // Édition – notes.txt
  const std::string street =
      "\xC3\x9C"
      "ber/stra\xC3\x9F"
      "e.txt";  // Über/straße.txt
  MakeDir(At("tree"));
  MakeDir(
      At("tree/\xC3\x9C"
         "ber"));
  WriteBytes(At("tree/" + edition), Sample(300));
  WriteBytes(At("tree/" + street), Sample(200));
  WriteBytes(At("tree/plain.txt"), Sample(100));
  ASSERT_EQ(Acepack("create x.ace tree").status, 0);

  const std::string archive = ReadFile(At("x.ace"));
  EXPECT_NE(archive.find("\xC9"
                         "dition \x96 notes.txt"),
            std::string::npos);
  EXPECT_NE(archive.find("\xDC"
                         "ber\\stra\xDF"
                         "e.txt"),
            std::string::npos);
  EXPECT_EQ(archive.find("\xC3\x89"
                         "dition"),
            std::string::npos)
      << "the UTF-8 name was stored";

  const ToolRun list = Acepack("list x.ace");
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find(" " + edition + "\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(" \xC3\x9C"
                          "ber\\stra\xC3\x9F"
                          "e.txt\n"),
            std::string::npos)
      << list.out;
  EXPECT_EQ(Acepack("test x.ace").status, 0);
  ASSERT_EQ(Acepack("extract x.ace out").status, 0);
  EXPECT_EQ(ReadFile(At("out/" + edition)), ReadFile(At("tree/" + edition)));
  EXPECT_EQ(ReadFile(At("out/" + street)), ReadFile(At("tree/" + street)));
}

// A name with no Windows-1252 form, or holding the archive's separator, is
// refused with the file and why, --any-names or not, and nothing is written.
TEST_F(AcepackTool, CreateRefusesNamesWithoutAStoredForm) {
  struct Case {
    std::string file;  // below tree/, beside ok.txt
    const char* words;
  };
  const std::vector<Case> cases = {
      {"bad\xFF.txt", "not valid UTF-8"},
      {"caf\xE9.txt", "not valid UTF-8"},  // Latin-1, not UTF-8
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "Windows-1252"},
      {"sub/\xCE\xA9mega.txt", "Windows-1252"},
      {"..\\evil.txt", "backslash"},
      {"sub/a\\b", "backslash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const char* left : {"tree", "x.ace"}) fs::remove_all(At(left));
    MakeDir(At("tree"));
    WriteBytes(At("tree/ok.txt"), Sample(100));
    // By its exact bytes: the test helpers take a backslash for a separator.
    const fs::path file = fs::path(scratch.path()) / "tree" / c.file;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "a file whose name has no stored form";
    for (const char* flags : {"", "--any-names "}) {
      const ToolRun run = Acepack(std::string("create ") + flags + "x.ace tree");
      EXPECT_EQ(run.status, 1) << flags;
      EXPECT_NE(run.err.find("tree/" + c.file + ": its name"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("ok.txt"), std::string::npos) << run.err;
      EXPECT_FALSE(FileExists(At("x.ace"))) << "nothing is written";
    }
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

// A stored byte that stands for no character has no UTF-8 form: test names
// it, extract refuses it and writes the rest.
TEST_F(AcepackTool, AStoredByteWithoutACharacterIsRefused) {
  WriteBytes(At("holes.ace"), ArchiveOf({"x\x81.txt", "good.txt", "d\x9D\\y.txt"}));
  ToolRun run = Acepack("list holes.ace");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(" x\\x81.txt\n"), std::string::npos) << run.out;
  run = Acepack("test holes.ace");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("acepack: x\\x81.txt: its name holds a byte that stands for no character"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("acepack: d\\x9D\\y.txt: its name"), std::string::npos) << run.err;
  run = Acepack("extract holes.ace out");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("acepack: x\\x81.txt: refused: its name holds a byte"), std::string::npos) << run.err;
  EXPECT_TRUE(FileExists(At("out/good.txt")));
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(At("out"))) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(AcepackTool, ExtractRefusesNamesThatLeaveTheDestination) {
  WriteBytes(At("bad.ace"), ArchiveOf({"..\\evil1", "a\\..\\..\\evil2", "\\evil3", "/evil4", "C:evil5", "c:\\evil6",
                                       "ok\\..\\evil7", "../evil8", "good.txt"}));
  MakeDir(At("box"));
  MakeDir(At("box/dest"));
  const ToolRun run = Acepack("extract bad.ace box/dest");
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(FileExists(At("box/dest/good.txt")));
  // One message each, in the order of the entries (the writes run apart from
  // the decoding, but in turn).
  size_t last = 0;
  for (int k = 1; k <= 8; ++k) {
    const size_t at = run.err.find("evil" + std::to_string(k) + ": refused");
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_GE(at, last) << run.err;
    last = at;
  }
  // Nothing but the good file appeared anywhere.
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(scratch.path()))
    if (e.path().filename().string().find("evil") != std::string::npos) ++files;
  EXPECT_EQ(files, 0);
  EXPECT_FALSE(FileExists("/evil4"));
}

// A link already under DEST is never written through, whether it stands for
// a folder on the way or for the file itself; the folders extract goes on
// into are checked once and written into after.
TEST_F(AcepackTool, ExtractRefusesPathsThroughLinks) {
  WriteBytes(At("links.ace"),
             ArchiveOf({"sub\\a.txt", "out\\b.txt", "f.txt", "sub\\deeper\\c.txt", "out\\deeper\\d.txt"}));
  MakeDir(At("outside"));
  MakeDir(At("dest"));
  fs::create_directory_symlink(At("outside"), At("dest/out"));
  fs::create_symlink(At("outside/f.txt"), At("dest/f.txt"));
  const ToolRun run = Acepack("extract links.ace dest");
  EXPECT_NE(run.status, 0);
  for (const char* name : {"out\\b.txt", "f.txt", "out\\deeper\\d.txt"})
    EXPECT_NE(run.err.find(std::string(name) + ": refused: the path passes through a link"), std::string::npos)
        << name << ": " << run.err;
  EXPECT_TRUE(FileExists(At("dest/sub/a.txt")));
  EXPECT_TRUE(FileExists(At("dest/sub/deeper/c.txt")));
  EXPECT_TRUE(fs::is_empty(At("outside")));
}

// Builds an archive of two entries where the second is given by `fields`.
Bytes TwoEntries(const AceEntryFields& fields, const Bytes& packed) {
  Bytes archive;
  AceArchiveWriter writer;
  writer.OpenMemory(&archive, AceCreateOptions());
  std::string error;
  const Bytes data = Sample(5000);
  EXPECT_TRUE(writer.AddFile("first.txt", data.data(), data.size(), false, &error));
  // AddEntry takes the header fields from the caller, which lets a case make them disagree with
  // the packed bytes; AddFile works them out from the data.
  EXPECT_TRUE(writer.AddEntry(fields, packed.data(), packed.size(), &error));
  EXPECT_TRUE(writer.Close(&error));
  return archive;
}

TEST_F(AcepackTool, TestNamesTheFailingEntryAndTheReason) {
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

  ASSERT_EQ((WriteBytes(At("ok.ace"), intact), Acepack("test ok.ace").status), 0);
  for (const Case& c : cases) {
    WriteBytes(At("case.ace"), c.archive);
    const ToolRun run = Acepack("test case.ace");
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_NE(run.err.find(c.words), std::string::npos) << c.what << ": " << run.err;
  }
}

// A header without flag bit 0 has no packed bytes, whatever its packed-size
// field holds: the next header follows it directly.
TEST_F(AcepackTool, AHeaderWithoutPackedBytesIgnoresItsSizeField) {
  using namespace ace_fixture;
  FileEntry empty = Stored("empty.txt", "");
  empty.flags = 0x0000;
  empty.packedSizeField = 999999;
  const std::string archive =
      MainHeader() + Entry(Stored("a.txt", "first")) + Entry(empty) + Entry(Stored("b.txt", "second"));
  WriteFile(At("flags.ace"), archive);
  const ToolRun test = Acepack("test flags.ace");
  EXPECT_EQ(test.status, 0) << test.err;
  EXPECT_NE(test.out.find("3 entries OK"), std::string::npos) << test.out;
  const ToolRun list = Acepack("list flags.ace");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("stored          0          0 0x0000 empty.txt"), std::string::npos) << list.out;
  ASSERT_EQ(Acepack("extract flags.ace x").status, 0);
  EXPECT_EQ(ReadFile(At("x/b.txt")), "second");
}

// An 11-byte header whose packed size (2^32 - 11) would take the walk back
// onto itself, or one back onto the header before: every command ends on it
// with the archive's fault. A hang ends under `timeout`, with its status.
TEST_F(AcepackTool, AHeaderLeadingBackIsDamageForEveryCommand) {
  using namespace ace_fixture;
  const std::string first = Entry(Stored("a.txt", "first"));
  for (uint32_t back : {11u, 11u + static_cast<uint32_t>(first.size())}) {
    std::string body;
    Put32(body, 0u - back);
    WriteFile(At("back.ace"), MainHeader() + first + Frame(2, 0x0001, body));
    fs::remove_all(At("x"));
    for (const char* command : {"list", "test", "extract"}) {
      const std::string arguments = std::string(command) + " back.ace" + (command[0] == 'e' ? " x" : "");
      const ToolRun run = Acepack(arguments, "timeout 60 ");
      EXPECT_EQ(run.status, 1) << arguments << ", back " << back << ": " << run.err;
      EXPECT_NE(run.err.find("acepack: back.ace: damaged header: its packed size wraps round to offset " +
                             std::to_string(MainHeader().size() + first.size() + 11 - back)),
                std::string::npos)
          << arguments << ", back " << back << ": " << run.err;
    }
    EXPECT_EQ(ReadFile(At("x/a.txt")), "first");
  }
}

// A stored name that does not fit is refused by every command, never cut.
TEST_F(AcepackTool, NamesThatDoNotFitAreRefused) {
  using namespace ace_fixture;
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
    WriteFile(At("names.ace"),
              MainHeader() + Entry(Stored("a.txt", "first")) + Entry(c.entry) + Entry(Stored("b.txt", "second")));
    fs::remove_all(At("x"));
    for (const char* command : {"list names.ace", "test names.ace", "extract names.ace x"}) {
      const ToolRun run = Acepack(command);
      EXPECT_NE(run.status, 0) << c.what << ", " << command;
      EXPECT_NE(run.err.find(c.words), std::string::npos) << c.what << ", " << command << ": " << run.err;
    }
    // The walk stops at a failing entry, as it does at a CRC mismatch.
    EXPECT_EQ(ReadFile(At("x/a.txt")), "first") << c.what;
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(At("x"))) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << c.what << ": only a.txt is written";
  }
}

// Only files and folders go into an archive: links, fifos and the like are
// left out and reported, and a link never carries a file from outside in.
TEST_F(AcepackTool, CreateSkipsAndReportsWhatIsNoFileOrFolder) {
  MakeDir(At("tree"));
  MakeDir(At("tree/sub"));
  WriteBytes(At("tree/sub/real.txt"), Sample(200));
  WriteFile(At("outside.txt"), "secret from outside the tree");
  fs::create_symlink(At("outside.txt"), At("tree/file-link"));
  fs::create_directory_symlink(At("tree/sub"), At("tree/dir-link"));
  ASSERT_EQ(mkfifo(At("tree/fifo").c_str(), 0600), 0);
  const ToolRun create = Acepack("create t.ace tree");
  ASSERT_EQ(create.status, 0) << create.err;
  for (const char* skipped :
       {"tree/file-link: a symbolic link", "tree/dir-link: a symbolic link", "tree/fifo: not a regular file or folder"})
    EXPECT_NE(create.err.find(std::string("skipped ") + skipped), std::string::npos) << create.err;
  const ToolRun list = Acepack("list t.ace");
  EXPECT_NE(list.out.find("sub\\real.txt"), std::string::npos) << list.out;
  for (const char* name : {"file-link", "dir-link", "fifo"})
    EXPECT_EQ(list.out.find(name), std::string::npos) << list.out;
  EXPECT_EQ(ReadFile(At("t.ace")).find("secret from outside"), std::string::npos);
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
  // `folder` and `elsewhere`, beside it, are full paths.
  Untouchable(const std::string& folder, const std::string& elsewhere) {
    MakeDir(elsewhere);
    WriteFile(elsewhere + "/victim", "not an archive");
    fs::create_symlink(elsewhere + "/victim", folder + "/link.ace");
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

TEST_F(AcepackTool, CreateReplacesNothingButAWritableFile) {
  MakeDir(At("tree"));
  WriteBytes(At("tree/one.txt"), Sample(3000));
  MakeDir(At("out"));
  Untouchable targets(At("out"), At("elsewhere"));
  const auto before = Listing(At("out"));
  for (const Untouchable::Target& target : Untouchable::kTargets) {
    const std::string path = std::string("out/") + target.name;
    const ToolRun run = Acepack("create " + path + " tree");
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_NE(run.err.find("acepack: cannot replace " + path + ": " + target.why + "\n"), std::string::npos)
        << path << ": " << run.err;
    EXPECT_EQ(Listing(At("out")), before) << path;
    EXPECT_EQ(ReadFile(At("elsewhere/victim")), "not an archive");
  }
}

// The archive is written beside its path and renamed over it once complete:
// a failed write leaves an older archive as it was and no file behind; a
// replaced archive keeps the permissions of the one it replaces.
TEST_F(AcepackTool, CreateReplacesAnArchiveOnlyWhenComplete) {
  MakeDir(At("small"));
  WriteBytes(At("small/one.txt"), Sample(300));
  MakeDir(At("large"));
  for (int k = 0; k < 8; ++k) WriteBytes(At("large/f") + std::to_string(k), Sample(100000));
  ASSERT_EQ(Acepack("create old.ace small").status, 0);
  ASSERT_EQ(chmod(At("old.ace").c_str(), 0640), 0);
  MakeDir(At("out"));
  ASSERT_EQ(rename(At("old.ace").c_str(), At("out/t.ace").c_str()), 0);
  const auto before = Listing(At("out"));

  // At most 64 kB per file (128 blocks of 512 bytes; bash counts 1024), the
  // signal that would end the program ignored: the write fails.
  const std::string small = "ulimit -f 128; trap '' XFSZ; ";
  for (const char* path : {"out/t.ace", "out/new.ace"}) {
    const ToolRun failed = Acepack(std::string("create --store ") + path + " large", small);
    EXPECT_EQ(failed.status, 1) << path;
    EXPECT_NE(failed.err.find(std::string("cannot write ") + path + ": File too large"), std::string::npos)
        << path << ": " << failed.err;
    EXPECT_EQ(Listing(At("out")), before) << path;
  }

  ASSERT_EQ(Acepack("create out/t.ace large").status, 0);
  EXPECT_EQ(Acepack("test out/t.ace").status, 0);
  EXPECT_NE(Acepack("list out/t.ace").out.find(" f7\n"), std::string::npos);
  struct stat status;
  ASSERT_EQ(stat(At("out/t.ace").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  const auto after = Listing(At("out"));
  ASSERT_EQ(after.size(), 1u) << "nothing but the archive";
}

// Each file extract writes goes the same way: a file there is replaced, with
// its permissions; a fifo, a read-only file or a folder in the way is left.
TEST_F(AcepackTool, ExtractReplacesNothingButAWritableFile) {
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
  WriteBytes(At("a.ace"), archive);
  MakeDir(At("dest"));
  Untouchable targets(At("dest"), At("elsewhere"));
  WriteFile(At("dest/written.ace"), "old");
  ASSERT_EQ(chmod(At("dest/written.ace").c_str(), 0600), 0);
  auto expected = Listing(At("dest"));
  const Bytes sample = Sample(100);
  expected["written.ace"] = std::to_string(0600) + " " + std::string(sample.begin(), sample.end());

  const ToolRun run = Acepack("extract a.ace dest");
  EXPECT_EQ(run.status, 1);
  for (const Untouchable::Target& target : Untouchable::kTargets) {
    if (std::string(target.name) == "link.ace") continue;
    EXPECT_NE(run.err.find(std::string("cannot replace dest/") + target.name + ": " + target.why), std::string::npos)
        << target.name << ": " << run.err;
  }
  EXPECT_EQ(Listing(At("dest")), expected);
  EXPECT_EQ(ReadFile(At("elsewhere/victim")), "not an archive");
}

}  // namespace
