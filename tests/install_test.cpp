// The install end to end, on the game folder of an older installation, with
// the payload the build embeds, and the ways an install can fail.
#include "engine/install.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/ace_walk.h"
#include "archive/ace_writer.h"
#include "engine/extract.h"
#include "engine/installer_state.h"
#include "install_fixture.h"
#include "pack/crc32_msb.h"
#include "pack/names.h"
#include "pack/pack_reader.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"
#include "test_support.h"

using namespace testing_support;

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

bool AppendTo(void* context, const unsigned char* bytes, std::size_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

TEST_F(Install, PatchesAnOlderInstallationAndLeavesAPatchedOneAlone) {
  RunInstall();
  ASSERT_TRUE(Installer.InstallDone);
  EXPECT_FALSE(Installer.InstallFailed);
  EXPECT_FALSE(Installer.WriteFailed);
  EXPECT_EQ(Ace.errorCode, kAceOk);

  // The pack passes every check of its layout.
  std::string packBytes = ReadFile(G("patch13.pak"));
  PackReader pack(reinterpret_cast<const unsigned char*>(packBytes.data()), packBytes.size());
  ASSERT_TRUE(pack.Check()) << pack.Fault();
  std::map<std::string, std::size_t> packIndex;
  for (std::size_t i = 0; i < pack.Entries().size(); ++i) packIndex[pack.Entries()[i].name] = i;

  // Every payload entry is where its route says, byte for byte.
  std::size_t toPack = 0, toDisk = 0, dropped = 0;
  std::string error;
  bool walked = WalkAceArchive(
      payload.data(), static_cast<uint32_t>(payload.size()), true,
      [&](const AceWalkEntry& entry, const std::vector<unsigned char>& data, const std::string& problem) {
        ASSERT_TRUE(problem.empty()) << entry.name << ": " << problem;
        std::string content(data.begin(), data.end());
        switch (ClassifyEntry(entry.name.c_str(), true, static_cast<int32_t>(data.size()))) {
          case EntryRoute::kUnsafe:
            ADD_FAILURE() << "an unsafe name in the demo payload: " << entry.name;
            break;
          case EntryRoute::kDisk:
            ++toDisk;
            EXPECT_EQ(ReadFile(G(entry.name)), content) << entry.name;
            break;
          case EntryRoute::kPack: {
            ++toPack;
            auto found = packIndex.find(Lower(BaseName(entry.name.c_str())));
            ASSERT_NE(found, packIndex.end()) << entry.name;
            std::string packed;
            ASSERT_TRUE(pack.ReadContent(found->second, AppendTo, &packed));
            EXPECT_EQ(packed, content) << entry.name;
            break;
          }
          case EntryRoute::kDrop:
            ++dropped;
            if (!entry.IsFolder()) {
              EXPECT_FALSE(FileExists(G(entry.name))) << entry.name;
            }
            break;
        }
      },
      &error);
  ASSERT_TRUE(walked) << error;
  EXPECT_EQ(pack.Entries().size(), toPack);
  EXPECT_EQ(Extraction.packed, toPack);
  EXPECT_EQ(Extraction.saved, toDisk);
  EXPECT_EQ(Extraction.dropped, dropped);

  // Loose meshes are gone but data\bindata\null.msh; other files stay.
  for (const char* gone : {"data\\bindata\\box.msh", "data\\bindata\\Tank.MSH", "data\\bindata\\locked.msh",
                           "data\\bindata\\props\\null.msh", "data\\bindata\\props\\crate.msh"})
    EXPECT_FALSE(FileExists(G(gone))) << gone;
  EXPECT_TRUE(FileExists(G("data\\bindata\\null.msh")));
  EXPECT_TRUE(FileExists(G("data\\bindata\\box.msh.bak")));

  // The old folders are set aside whole; the retired files carry .old names.
  for (const char* folder : {"addon_", "saved_", "logs_"}) EXPECT_EQ(Aside(folder).size(), 1u) << folder;
  ASSERT_EQ(Aside("addon_").size(), 1u);
  EXPECT_TRUE(FileExists(G(Aside("addon_")[0] + "\\mymod\\mod.cfg")));
  EXPECT_TRUE(FileExists(G("MPVehicles_txt.old")));
  EXPECT_FALSE(FileExists(G("MPVehicles.txt")));
  EXPECT_TRUE(FileExists(G("data\\missions\\instant\\HILOI\\hilo_bmp.old")));

  const std::string marker("Yes, this file exists\r\n", 23);
  for (const char* name : kVersionMarkers) EXPECT_EQ(ReadFile(G(name)), marker) << name;

  char recorded[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, recorded, sizeof recorded - 1));
  EXPECT_EQ(std::string(recorded), game);

  // A second install over the patched game moves nothing aside again.
  SetFolder();
  RunInstall();
  EXPECT_TRUE(Installer.InstallDone);
  EXPECT_FALSE(Installer.InstallFailed);
  for (const char* folder : {"addon_", "saved_", "logs_"}) EXPECT_EQ(Aside(folder).size(), 1u) << folder;
  EXPECT_EQ(ReadFile(G("patch13.pak")), packBytes);
}

