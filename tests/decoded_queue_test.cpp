// The queue between the payload's decoder and the writer: entries in order,
// the bytes reserved and the entries waiting bounded, and a cancel that ends
// every wait of the decoder.
#include "payload/decoded_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the two sides did, in the order they did it.
class Log {
 public:
  void Add(const std::string& step) {
    std::lock_guard<std::mutex> lock(mutex);
    steps.push_back(step);
  }
  std::vector<std::string> Steps() {
    std::lock_guard<std::mutex> lock(mutex);
    return steps;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> steps;
};

// Long enough for a decoder that does not wait to run past the writer's step.
void GiveTheOtherSideTime() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

DecodedEntry Named(const std::string& name) {
  DecodedEntry entry;
  name.copy(entry.name, sizeof entry.name - 1);
  return entry;
}

TEST(DecodedQueue, AReservationPastTheBudgetWaitsForTheWriterToGiveBytesBack) {
  DecodedQueue queue;
  ASSERT_TRUE(queue.Reserve(kAheadBytes / 2));
  ASSERT_TRUE(queue.Reserve(kAheadBytes / 2));
  Log log;
  std::thread decoder([&] {
    EXPECT_TRUE(queue.Reserve(1));
    log.Add("reserved");
  });
  GiveTheOtherSideTime();
  log.Add("released");
  queue.Release(kAheadBytes / 2);
  decoder.join();
  EXPECT_EQ(log.Steps(), (std::vector<std::string>{"released", "reserved"}));
}

TEST(DecodedQueue, AnEntryLargerThanTheBudgetFitsAlone) {
  DecodedQueue queue;
  ASSERT_TRUE(queue.Reserve(kAheadBytes * 4));
  queue.Release(kAheadBytes * 4);
  ASSERT_TRUE(queue.Reserve(kAheadBytes));
}

TEST(DecodedQueue, EntriesComeOutInOrderAndAFullQueueWaitsForAPop) {
  DecodedQueue queue;
  for (unsigned k = 0; k < kAheadEntries; ++k) ASSERT_TRUE(queue.Push(Named("e" + std::to_string(k))));
  Log log;
  std::thread decoder([&] {
    EXPECT_TRUE(queue.Push(Named("last")));
    log.Add("pushed");
    queue.Close();
  });
  GiveTheOtherSideTime();
  log.Add("popped");
  std::vector<std::string> names;
  DecodedEntry entry;
  while (queue.Pop(&entry)) names.push_back(entry.name);
  decoder.join();
  EXPECT_EQ(log.Steps(), (std::vector<std::string>{"popped", "pushed"}));
  ASSERT_EQ(names.size(), kAheadEntries + 1);
  for (unsigned k = 0; k < kAheadEntries; ++k) EXPECT_EQ(names[k], "e" + std::to_string(k));
  EXPECT_EQ(names.back(), "last");
}

TEST(DecodedQueue, ACancelEndsTheDecodersWaitsAndDropsItsEntries) {
  DecodedQueue queue;
  ASSERT_TRUE(queue.Reserve(kAheadBytes));
  for (unsigned k = 0; k < kAheadEntries; ++k) ASSERT_TRUE(queue.Push(Named("e")));
  bool reserved = true, pushed = true;
  std::thread reserving([&] { reserved = queue.Reserve(1); });
  std::thread pushing([&] { pushed = queue.Push(Named("more")); });
  GiveTheOtherSideTime();
  queue.Cancel();
  reserving.join();
  pushing.join();
  EXPECT_FALSE(reserved);
  EXPECT_FALSE(pushed);
  queue.Close();
  DecodedEntry entry;
  EXPECT_FALSE(queue.Pop(&entry)) << "a cancelled queue still gave an entry";
}

}  // namespace
