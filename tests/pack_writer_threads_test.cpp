// The pack writer with compression threads: the same file, the same
// messages and the same failures as with one thread, whatever the count and
// the timing; a wait hook that keeps the caller's window alive or gives up.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pack/pack_writer.h"
#include "pack_fixtures.h"
#include "test_support.h"

using namespace pack_fixtures;
using namespace testing_support;

namespace {

struct Entry {
  std::string name;
  std::string content;
};

// Every kind of entry the writer treats differently, and enough of them to
// fill any queue: empty and tiny ones, text and noise, the three-quarter
// limit from both sides, duplicates, the pack's own name, a large one.
std::vector<Entry> MixedEntries() {
  std::vector<Entry> entries = {
      {"addon\\empty.bin", ""},
      {"addon\\one.bin", "x"},
      {"addon\\x\\Foo.txt", "first of its name"},
      {"addon\\noise.bin", Noise(300000, 7)},
      {"addon\\y\\foo.TXT", "a duplicate"},
      {"addon\\patch13.pak", "the pack's own name"},
      {"addon\\limit.bin", ContentCompressingTo(200, 150)},
      {"addon\\over.bin", ContentCompressingTo(200, 151)},
  };
  std::string text;
  for (int i = 0; text.size() < 2000000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the text\r\n";
  entries.push_back({"addon\\big.txt", text});
  for (int i = 0; i < 150; ++i) {
    std::size_t length = static_cast<std::size_t>(i * 977 % 20000);
    entries.push_back({"addon\\many\\file" + std::to_string(i) + ".dat",
                       Noise(length / 3, static_cast<uint32_t>(i)) + std::string(length - length / 3, 'a' + i % 26)});
  }
  entries.push_back({"addon\\z\\FILE7.DAT", "a late duplicate"});
  return entries;
}

struct PackRun {
  std::string file;
  std::vector<std::string> messages;
  std::vector<bool> accepted;
};

struct Setting {
  unsigned threads;
  unsigned jobsPerThread;  // 0: the writer's own
  std::size_t bytesInFlight;
};

class PackThreads : public ::testing::Test {
 protected:
  void SetUp() override { gMessages.clear(); }
  // The pack of `entries` written in `setting`, in the scratch folder.
  PackRun MakePack(const Setting& setting, const std::vector<Entry>& entries) const;
  ScratchDir scratch;
};

PackRun PackThreads::MakePack(const Setting& setting, const std::vector<Entry>& entries) const {
  gMessages.clear();
  PackRun run;
  {
    PackWriter writer(Collect);
    writer.SetThreads(setting.threads);
    writer.SetQueueLimits(setting.jobsPerThread, setting.bytesInFlight);
    EXPECT_TRUE(writer.Create(scratch.At("patch13.pak").c_str()));
    for (const Entry& e : entries) run.accepted.push_back(AddContent(writer, e.name, e.content));
    writer.Finish();
  }
  run.file = ReadFile(scratch.At("patch13.pak"));
  run.messages = gMessages;
  return run;
}

TEST_F(PackThreads, TheSameFileAndMessagesForAnyThreadCountAndQueue) {
  const std::vector<Entry> entries = MixedEntries();
  const PackRun one = MakePack({1, 0, 0}, entries);
  ASSERT_GT(one.file.size(), 56u);
  const Setting settings[] = {
      {2, 0, 0}, {8, 0, 0},        {2, 1, 1},  // every entry waits for the one before it
      {8, 1, 1}, {3, 2, 64 << 10},             // the byte limit, with the large entries let in alone
  };
  for (const Setting& s : settings) {
    const PackRun run = MakePack(s, entries);
    EXPECT_TRUE(run.file == one.file) << s.threads << " threads, " << s.jobsPerThread << " jobs each";
    EXPECT_EQ(run.messages, one.messages) << s.threads << " threads";
    EXPECT_EQ(run.accepted, one.accepted) << s.threads << " threads";
  }
}

// The failure, its message and the bytes before it are those of one thread;
// only the call that raises it may be a later one.
TEST_F(PackThreads, AShortWriteFailsAtTheSameByte) {
  const std::vector<Entry> entries = MixedEntries();
  struct Failure {
    std::string file;
    std::vector<std::string> messages;
    std::size_t raisedAt;  // entries.size() for Finish
  };
  auto makeFailing = [&](unsigned threads, std::size_t budget) {
    gMessages.clear();
    gBudget = budget;
    Failure failure{"", {}, 0};
    {
      PackWriter writer(Collect);
      writer.SetThreads(threads);
      writer.SetFileOutput(BudgetedOutput);
      EXPECT_TRUE(writer.Create(scratch.At("short.pak").c_str()));
      std::size_t i = 0;
      try {
        for (; i < entries.size(); ++i) AddContent(writer, entries[i].name, entries[i].content);
        writer.Finish();
        ADD_FAILURE() << "no write fell short";
      } catch (const PackFatalError&) {
        failure.raisedAt = i;
      }
      EXPECT_TRUE(writer.HasFailed());
      EXPECT_FALSE(AddContent(writer, "addon\\after.bin", "after the failure"));
      writer.Finish();  // only closes
      EXPECT_FALSE(writer.IsOpen());
    }
    failure.file = ReadFile(scratch.At("short.pak"));
    failure.messages = gMessages;
    return failure;
  };
  const std::size_t whole = MakePack({1, 0, 0}, entries).file.size();
  // In an early entry, in the middle, in the table, in the final header.
  for (std::size_t budget : {std::size_t{100}, whole / 2, whole - 30, whole}) {
    const Failure one = makeFailing(1, budget);
    for (unsigned threads : {2u, 8u}) {
      const Failure run = makeFailing(threads, budget);
      EXPECT_TRUE(run.file == one.file) << threads << " threads, budget " << budget;
      EXPECT_EQ(run.messages, one.messages) << threads << " threads, budget " << budget;
      EXPECT_GE(run.raisedAt, one.raisedAt) << "raised before the entry whose write fell short";
    }
    EXPECT_EQ(one.file.substr(0, 56), std::string("DOCP") + Le32(2) + std::string(48, '\0'));
  }
}

// The fatal error for a name comes after every entry added before it is
// written, as with one thread.
TEST_F(PackThreads, ANameTooLongFailsAfterTheEntriesBeforeIt) {
  std::vector<Entry> entries = MixedEntries();
  entries.resize(40);
  entries.push_back({"addon\\" + std::string(250, 'N'), "never stored"});
  std::vector<std::string> files, messages;
  for (unsigned threads : {1u, 4u}) {
    gMessages.clear();
    {
      PackWriter writer(Collect);
      writer.SetThreads(threads);
      ASSERT_TRUE(writer.Create(scratch.At("long.pak").c_str()));
      for (std::size_t i = 0; i + 1 < entries.size(); ++i) AddContent(writer, entries[i].name, entries[i].content);
      EXPECT_THROW(AddContent(writer, entries.back().name, entries.back().content), PackFatalError);
    }
    files.push_back(ReadFile(scratch.At("long.pak")));
    messages.push_back(gMessages.back());
  }
  EXPECT_TRUE(files[0] == files[1]);
  EXPECT_EQ(messages[0], messages[1]);
  EXPECT_EQ(messages[1].rfind("File name 'addon\\NNN", 0), 0u) << messages[1];
}

// Workers that compress only when the test lets them.
std::atomic<bool> gRelease{false};
void HeldCompress(PackJob* job) {
  while (!gRelease) std::this_thread::yield();
  CompressPackJob(job);
}

std::atomic<int> gHookCalls{0};
int gGiveUpAt = 0;
bool CountingHook() {
  int calls = ++gHookCalls;
  if (calls == 3) gRelease = true;  // the workers go on from the third slice of waiting
  if (gGiveUpAt && calls >= gGiveUpAt) {
    gRelease = true;
    return false;
  }
  return true;
}

void ResetHeldWorkers(int giveUpAt) {
  gRelease = false;
  gHookCalls = 0;
  gGiveUpAt = giveUpAt;
}

class HeldWorkers : public PackThreads {
 protected:
  void SetUp() override {
    PackThreads::SetUp();
    ResetHeldWorkers(0);
  }
};

// While the writer waits, its caller's hook runs slice by slice; nothing
// of the output depends on it.
TEST_F(HeldWorkers, TheHookRunsWhileTheWriterWaits) {
  const std::vector<Entry> entries = MixedEntries();
  const PackRun one = MakePack({1, 0, 0}, entries);
  {
    PackWriter writer(Collect);
    writer.SetThreads(2);
    writer.SetQueueLimits(1, 0);
    writer.SetCompressFunction(HeldCompress);
    writer.SetWaitHook(CountingHook);
    gMessages.clear();
    ASSERT_TRUE(writer.Create(scratch.At("patch13.pak").c_str()));
    for (const Entry& e : entries) AddContent(writer, e.name, e.content);
    writer.Finish();
  }
  EXPECT_GE(gHookCalls.load(), 3);
  EXPECT_TRUE(ReadFile(scratch.At("patch13.pak")) == one.file);
  EXPECT_EQ(gMessages, one.messages);
}

// A hook that gives up fails the writer at once: the entry that waited is
// refused, nothing more is written, and Finish leaves the pack incomplete.
TEST_F(HeldWorkers, AHookThatGivesUpLeavesThePackIncomplete) {
  for (bool inFinish : {false, true}) {
    ResetHeldWorkers(3);
    {
      PackWriter writer;
      writer.SetThreads(2);
      writer.SetQueueLimits(1, 0);
      writer.SetCompressFunction(HeldCompress);
      writer.SetWaitHook(CountingHook);
      ASSERT_TRUE(writer.Create(scratch.At("given_up.pak").c_str()));
      EXPECT_TRUE(AddContent(writer, "addon\\a.txt", "first"));
      EXPECT_TRUE(AddContent(writer, "addon\\b.txt", "second"));
      if (!inFinish) {
        EXPECT_FALSE(AddContent(writer, "addon\\c.txt", "third"));  // waits for room, then gives up
        EXPECT_TRUE(writer.HasFailed());
        EXPECT_FALSE(AddContent(writer, "addon\\d.txt", "fourth"));
      }
      writer.Finish();  // no exception: giving up is not a write error
      EXPECT_FALSE(writer.IsOpen());
    }
    EXPECT_EQ(gHookCalls.load(), 3) << (inFinish ? "in Finish" : "in AddEntry");
    const std::string file = ReadFile(scratch.At("given_up.pak"));
    EXPECT_EQ(file.substr(0, 56), std::string("DOCP") + Le32(2) + std::string(48, '\0'));
    EXPECT_LE(file.size(), 56u + 11u) << "nothing but entries given before the hook gave up";
  }
}

}  // namespace
