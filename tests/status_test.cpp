// The status evaluation against a recording stand-in for the window.
#include "ui/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/progress.h"
#include "test_support.h"
#include "texts/install_summary.h"
#include "texts/status_texts.h"
#include "ui/installer_state.h"
#include "ui/record_install.h"

using testing_support::MakeDir;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

struct ProgramExit {};

struct Recorder {
  uint32_t directX = 0x800;
  int probes = 0;
  int answer = kBoxOk;
  int noWarrantyBoxes = 0;
  int cautionBoxes = 0;
  int pumps = 0;
  bool nestInsideBox = false;
  bool acceptInsideBox = false;  // the nested call is a queued Install
  // Starts true so that a false seen by the test proves the nested call took place and was turned
  // down.
  bool nestedAccepted = true;
  std::string text;
  std::vector<std::string> events;  // boxes and texts in the order they came
  // A control missing from the map was never set, which differs from one that was set to hidden.
  std::map<StatusControl, bool> visible;
} gRec;

// Declared ahead because AskNoWarranty calls back through the table, and the table in turn names
// AskNoWarranty.
const StatusDisplay& Display();

uint32_t Probe() {
  ++gRec.probes;
  return gRec.directX;
}
void SetText(const char* text) {
  gRec.text = text;
  // Compares addresses, not characters: the event is named "completion text" when the status code
  // passes kCompletionText itself, not a copy of it.
  gRec.events.push_back(text == kCompletionText ? "completion text" : "text");
}
void SetVisible(StatusControl control, bool visible) { gRec.visible[control] = visible; }
int AskNoWarranty() {
  ++gRec.noWarrantyBoxes;
  gRec.events.push_back("no warranty");
  // The box's own message loop can dispatch an edit-box notification.
  if (gRec.nestInsideBox) {
    // Cleared before the nested call, so that a second box opened by mistake is counted and
    // returns instead of nesting without end.
    gRec.nestInsideBox = false;
    UpdateStatusWith(Display());
  }
  if (gRec.acceptInsideBox) {
    gRec.acceptInsideBox = false;
    gRec.nestedAccepted = AcceptNoWarrantyWith(Display());
  }
  return gRec.answer;
}
void ShowCaution() {
  ++gRec.cautionBoxes;
  gRec.events.push_back("caution");
}
void Pump() { ++gRec.pumps; }
// Throwing leaves the status code at the point where the real program would end, so nothing after
// the call runs and the test can go on.
void Exit() { throw ProgramExit{}; }

const StatusDisplay& Display() {
  // The entries are matched by position, so their order must follow the fields of StatusDisplay.
  static const StatusDisplay display = {Probe, SetText, SetVisible, AskNoWarranty, ShowCaution, Pump, Exit};
  return display;
}

class Status : public ::testing::Test {
 protected:
  // Installer and gRec are globals that outlive a test, so both are reset here; otherwise a
  // counted pass or an answered box would carry over into the next test.
  void SetUp() override {
    ResetInstallerState();
    gRec = Recorder{};
  }
  // Makes the scratch folder a game folder, with the version marker if asked.
  void MakeGameFolder(bool current) {
    WriteFile(scratch_.At("thold.exe"), "exe");
    WriteFile(scratch_.At("data.pak"), "pak");
    if (current) {
      MakeDir(scratch_.At("addon"));
      WriteFile(scratch_.At("addon\\TH2_v13 DoreduDari1.txt"), "marker");
    }
    std::strcpy(Installer.InstallDir, scratch_.path().c_str());
  }
  ScratchDir scratch_;
};

// kSame means the evaluation must not touch the control at all, not that it sets the value it had.
enum Vis { kHide, kShow, kSame };

struct BranchCase {
  const char* name;
  uint32_t directX;
  int folder;  // 0 none, 1 older, 2 current
  bool failed, checksum, write, done;
  const char* text;
  Vis edit, label, change, install, readme, close;
  bool busy = false;  // refused: another program held the folder
};

// Looks the control up in what SetVisible recorded. The ASSERT_NE guards the dereference below it
// and returns from this helper alone, so the caller still checks its other controls.
void ExpectVisibility(StatusControl control, Vis expected, const char* which) {
  auto found = gRec.visible.find(control);
  if (expected == kSame) {
    EXPECT_EQ(found, gRec.visible.end()) << which << " should be left alone";
  } else {
    ASSERT_NE(found, gRec.visible.end()) << which << " was not set";
    EXPECT_EQ(found->second, expected == kShow) << which;
  }
}

