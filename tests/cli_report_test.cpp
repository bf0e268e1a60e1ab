// What the Linux front end says after an install that a damaged payload
// made fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ace_crc.h"
#include "archive/ace_reader.h"
#include "archive/ace_writer.h"
#include "install_fixture.h"
#include "texts/failure_report.h"

namespace {

using Bytes = std::vector<unsigned char>;

// readme13.txt, then thold.exe with a data CRC that does not match.
Bytes ArchiveWithABadCrc() {
  Bytes archive;
  AceArchiveWriter writer;
  writer.OpenMemory(&archive, AceCreateOptions());
  std::string error;
  const std::string text = "the readme";
  EXPECT_TRUE(
      writer.AddFile("readme13.txt", reinterpret_cast<const unsigned char*>(text.data()), text.size(), true, &error));
  AceEntryFields fields;
  fields.name = "thold.exe";
  const std::string program = "not the program";
  fields.unpackedSize = static_cast<uint32_t>(program.size());
  fields.dataCrc = AceCrc32(kAceCrcStart, program.data(), fields.unpackedSize) ^ 1;
  EXPECT_TRUE(writer.AddEntry(fields, reinterpret_cast<const unsigned char*>(program.data()), program.size(), &error));
  EXPECT_TRUE(writer.Close(&error));
  return archive;
}

TEST_F(Install, TheFrontEndSaysWhichEntryStoppedTheInstallAndWhy) {
  struct Case {
    const char* what;
    Bytes payload;
    const char* words;
  };
  const Bytes bad = ArchiveWithABadCrc();
  const Case cases[] = {
      {"data CRC", bad, "\nStopped at: thold.exe: its data does not match its CRC\n"},
      {"cut", Bytes(bad.begin(), bad.end() - 40),
       "\nThe payload cannot be installed: a header is damaged or cut short.\n"},
  };
  for (const Case& c : cases) {
    UsePayload(c.payload);
    Run();
    ASSERT_TRUE(report.InstallFailed) << c.what;
    const std::string said = FailureReport(report);
    EXPECT_NE(said.find(c.words), std::string::npos) << c.what << ":" << said;
  }
}

}  // namespace