// ---- An install that fails ----------------------------------------------------
// Each case arranges one fault, runs the install and checks that it failed
// with the flags it names, left the files it names as they were (or never
// wrote them), and wrote no version marker.

std::size_t gBudget = 0;
std::size_t ShortOutput(const void* bytes, std::size_t count, std::FILE* file) {
  if (count > gBudget) return std::fwrite(bytes, 1, gBudget, file);
  gBudget -= count;
  return std::fwrite(bytes, 1, count, file);
}

std::vector<unsigned char> StoredArchive(const std::vector<std::string>& names) {
  std::vector<unsigned char> bytes;
  AceArchiveWriter writer;
  AceCreateOptions options;
  writer.OpenMemory(&bytes, options);
  std::string error;
  const std::string content = "some content";
  for (const std::string& name : names)
    EXPECT_TRUE(
        writer.AddFile(name, reinterpret_cast<const unsigned char*>(content.data()), content.size(), true, &error))
        << error;
  EXPECT_TRUE(writer.Close(&error)) << error;
  return bytes;
}

struct FailureCase {
  const char* name;
  void (*arrange)(Install& install);
  std::optional<bool> writeFailed, checksumFailed;  // unset: not looked at
  std::vector<const char*> present, absent;         // in the game folder
  const char* failedName;                           // null: not looked at
  void (*check)(Install& install);                  // anything else, run after the install; may be null
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class InstallFailure : public Install, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstallFailure, StopsAndLeavesTheGameAsItWas) {
  const FailureCase& c = GetParam();
  c.arrange(*this);
  RunInstall();
  EXPECT_TRUE(Installer.InstallFailed);
  EXPECT_FALSE(Installer.InstallDone);
  if (c.writeFailed) {
    EXPECT_EQ(Installer.WriteFailed, *c.writeFailed);
  }
  if (c.checksumFailed) {
    EXPECT_EQ(Installer.ChecksumFailed, *c.checksumFailed);
  }
  for (const char* name : c.present) EXPECT_TRUE(FileExists(G(name))) << name;
  for (const char* name : c.absent) EXPECT_FALSE(FileExists(G(name))) << name;
  if (c.failedName) {
    EXPECT_STREQ(Extraction.failedName, c.failedName);
  }
  EXPECT_FALSE(HasMarkers());
  if (c.check) c.check(*this);
}

uint32_t gWrongChecksum;