TEST_F(Status, EachBranchSetsItsTextAndVisibility) {
  // Several rows set more than one flag to fix the order of the branches. "checksum wins" also has
  // the write flag set, and "generic" also has the done flag, yet the checksum text and the
  // failure text are shown. 0x7FF is the highest version still refused.
  const BranchCase cases[] = {
      {"directx 0x7FF", 0x7FF, 1, false, false, false, false, kDirectXText, kHide, kHide, kHide, kHide, kShow, kSame},
      {"no folder", 0x800, 0, false, false, false, false, kNotFoundText, kSame, kSame, kSame, kHide, kShow, kSame},
      {"older", 0x800, 1, false, false, false, false, kOlderVersionText, kShow, kSame, kSame, kShow, kShow, kSame},
      {"current", 0x801, 2, false, false, false, false, kCurrentVersionText, kShow, kSame, kSame, kShow, kShow, kSame},
      {"checksum wins", 0x800, 1, true, true, true, false, kChecksumText, kHide, kHide, kHide, kHide, kShow, kShow},
      {"write", 0x800, 1, true, false, true, false, kWriteErrorText, kHide, kHide, kHide, kHide, kShow, kShow},
      {"generic", 0x800, 1, true, false, false, true, kGenericFailureText, kHide, kHide, kHide, kHide, kShow, kShow},
      {"done", 0x800, 1, false, false, false, true, kCompletionText, kHide, kHide, kHide, kHide, kShow, kShow},
      {"busy", 0x800, 1, true, false, false, false, kFolderBusyStatusText, kHide, kHide, kHide, kHide, kShow, kShow,
       true},
  };
  for (const BranchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, so that the marker written for "current" cannot turn a later
    // row's older game into a current one.
    ScratchDir folder;
    ResetInstallerState();
    gRec = Recorder{};
    gRec.directX = c.directX;
    if (c.folder) {
      WriteFile(folder.At("thold.exe"), "exe");
      WriteFile(folder.At("data.pak"), "pak");
      if (c.folder == 2) {
        MakeDir(folder.At("addon"));
        WriteFile(folder.At("addon\\TH2_v13 DoreduDari1.txt"), "marker");
      }
    }
    std::strcpy(Installer.InstallDir, folder.path().c_str());
    Installer.InstallFailed = c.failed;
    Installer.ChecksumFailed = c.checksum;
    Installer.WriteFailed = c.write;
    Installer.InstallDone = c.done;
    Installer.FolderBusy = c.busy;

    UpdateStatusWith(Display());
    EXPECT_EQ(gRec.text, c.text);
    ExpectVisibility(StatusControl::kDirectoryEdit, c.edit, "edit box");
    ExpectVisibility(StatusControl::kDirectoryLabel, c.label, "label");
    ExpectVisibility(StatusControl::kChangeDirectoryButton, c.change, "Change Directory");
    ExpectVisibility(StatusControl::kInstallButton, c.install, "Install");
    ExpectVisibility(StatusControl::kReadmeButton, c.readme, "View Readme");
    ExpectVisibility(StatusControl::kCloseButton, c.close, "Close");
    // Only the game-folder branch counts passes.
    EXPECT_EQ(Installer.StatusPasses, (c.directX >= 0x800 && !c.failed && !c.done) ? 1u : 0u);
  }
}

TEST_F(Status, ARefusedNameShowsBelowTheFailureText) {
  MakeGameFolder(false);
  Installer.InstallFailed = true;
  std::strcpy(Installer.RefusedName, "Stopped at: CON: its name has a part Windows takes for a device\n");
  UpdateStatusWith(Display());
  EXPECT_EQ(gRec.text, std::string(kGenericFailureText) + "\n\n   " + Installer.RefusedName);
  // An empty string is how the record says that no name was refused.
  Installer.RefusedName[0] = '\0';
  UpdateStatusWith(Display());
  EXPECT_EQ(gRec.text, kGenericFailureText) << "no refusal, no line";
}

TEST_F(Status, ProbesDirectXOnceAndMissingDirectXNeverAsks) {
  MakeGameFolder(false);
  gRec.directX = 0x7FF;
  // Five evaluations would be enough to reach the third pass, where the box comes, if passes were
  // counted without DirectX. The probe runs once because its answer is kept in
  // Installer.DirectXVersion, while the messages are pumped each time.
  for (int i = 0; i < 5; ++i) UpdateStatusWith(Display());
  EXPECT_EQ(gRec.probes, 1);
  EXPECT_EQ(gRec.noWarrantyBoxes, 0);
  EXPECT_EQ(gRec.pumps, 5);
  EXPECT_EQ(Installer.DirectXVersion, 0x7FFu);
}

