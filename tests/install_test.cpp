// The install end to end, on the game folder of an older installation, with
// the payload the build embeds (the ways it can fail: install_fault_test.cpp).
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
#include "install_fixture.h"
#include "pack/crc32_msb.h"
#include "pack/names.h"
#include "pack/pack_reader.h"
#include "pack/pack_writer.h"
#include "payload/extract.h"
#include "platform/platform.h"
#include "test_support.h"
#include "ui/installer_state.h"

using namespace testing_support;

namespace {

// Folds case with LowerAscii so that a payload name can be looked up among the names the pack
// holds.
std::string Lower(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

// Sink for PackReader::ReadContent: context must point to a std::string, which collects the
// content chunk by chunk.
bool AppendTo(void* context, const unsigned char* bytes, std::size_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

// Installs twice into the same folder. The first run is checked against the payload itself, walked
// independently of the install; its pack bytes and route counts then serve as the expected values
// for the second run.
TEST_F(Install, PatchesAnOlderInstallationAndLeavesAPatchedOneAlone) {
  Run();
  ASSERT_TRUE(report.InstallDone);
  EXPECT_FALSE(report.InstallFailed);
  EXPECT_FALSE(report.WriteFailed);
  EXPECT_EQ(report.extraction.errorCode, kAceOk);

  // The pack passes every check of its layout.
  std::string packBytes = ReadFile(G("patch13.pak"));
  PackReader pack(reinterpret_cast<const unsigned char*>(packBytes.data()), packBytes.size());
  ASSERT_TRUE(pack.Check()) << pack.Fault();
  // Maps each pack name to its index, which ReadContent takes.
  std::map<std::string, std::size_t> packIndex;
  for (std::size_t i = 0; i < pack.Entries().size(); ++i) packIndex[pack.Entries()[i].name] = i;

  // Every payload entry is where its route says, byte for byte.
  std::size_t toPack = 0, toDisk = 0, dropped = 0;
  std::string error;
  // An ASSERT inside the callback returns from the callback only, so the walk goes on to the next
  // entry and the test still ends as failed.
  bool walked = WalkAceArchive(
      payload.data(), static_cast<uint32_t>(payload.size()), AceWalkDecode::kHold,
      [&](const AceWalkEntry& entry, const AceEntryBytes& data, const std::string& problem) {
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
            // The pack names an entry by its base name in lower case, without the payload's
            // folders.
            auto found = packIndex.find(Lower(BaseName(entry.name.c_str())));
            ASSERT_NE(found, packIndex.end()) << entry.name;
            std::string packed;
            ASSERT_TRUE(pack.ReadContent(found->second, AppendTo, &packed));
            EXPECT_EQ(packed, content) << entry.name;
            break;
          }
          case EntryRoute::kDrop:
            ++dropped;
            // Folder entries count as dropped too, but only files are checked for absence.
            if (!entry.IsFolder()) {
              EXPECT_FALSE(FileExists(G(entry.name))) << entry.name;
            }
            break;
        }
      },
      &error);
  // Stops here if the walk failed, since the counts below would be incomplete.
  ASSERT_TRUE(walked) << error;
  // Also catches two payload names that share one pack name: toPack would be 2 where the pack
  // holds 1.
  EXPECT_EQ(pack.Entries().size(), toPack);
  EXPECT_EQ(report.extraction.packed, toPack);
  EXPECT_EQ(report.extraction.saved, toDisk);
  EXPECT_EQ(report.extraction.dropped, dropped);

  // Loose meshes are gone but data\bindata\null.msh; other files stay.
  for (const char* gone : {"data\\bindata\\box.msh", "data\\bindata\\Tank.MSH", "data\\bindata\\locked.msh",
                           "data\\bindata\\props\\null.msh", "data\\bindata\\props\\crate.msh"})
    EXPECT_FALSE(FileExists(G(gone))) << gone;
  EXPECT_TRUE(FileExists(G("data\\bindata\\null.msh")));
  EXPECT_TRUE(FileExists(G("data\\bindata\\box.msh.bak")));

  // The old folders are set aside whole; the retired files carry .old names.
  for (const char* folder : {"addon_", "saved_", "logs_"}) EXPECT_EQ(Aside(folder).size(), 1u) << folder;
  // The EXPECT above does not stop the test, so this ASSERT guards the [0] on the next line
  // against an empty list.
  ASSERT_EQ(Aside("addon_").size(), 1u);
  EXPECT_TRUE(FileExists(G(Aside("addon_")[0] + "\\mymod\\mod.cfg")));
  EXPECT_TRUE(FileExists(G("MPVehicles_txt.old")));
  EXPECT_FALSE(FileExists(G("MPVehicles.txt")));
  EXPECT_TRUE(FileExists(G("data\\missions\\instant\\HILOI\\hilo_bmp.old")));

  // The length is explicit: 21 characters of text plus CR and LF make 23, leaving out the
  // literal's terminating zero.
  const std::string marker("Yes, this file exists\r\n", 23);
  for (const char* name : kVersionMarkers) EXPECT_EQ(ReadFile(G(name)), marker) << name;

  // The buffer starts zeroed and its size is passed as 275, so the last byte stays zero and the
  // text is terminated.
  char recorded[276] = {};
  ASSERT_TRUE(platform::RegistryReadString(kGameRegistryKey, kFolderValue, recorded, sizeof recorded - 1));
  EXPECT_EQ(std::string(recorded), WindowsName(game)) << "recorded as the window program names it";

  // A second install over the patched game moves nothing aside again, and
  // neither keeps nor writes what holds the payload's bytes already.
  const uint32_t kept = report.backup.files;
  Run();
  EXPECT_TRUE(report.InstallDone);
  EXPECT_FALSE(report.InstallFailed);
  for (const char* folder : {"addon_", "saved_", "logs_"}) EXPECT_EQ(Aside(folder).size(), 1u) << folder;
  EXPECT_EQ(ReadFile(G("patch13.pak")), packBytes);
  // The same entries move to other counters: toDisk from saved to inPlace, toPack from packed to
  // packHeld.
  EXPECT_EQ(report.extraction.saved, 0u);
  EXPECT_EQ(report.extraction.inPlace, toDisk);
  EXPECT_TRUE(report.extraction.packKept);
  EXPECT_EQ(report.extraction.packHeld, toPack);
  EXPECT_EQ(report.extraction.packed, 0u);
  EXPECT_EQ(report.backup.addedFiles, 0u);
  EXPECT_EQ(report.backup.files, kept);
  // Without this, equal counts of 0 and 0 would pass the comparison above and prove nothing.
  EXPECT_GT(kept, 0u) << "the first install kept the files it replaced";
}

// Extension and file name match in either case. The exception for null.msh holds directly in
// data\bindata, not in a subfolder, and the name must end in .msh, so box.msh.bak and a bare msh
// do not count.
TEST(IsLooseMesh, KeepsOnlyTheTopNullMesh) {
  EXPECT_TRUE(IsLooseMesh("data\\bindata\\box.msh"));
  EXPECT_TRUE(IsLooseMesh("data\\bindata\\box.MSH"));
  EXPECT_TRUE(IsLooseMesh("data\\bindata\\sub\\null.msh"));
  EXPECT_FALSE(IsLooseMesh("data\\bindata\\NULL.MSH"));
  EXPECT_FALSE(IsLooseMesh("data\\bindata\\box.msh.bak"));
  EXPECT_FALSE(IsLooseMesh("msh"));
}

}  // namespace
