// The install tests' fixture: the game folder of an older installation in a
// scratch folder, the payload the build embeds (or one a test gives), and a
// registry of the test's own.
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/ace_writer.h"
#include "engine/game_folder.h"
#include "engine/install.h"
#include "files/read_file.h"
#include "pack/crc32_msb.h"
#include "pack/pack_writer.h"
#include "payload/extract.h"
#include "platform/platform.h"
#include "test_support.h"
#include "tools/demo_content.h"

inline const std::vector<unsigned char>& DemoPayload() {
  static std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> loaded;
    ReadWholeFile(TH2_TEST_PAYLOAD, &loaded);
    return loaded;
  }();
  return bytes;
}

// A payload of stored entries, each holding the same few bytes.
inline std::vector<unsigned char> StoredArchive(const std::vector<std::string>& names) {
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

using testing_support::Native;

// The game folder as the window program names it in the registry: itself on
// Windows; natively the scratch folder lies outside the test prefix's drives,
// so it is on Z:, Wine's drive for "/".
inline std::string WindowsName(std::string path) {
#ifndef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
  path = "Z:" + path;
#endif
  return path;
}

class Install : public ::testing::Test {
 public:  // the failure table's steps use it from outside
  void SetUp() override {
    ClearInterruptRequest();
    platform::SetSleepHandler([](uint32_t) {});  // retries cost no time here
    game = scratch.path() + "\\game";
    ASSERT_TRUE(demo::MakeOlderInstallation(Native(game)));
    ASSERT_FALSE(DemoPayload().empty()) << "no payload at " << TH2_TEST_PAYLOAD;
    UsePayload(DemoPayload());
#ifndef _WIN32
    // The folder is recorded in a registry file of our own, never the user's.
    prefix = Native(scratch.path() + "\\prefix");
    std::filesystem::create_directories(prefix);
    testing_support::WriteFile(prefix + "/system.reg",
                               "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n");
    setenv("WINEPREFIX", prefix.c_str(), 1);
#endif
  }

  void TearDown() override {
    session.reset();
    platform::SetSleepHandler(nullptr);
#ifdef _WIN32
    // The prefix's registry is shared with the other tests of the run.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGameRegistryKey);
#else
    unsetenv("WINEPREFIX");
#endif
  }

  // A fresh session on the game folder with the test's payload, as a front
  // end makes it; Run uses it (a test may set it up first).
  InstallSession& NewSession() {
    Payload given;
    given.data = payload.data();
    given.size = static_cast<uint32_t>(payload.size());
    given.checksum = checksum;
    session = std::make_unique<InstallSession>(game.c_str(), given);
    session->threads = threads;
    if (configure) configure(*session);
    ran = false;
    return *session;
  }

  // One install; the report is also kept in `report`.
  const InstallReport& Run() {
    if (!session || ran) NewSession();
    ran = true;
    report = RunInstall(*session);
    return report;
  }

  void UsePayload(const std::vector<unsigned char>& bytes) {
    payload = bytes;
    checksum = Crc32Msb(payload.data(), static_cast<uint32_t>(payload.size()), 0);
  }

  std::string G(const std::string& relative) const { return game + "\\" + relative; }

  // The game folder's names that start with `prefix`.
  std::vector<std::string> Aside(const std::string& start) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Native(game))) {
      std::string name = entry.path().filename().string();
      if (name.rfind(start, 0) == 0) names.push_back(name);
    }
    return names;
  }

  bool HasMarkers() const {
    for (const char* marker : kVersionMarkers)
      if (testing_support::FileExists(G(marker))) return true;
    return false;
  }

  testing_support::ScratchDir scratch;
  std::string game;
  std::string prefix;
  std::vector<unsigned char> payload;
  uint32_t checksum = 0;
  unsigned threads = 0;                            // the sessions' choice (0: TH2_THREADS or the processors)
  std::function<void(InstallSession&)> configure;  // run on each new session
  std::unique_ptr<InstallSession> session;
  bool ran = false;  // the session has run: the next Run makes a new one
  InstallReport report;
};