TEST_F(Status, NoWarrantyComesAtTheThirdCountedPassOnly) {
  MakeGameFolder(false);
  UpdateStatusWith(Display());
  UpdateStatusWith(Display());
  EXPECT_EQ(gRec.noWarrantyBoxes, 0);
  EXPECT_EQ(gRec.text, kOlderVersionText);
  UpdateStatusWith(Display());
  EXPECT_EQ(gRec.noWarrantyBoxes, 1);
  EXPECT_EQ(gRec.events.back(), "text") << "the text follows the box";
  EXPECT_EQ(gRec.text, kOlderVersionText);
  UpdateStatusWith(Display());
  EXPECT_EQ(gRec.noWarrantyBoxes, 1);
}

TEST_F(Status, AFailedBoxGoesOnAndCancelEndsTheProgram) {
  MakeGameFolder(false);
  // Two passes already counted make the next evaluation the third, the one that asks.
  Installer.StatusPasses = 2;
  gRec.answer = kBoxFailed;
  UpdateStatusWith(Display());
  EXPECT_EQ(gRec.text, kOlderVersionText);

  // Another run of the program.
  ResetInstallerState();
  MakeGameFolder(false);
  Installer.StatusPasses = 2;
  gRec.answer = kBoxCancel;
  // The recorder is not reset for this second run, so the text left by the first has to go before
  // an empty text can prove anything.
  gRec.text.clear();
  EXPECT_THROW(UpdateStatusWith(Display()), ProgramExit);
  EXPECT_EQ(gRec.text, "") << "nothing is shown after Cancel";
}

TEST_F(Status, AnEvaluationInsideTheBoxDoesNotAskAgain) {
  MakeGameFolder(false);
  Installer.StatusPasses = 2;
  gRec.nestInsideBox = true;
  UpdateStatusWith(Display());
  EXPECT_EQ(gRec.noWarrantyBoxes, 1);
  // The outer evaluation raises the count from 2 to 3 and opens the box; the nested one raises it
  // to 4 and passes without asking.
  EXPECT_EQ(Installer.StatusPasses, 4u);
}

// Install asks before anything changes, unless an evaluation asked already;
// either way the question comes once.
TEST_F(Status, NoWarrantyIsAskedOnceByInstallOrByTheThirdPass) {
  MakeGameFolder(false);
  EXPECT_TRUE(AcceptNoWarrantyWith(Display()));
  EXPECT_EQ(gRec.noWarrantyBoxes, 1);
  // Four evaluations take the count past the third pass, where the box would have come had Install
  // not asked already.
  for (int i = 0; i < 4; ++i) UpdateStatusWith(Display());
  EXPECT_TRUE(AcceptNoWarrantyWith(Display()));
  EXPECT_EQ(gRec.noWarrantyBoxes, 1) << "the third pass does not ask again";

  ResetInstallerState();
  gRec = Recorder{};
  MakeGameFolder(false);
  for (int i = 0; i < 3; ++i) UpdateStatusWith(Display());
  EXPECT_EQ(gRec.noWarrantyBoxes, 1);
  EXPECT_TRUE(AcceptNoWarrantyWith(Display()));
  EXPECT_EQ(gRec.noWarrantyBoxes, 1) << "Install does not ask again";
}

TEST_F(Status, InstallGoesOnOnlyOnceTheQuestionIsAnswered) {
  MakeGameFolder(false);
  // A queued Install reaching the window while the box is open.
  gRec.acceptInsideBox = true;
  EXPECT_TRUE(AcceptNoWarrantyWith(Display()));
  EXPECT_FALSE(gRec.nestedAccepted) << "not while the box is open";
  EXPECT_EQ(gRec.noWarrantyBoxes, 1);

  ResetInstallerState();
  gRec = Recorder{};
  gRec.answer = kBoxFailed;
  EXPECT_TRUE(AcceptNoWarrantyWith(Display())) << "a box that could not be shown goes on";
  // Forgets that the question was answered; without this the next call would not open the box, and
  // Cancel would not be reached.
  ResetInstallerState();
  gRec.answer = kBoxCancel;
  EXPECT_THROW(AcceptNoWarrantyWith(Display()), ProgramExit);
}

TEST_F(Status, CautionComesOnceBeforeTheCompletionText) {
  MakeGameFolder(true);
  Installer.InstallDone = true;
  gRec.text = "Installing. Please wait.";
  // The first evaluation shows the caution and then the text; the second finds CautionShown set
  // and shows no box.
  UpdateStatusWith(Display());
  UpdateStatusWith(Display());
  EXPECT_EQ(gRec.cautionBoxes, 1);
  ASSERT_GE(gRec.events.size(), 2u);
  EXPECT_EQ(gRec.events[0], "caution");
  EXPECT_EQ(gRec.events[1], "completion text");
  EXPECT_TRUE(Installer.CautionShown);
}

