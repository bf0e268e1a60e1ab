// The bar follows what the pack has written, and how many threads an
// install compresses on.
#include "payload/written_progress.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/pack_threads.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"

namespace {

TEST(WrittenProgress, AReportWaitsForThePackEntriesBeforeIt) {
  struct Step {
    bool report;  // else a look at what to show
    float fraction;
    uint32_t count;  // entries accepted (report) or written (look)
    float shown;     // expected by a look
  } steps[] = {
      {true, 0.10f, 0, 0},  {false, 0, 0, 0.10f},  // nothing in the pack yet: shown at once
      {true, 0.20f, 1, 0},  {true, 0.25f, 1, 0},   // after the first entry went to the pack
      {false, 0, 0, 0.10f},                        // still compressing
      {true, 0.30f, 3, 0},  {false, 0, 1, 0.25f},  // the latest report that holds
      {false, 0, 2, 0.25f}, {false, 0, 3, 0.30f}, {false, 0, 3, 0.30f},
      {true, 0.40f, 3, 0},  {false, 0, 3, 0.40f},  // all written: at once again
  };
  WrittenProgress progress;
  int i = 0;
  for (const Step& s : steps) {
    if (s.report)
      progress.Report(s.fraction, s.count);
    else
      EXPECT_FLOAT_EQ(progress.Shown(s.count), s.shown) << "step " << i;
    ++i;
  }
  progress.Reset();
  EXPECT_FLOAT_EQ(progress.Shown(0), 0.0f);
}

TEST(PackThreadCount, ParsesOneToTheLimitOnly) {
  struct Case {
    const char* text;
    bool ok;
    unsigned count;
  } cases[] = {{"1", true, 1},  {"8", true, 8},   {"64", true, 64},          {"065", false, 0},
               {"0", false, 0}, {"65", false, 0}, {"-1", false, 0},          {"2x", false, 0},
               {"", false, 0},  {" 2", false, 0}, {"99999999999", false, 0}, {nullptr, false, 0}};
  for (const Case& c : cases) {
    unsigned count = 0;
    EXPECT_EQ(ParseThreadCount(c.text, &count), c.ok) << (c.text ? c.text : "(null)");
    if (c.ok) {
      EXPECT_EQ(count, c.count) << c.text;
    }
  }
}

#ifndef _WIN32
TEST(PackThreadCount, TheFrontEndsChoiceThenTheEnvironmentThenTheProcessors) {
  // The processors this process may use (its affinity mask, a quota), not all the machine has.
  unsigned processors = platform::UsableProcessors();
  unsigned expectedDefault = processors < 1 ? 1 : processors > kMaxPackThreads ? kMaxPackThreads : processors;
  unsetenv(kThreadsVariable);
  EXPECT_EQ(InstallThreadCount(0), expectedDefault);
  setenv(kThreadsVariable, "3", 1);
  EXPECT_EQ(InstallThreadCount(0), 3u);
  setenv(kThreadsVariable, "lots", 1);
  EXPECT_EQ(InstallThreadCount(0), expectedDefault);
  setenv(kThreadsVariable, "3", 1);
  EXPECT_EQ(InstallThreadCount(5), 5u);
  unsetenv(kThreadsVariable);
}
#endif

}  // namespace
