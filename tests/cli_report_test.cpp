// What the Linux front end says after an install that a damaged payload
// made fail, what its --list says of names the install refuses, and how
// it wraps its words to a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/ace_crc.h"
#include "archive/ace_reader.h"
#include "archive/ace_writer.h"
#include "cli/payload_list.h"
#include "cli/wrap_text.h"
#include "install_fixture.h"
#include "texts/failure_report.h"
#include "texts/status_texts.h"

namespace {

using Bytes = std::vector<unsigned char>;

// readme13.txt, then thold.exe with a data CRC that does not match.
Bytes ArchiveWithABadCrc() {
  // The writer fills this vector through the pointer given to OpenMemory, so it is declared before
  // the writer and outlives it.
  Bytes archive;
  AceArchiveWriter writer;
  writer.OpenMemory(&archive, AceCreateOptions());
  std::string error;
  const std::string text = "the readme";
  // The checks here are EXPECT and not ASSERT because a fatal gtest assertion returns without a
  // value, which a function returning Bytes cannot do.
  EXPECT_TRUE(
      writer.AddFile("readme13.txt", reinterpret_cast<const unsigned char*>(text.data()), text.size(), true, &error));
  AceEntryFields fields;
  fields.name = "thold.exe";
  const std::string program = "not the program";
  fields.unpackedSize = static_cast<uint32_t>(program.size());
  // Flipping the lowest bit gives a value that differs from the true CRC whatever the data is.
  // Name and size stay right, so the CRC is the only thing wrong with this entry.
  fields.dataCrc = AceCrc32(kAceCrcStart, program.data(), fields.unpackedSize) ^ 1;
  EXPECT_TRUE(writer.AddEntry(fields, reinterpret_cast<const unsigned char*>(program.data()), program.size(), &error));
  // The archive is closed before it is returned, so the caller gets the finished bytes and a
  // failure in closing shows up here.
  EXPECT_TRUE(writer.Close(&error));
  return archive;
}

// Each damaged payload goes through a whole run of the fixture, and the report left by that run is
// turned into the words for a terminal.
TEST_F(Install, TheFrontEndSaysWhichEntryStoppedTheInstallAndWhy) {
  struct Case {
    const char* what;
    Bytes payload;
    const char* words;
  };
  const Bytes bad = ArchiveWithABadCrc();
  // The words are searched for, not compared whole, so the second case can stop in the middle of a
  // sentence. Losing the last 40 bytes has to be told as a damaged or cut header, not as a CRC
  // mismatch.
  const Case cases[] = {
      {"data CRC", bad,
       "\n   The patch data is damaged. This may be due to a bad download of this installer. It is recommended that "
       "you redownload this installer and try again.\n\nStopped at: thold.exe: its data does not match its CRC\n\n"
       "Nothing was changed: the game folder is as it was.\n"},
      {"cut", Bytes(bad.begin(), bad.end() - 40),
       "\n   The patch data is damaged: a header is damaged or cut short. This may be due to a bad download"},
  };
  for (const Case& c : cases) {
    UsePayload(c.payload);
    Run();
    ASSERT_TRUE(report.InstallFailed) << c.what;
    const std::string said = FailureReport(report, Wording::kTerminal);
    EXPECT_NE(said.find(c.words), std::string::npos) << c.what << ":" << said;
    // Finding the right words does not rule out the generic text standing beside them, so its
    // absence is checked on its own.
    EXPECT_EQ(said.find(kGenericFailureText), std::string::npos) << c.what << ": the folder is as it was";
  }
}

// Each line ends in the entry's name, and a refused one's in why.
TEST(ListPayload, ShowsRefusedNamesAsUnsafeWithTheReason) {
  // Order matters: data\Readme.txt comes before DATA\readme.txt, so the later of the two is the
  // one refused.
  const Bytes payload = StoredArchive(
      {"readme13.txt", "CON", "data\\Readme.txt", "DATA\\readme.txt", "addon\\maps\\x.map", "addon\\aux.map", "x?"});
  testing::internal::CaptureStdout();
  const bool listed = ListPayload(payload.data(), static_cast<uint32_t>(payload.size()));
  const std::string out = testing::internal::GetCapturedStdout();
  // Checked only after the capture has ended; a fatal failure before that would leave stdout
  // captured for the tests that follow.
  ASSERT_TRUE(listed);
  const std::string device = " (refused: its name has a part Windows takes for a device";
  // The last line adds up the rows above it: 2 + 1 + 0 + 4 = 7.
  const std::string expected[] = {
      "disk           12  readme13.txt\n",
      "unsafe         12  CON " + device,
      "disk           12  data\\Readme.txt\n",
      "unsafe         12  DATA\\readme.txt  (refused: its name and an earlier one differ only in letter case, and "
      "Windows keeps one file for both; the earlier one is data\\Readme.txt)\n",
      "pack           12  addon\\maps\\x.map\n",
      "unsafe         12  addon\\aux.map " + device,
      "unsafe         12  x?  (refused: its name holds a character Windows does not allow",
      "7 entries: 2 to disk, 1 into the pack, 0 dropped, 4 unsafe\n",
  };
  std::size_t at = 0;
  for (const std::string& line : expected) {
    const std::size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\nin order, in:\n" << out;
    // The next search starts past this hit, so the lines must come in this order and no hit counts
    // twice.
    at = found + 1;
  }
}

// Lines break at spaces only, paragraphs keep their opening indent, and
// what must stay whole (a long word, a path with spaces, a list item) does.
TEST(WrapText, BreaksAtSpacesAndKeepsWordsPathsAndListItemsWhole) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t width;
    // Stretches that may not be broken although they hold spaces.
    std::vector<std::string> paths;
    std::string wrapped;
  };
  const std::string path = "/home/me/Tarnhold II/the game";
  // At width 20, "aaaa bbbb cccc dddd" takes 19 and a fifth word would make 24, so the line breaks
  // before it. Five times "été" is 19 characters but 29 bytes of UTF-8; counting bytes would break
  // after the third word. The path is 29 characters, so it overruns the width on a line of its
  // own, with the question mark still attached.
  const Case cases[] = {
      {"fits", "one two three", 20, {}, "one two three"},
      {"at the last space that fits", "aaaa bbbb cccc dddd eeee ffff", 20, {}, "aaaa bbbb cccc dddd\neeee ffff"},
      {"a paragraph's indent", "   aaaa bbbb cccc dddd eeee", 20, {}, "   aaaa bbbb cccc\ndddd eeee"},
      {"a word longer than the line",
       "go /a/very/long/path/of/no/spaces/at/all now",
       20,
       {},
       "go\n/a/very/long/path/of/no/spaces/at/all\nnow"},
      {"a path with spaces", "Install into " + path + "? [y/N]", 20, {path}, "Install into\n" + path + "?\n[y/N]"},
      {"a list item",
       "  thold.exe could not be put back: it is still at patch13.undo\\1\\4",
       20,
       {},
       "  thold.exe could not be put back: it is still at patch13.undo\\1\\4"},
      {"characters, not bytes",
       "\u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9 x",
       20,
       {},
       "\u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9\nx"},
      {"line by line", "aaaa bbbb cccc dddd eeee\n\nffff", 20, {}, "aaaa bbbb cccc dddd\neeee\n\nffff"},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width, c.paths), c.wrapped) << c.what;
}

}  // namespace
