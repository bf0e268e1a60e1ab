// Compresses pack entries on worker threads and gives them back in the order
// they were given, so the writer can store them exactly as one thread would.
// The writer's thread gives and takes; the workers only compress.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct PackFileRecord;

// One accepted entry on its way into the pack.
struct PackJob {
  PackFileRecord* record = nullptr;          // the writer's; its offsets are filled when the job is written
  char name[256] = {};                       // the path as given, for the writer's message
  std::unique_ptr<unsigned char[]> content;  // the writer's own copy
  uint32_t length = 0;
  std::unique_ptr<unsigned char[]> packed;  // KeptLength(length) bytes
  uint32_t storedLength = 0;
  bool compressed = false;  // whether the bytes to store are `packed` rather than `content`

  const unsigned char* Stored() const { return compressed ? packed.get() : content.get(); }
};

// The longest zlib stream kept for n bytes of content: three quarters of n,
// fraction dropped.
uint32_t KeptLength(uint32_t n);

// What a job of n bytes holds: its content and the room for its stream.
std::size_t HeldBytes(uint32_t n);

// zlib level 9 into `packed`; keeps the result when it is at most
// KeptLength, else stores the content.
void CompressPackJob(PackJob* job);
typedef void (*PackCompressFunction)(PackJob* job);

class PackCompressor {
 public:
  // At most `capacity` jobs between Give and Take, holding at most
  // `byteBudget` bytes (HeldBytes), except that one job always fits.
  PackCompressor(unsigned capacity, std::size_t byteBudget, PackCompressFunction compress);
  ~PackCompressor();  // forgets the jobs no worker has started, waits for the others
  PackCompressor(const PackCompressor&) = delete;
  PackCompressor& operator=(const PackCompressor&) = delete;

  // Starts up to `count` workers; gives how many the system allowed.
  unsigned Start(unsigned count);

  bool HasRoomFor(uint32_t length);
  void Give(PackJob job);
  // Moves the oldest job out, once it is compressed.
  bool TakeOldest(PackJob* job);
  // Returns when the oldest job is compressed (or there is none), or after
  // `ms` milliseconds.
  void WaitForOldest(unsigned ms);
  bool Empty();
  // Forgets the jobs no worker has started.
  void DropWaiting();

 private:
  enum class SlotState { kWaiting, kRunning, kDone };
  struct Slot {
    PackJob job;
    SlotState state;
  };
  void Work();
  void DropWaitingLocked();
  Slot& At(std::size_t age) { return ring[(oldest + age) % ring.size()]; }

  const unsigned capacity;
  const std::size_t byteBudget;
  const PackCompressFunction compress;
  std::mutex mutex;
  std::condition_variable workGiven;
  std::condition_variable jobDone;
  // `count` jobs from `oldest` on, in a ring of `capacity` slots that never
  // moves, so a worker's slot stays put while others come and go. Workers
  // take jobs in order: the started ones come before firstWaiting (counted
  // from the oldest), the waiting ones from there on.
  std::vector<Slot> ring;
  std::size_t oldest = 0;
  std::size_t count = 0;
  std::size_t firstWaiting = 0;
  std::size_t bytesHeld = 0;
  bool stopping = false;
  std::vector<std::thread> workers;
};