const FailureCase kFailures[] = {
    {"PackFileCannotBeOpened",
     // Root may write read-only files; nobody opens a folder for appending.
     [](Install& t) { MakeDir(t.G("patch13.pak")); },
     true,
     std::nullopt,
     {"addon\\mymod\\mod.cfg", "MPVehicles.txt", "data\\bindata\\box.msh"},
     {},
     nullptr,
     nullptr},
    {"ChecksumMismatchStopsAfterTheMigration",
     [](Install& t) {
       gWrongChecksum = t.checksum ^ 1;
       SetExpectedPayloadChecksum(&gWrongChecksum);
     },
     false,
     true,
     {"data\\bindata\\box.msh"},
     {"readme13.txt"},
     nullptr,
     [](Install& t) {
       EXPECT_EQ(t.Aside("addon_").size(), 1u);
       EXPECT_EQ(ReadFile(t.G("patch13.pak")), "");  // left by the write test
     }},
    {"MigrationRenameFails",
     [](Install& t) { WriteFile(t.G("MPVehicles_txt.old"), "from an earlier attempt"); },
     false,
     false,
     {"MPVehicles.txt", "StratStarting.txt"},
     {"readme13.txt"},
     nullptr,
     nullptr},
    {"FileCannotBeWritten",
     // Where a payload file goes; deleting it gives up.
     [](Install& t) { MakeDir(t.G("readme13.txt")); },
     true,
     std::nullopt,
     {},
     {},
     "readme13.txt",
     nullptr},
    {"PackWriteFallsShort",
     [](Install&) {
       gBudget = 100000;
       Pack.SetFileOutput(ShortOutput);
     },
     true,
     std::nullopt,
     {},
     {},
     nullptr,
     [](Install&) { EXPECT_FALSE(Pack.IsOpen()); }},
    {"EntryNameLeavesTheGameFolder",
     [](Install& t) {
       t.UsePayload(StoredArchive({"readme13.txt", "..\\escaped.txt", "after.txt"}));
     },
     std::nullopt,
     std::nullopt,
     {"readme13.txt"},
     {"after.txt"},
     "..\\escaped.txt",
     [](Install& t) {
       EXPECT_TRUE(Extraction.unsafeName);
       EXPECT_FALSE(FileExists(t.scratch.path() + "\\escaped.txt"));
     }},
    {"PayloadIsNoArchive",
     [](Install& t) { t.UsePayload(std::vector<unsigned char>(5000, 'x')); },
     std::nullopt,
     false,
     {},
     {},
     nullptr,
     nullptr},
    {"CtrlCStopsTheExtraction",
     [](Install&) {
       InstallInterruptHandler();
       std::raise(SIGINT);
       EXPECT_TRUE(InterruptRequested());
     },
     std::nullopt,
     std::nullopt,
     {},
     {"readme13.txt"},
     nullptr,
     [](Install&) {
       ClearInterruptRequest();
       std::signal(SIGINT, SIG_DFL);
       EXPECT_EQ(Ace.errorCode, kAceInterrupted);
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, InstallFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(Install, AMeshThatCannotBeDeletedFailsTheInstallInsteadOfHanging) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX deletes a file that is held open";
#else
  // Held open without delete sharing, as a running game would hold it.
  std::FILE* held = std::fopen(G("data\\bindata\\box.msh").c_str(), "rb");
  ASSERT_NE(held, nullptr);
  RunInstall();
  std::fclose(held);
  EXPECT_TRUE(Installer.InstallFailed);
  EXPECT_TRUE(Installer.WriteFailed);
  EXPECT_FALSE(FileExists(G("readme13.txt")));
  EXPECT_FALSE(HasMarkers());
#endif
}

TEST(IsLooseMesh, KeepsOnlyTheTopNullMesh) {
  EXPECT_TRUE(IsLooseMesh("data\\bindata\\box.msh"));
  EXPECT_TRUE(IsLooseMesh("data\\bindata\\box.MSH"));
  EXPECT_TRUE(IsLooseMesh("data\\bindata\\sub\\null.msh"));
  EXPECT_FALSE(IsLooseMesh("data\\bindata\\NULL.MSH"));
  EXPECT_FALSE(IsLooseMesh("data\\bindata\\box.msh.bak"));
  EXPECT_FALSE(IsLooseMesh("msh"));
}

}  // namespace
