// An allocation that fails inside AddEntry, at each place it can: the writer
// is failed as after its fatal error, and the pack is never finished with a
// table that disagrees with its data, neither by Finish nor at exit. Its own
// program, since it replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "pack/pack_writer.h"
#include "pack_fixtures.h"
#include "test_support.h"

namespace {
// Counts down the allocations of this program; the one that reaches zero
// fails. Negative: none fails.
std::atomic<long> gAllocationsLeft{-1};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++gAllocations;
  if (gAllocationsLeft.load() >= 0 && gAllocationsLeft.fetch_sub(1) == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
// The replacements pair operator new with malloc and operator delete with
// free, which GCC cannot see across the replaced functions.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace pack_fixtures;
using testing_support::ReadFile;
using testing_support::ScratchDir;

const std::string kProvisional = std::string("DOCP") + Le32(2) + std::string(48, '\0');

class AllocationInAddEntry : public ::testing::TestWithParam<unsigned> {
 protected:
  void TearDown() override { gAllocationsLeft = -1; }
  ScratchDir scratch;
};

// The entries, made before any allocation is made to fail.
const std::string kFirstName = "addon\\first.txt";
const std::string kSecondName = "addon\\second.txt";
const std::string kThirdName = "addon\\third.txt";
const std::string kFirst = Noise(5000, 1);
const std::string kSecond = Noise(5000, 2);

// How many allocations one AddEntry makes in this setting, in a pack at `path`.
long AllocationsOfOneEntry(unsigned threads, const std::string& path) {
  PackWriter writer;
  writer.SetThreads(threads);
  EXPECT_TRUE(writer.Create(path.c_str()));
  EXPECT_TRUE(AddContent(writer, kFirstName, kFirst));
  long before = gAllocations;
  EXPECT_TRUE(AddContent(writer, kSecondName, kSecond));
  long made = gAllocations - before;
  writer.Finish();
  return made;
}

TEST_P(AllocationInAddEntry, LeavesTheWriterFailedAndThePackIncomplete) {
  const unsigned threads = GetParam();
  const long places = AllocationsOfOneEntry(threads, scratch.At("count.pak"));
  const std::string failed = scratch.At("failed.pak");
  ASSERT_GE(places, 5) << "the record, its list link, its tree node, the content copy and the stream's room";
  for (long k = 0; k < places; ++k) {
    {
      PackWriter writer;
      writer.SetThreads(threads);
      ASSERT_TRUE(writer.Create(failed.c_str()));
      EXPECT_TRUE(AddContent(writer, kFirstName, kFirst));
      gAllocationsLeft = k;
      bool thrown = false;
      try {
        AddContent(writer, kSecondName, kSecond);
      } catch (const std::bad_alloc&) {
        thrown = true;
      } catch (const PackFatalError&) {
        thrown = true;  // a buffer the writer asked for without exceptions
      }
      gAllocationsLeft = -1;
      EXPECT_TRUE(thrown) << "allocation " << k;
      EXPECT_TRUE(writer.HasFailed()) << "allocation " << k;
      EXPECT_FALSE(AddContent(writer, kThirdName, kFirst)) << "allocation " << k;
      if (k % 2) writer.Finish();  // else the destructor finishes, as at exit
    }
    const std::string file = ReadFile(failed);
    EXPECT_EQ(file.substr(0, 56), kProvisional) << "allocation " << k;
    EXPECT_LE(file.size(), 56u + 5000u) << "allocation " << k << ": nothing after the first entry";
  }
}

INSTANTIATE_TEST_SUITE_P(OneAndTwoThreads, AllocationInAddEntry, ::testing::Values(1u, 2u));

}  // namespace