TEST(ProgressBar, FilledPartAndPercentText) {
  // The bar is 442 - 78 = 364 wide, and the filled part ends at the left edge plus that share:
  // 0.05 of 364 is 18.2, so it ends at 78 + 18 = 96. Percentages below ten are padded with a space
  // to two places.
  const ProgressRectangle bar = {78, 290, 442, 310};
  ResetInstallerState();
  // The session's progress, copied into the window's record that the bar paints.
  ProgressModel progress;
  progress.StageProgress[0] = 1.0f;
  progress.StageProgress[1] = 0.5f;
  RecordProgress(progress, Installer);
  ProgressBarPaint half = LayoutProgressBar(bar, RecordedProgress(Installer));
  EXPECT_EQ(half.filledRight, 269);
  EXPECT_STREQ(half.percent, "52%");

  struct {
    float fraction;
    int32_t right;
    const char* text;
  } const cases[] = {{0.0f, 78, " 0%"}, {0.05f, 96, " 5%"}, {0.47f, 249, "47%"}, {1.0f, 442, "100%"}};
  for (const auto& c : cases) {
    ProgressBarPaint paint = LayoutProgressBar(bar, c.fraction);
    EXPECT_EQ(paint.filledRight, c.right) << c.fraction;
    EXPECT_STREQ(paint.percent, c.text) << c.fraction;
  }
}

// A count of one reads "1 file", "1 entry"; any other count is plural.
TEST(InstallSummary, CountsOfOneAreSingular) {
  struct Case {
    uint32_t saved, packed, dropped, refused;
    const char* text;
  };
  const Case cases[] = {
      {1, 1, 1, 0,
       "1 file written (10 bytes), 1 entry packed into patch13.pak (20 bytes), 1 empty or \".scc\" entry dropped."},
      {2, 0, 3, 1,
       "2 files written (10 bytes), 0 entries packed into patch13.pak (20 bytes), 3 empty or \".scc\" entries dropped, "
       "1 "
       "refused by the pack."},
  };
  for (const Case& c : cases) {
    // Fields left unset keep their defaults, and the text then has no clause for files already in
    // place or a kept pack. A refused count of 0 leaves out its clause as well.
    ExtractOutcome outcome;
    outcome.saved = c.saved;
    outcome.savedBytes = 10;
    outcome.packed = c.packed;
    outcome.packedBytes = 20;
    outcome.dropped = c.dropped;
    outcome.refused = c.refused;
    char text[512];
    FormatInstallSummary(outcome, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

// A reinstall names what it left as it was, and how much the backup holds.
TEST(InstallSummary, AReinstallSaysWhatStayedAsItWas) {
  struct Case {
    uint32_t saved, inPlace, held;
    bool packKept;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, 1, true,
       "0 files written (0 bytes), 1 already as the patch has it (30 bytes), patch13.pak kept: it holds its 1 entry "
       "already (40 bytes), 0 empty or \".scc\" entries dropped."},
      {1, 2, 0, false,
       "1 file written (10 bytes), 2 already as the patch has them (30 bytes), 0 entries packed into patch13.pak (20 "
       "bytes), 0 empty or \".scc\" entries dropped."},
  };
  for (const Case& c : cases) {
    ExtractOutcome outcome;
    outcome.saved = c.saved;
    outcome.savedBytes = 10 * c.saved;
    outcome.packedBytes = 20;
    outcome.inPlace = c.inPlace;
    outcome.inPlaceBytes = 30;
    // Chooses between two clauses: a kept pack reports packHeld and its 40 bytes, otherwise the
    // packed count and its 20 bytes appear. Both sizes are set in each row, so the wrong one would
    // show up in the text.
    outcome.packKept = c.packKept;
    outcome.packHeld = c.held;
    outcome.packHeldBytes = 40;
    char text[512];
    FormatInstallSummary(outcome, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  // Only the totals are set; the part added by this install keeps its defaults and reads "0 (0
  // bytes)".
  BackupSize backup;
  backup.files = 1;
  backup.bytes = 5;
  char text[512];
  FormatBackupSummary(backup, text, sizeof text);
  EXPECT_STREQ(text,
               "patch13.undo holds 1 file (5 bytes) to give the game back as it was; this install added 0 (0 bytes).");
}

}  // namespace
