#include "pack/pack_compressor.h"

#include <zlib.h>

#include <cassert>
#include <chrono>
#include <cstring>
#include <system_error>

uint32_t KeptLength(uint32_t n) {
  // Sizes are 32-bit by design: entries of a gigabyte or more are not provided for.
  return (3 * n) >> 2;
}

std::size_t HeldBytes(uint32_t n) { return std::size_t{n} + KeptLength(n); }

void CompressPackJob(PackJob* job) {
  const uint32_t n = job->length;
  // The output room is the longest stream that would be kept, so a stream
  // that would not be kept fails for want of room, and zlib stops early
  // instead of finishing it. zlib's output does not depend on the room it
  // is given, so the bytes kept are those of any larger buffer. Any failure
  // stores the content: a partial stream is never kept.
  uLongf packedLength = KeptLength(n);
  job->compressed = compress2(job->packed.get(), &packedLength, job->content.get(), n, 9) == Z_OK;
  job->storedLength = job->compressed ? static_cast<uint32_t>(packedLength) : n;
}

PackCompressor::PackCompressor(unsigned jobCapacity, std::size_t budget, PackCompressFunction function)
    : capacity(jobCapacity ? jobCapacity : 1), byteBudget(budget), compress(function), ring(capacity) {}

PackCompressor::~PackCompressor() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    DropWaitingLocked();
    stopping = true;
  }
  workGiven.notify_all();
  for (std::thread& worker : workers) worker.join();
}

unsigned PackCompressor::Start(unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    try {
      workers.emplace_back(&PackCompressor::Work, this);
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for still work
    }
  }
  return static_cast<unsigned>(workers.size());
}

void PackCompressor::Work() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    workGiven.wait(lock, [this] { return stopping || firstWaiting < count; });
    if (stopping) return;
    Slot& slot = At(firstWaiting++);
    slot.state = SlotState::kRunning;
    lock.unlock();
    compress(&slot.job);  // the ring never moves, and only the oldest done slot is taken
    lock.lock();
    slot.state = SlotState::kDone;
    jobDone.notify_all();
  }
}

bool PackCompressor::HasRoomFor(uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex);
  if (count == 0) return true;
  return count < capacity && bytesHeld + HeldBytes(length) <= byteBudget;
}

void PackCompressor::Give(PackJob job) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    assert(count < capacity);
    Slot& slot = At(count++);
    bytesHeld += HeldBytes(job.length);
    slot.job = std::move(job);
    slot.state = SlotState::kWaiting;
  }
  workGiven.notify_one();
}

bool PackCompressor::TakeOldest(PackJob* job) {
  std::lock_guard<std::mutex> lock(mutex);
  if (count == 0 || At(0).state != SlotState::kDone) return false;
  *job = std::move(At(0).job);
  bytesHeld -= HeldBytes(job->length);
  oldest = (oldest + 1) % ring.size();
  --count;
  --firstWaiting;
  return true;
}

void PackCompressor::WaitForOldest(unsigned ms) {
  std::unique_lock<std::mutex> lock(mutex);
  jobDone.wait_for(lock, std::chrono::milliseconds(ms),
                   [this] { return count == 0 || At(0).state == SlotState::kDone; });
}

bool PackCompressor::Empty() {
  std::lock_guard<std::mutex> lock(mutex);
  return count == 0;
}

void PackCompressor::DropWaiting() {
  std::lock_guard<std::mutex> lock(mutex);
  DropWaitingLocked();
}

void PackCompressor::DropWaitingLocked() {
  while (count > firstWaiting) {
    Slot& newest = At(--count);
    bytesHeld -= HeldBytes(newest.job.length);
    newest.job = PackJob();
  }
}
