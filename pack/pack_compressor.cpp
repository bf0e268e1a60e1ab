#include "pack/pack_compressor.h"

#include <zlib.h>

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

PackCompressor::PackCompressor(unsigned jobCapacity, std::size_t budget)
    : capacity(jobCapacity ? jobCapacity : 1), byteBudget(budget) {}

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
    workGiven.wait(lock, [this] { return stopping || firstWaiting < slots.size(); });
    if (stopping) return;
    Slot& slot = slots[firstWaiting++];
    slot.state = SlotState::kRunning;
    lock.unlock();
    CompressPackJob(&slot.job);  // the slot stays in place: only done slots leave the front
    lock.lock();
    slot.state = SlotState::kDone;
    jobDone.notify_all();
  }
}

bool PackCompressor::HasRoomFor(uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex);
  if (slots.empty()) return true;
  return slots.size() < capacity && bytesHeld + HeldBytes(length) <= byteBudget;
}

void PackCompressor::Give(PackJob job) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    const std::size_t held = HeldBytes(job.length);
    slots.push_back(Slot{std::move(job), SlotState::kWaiting});
    bytesHeld += held;
  }
  workGiven.notify_one();
}

bool PackCompressor::TakeOldest(PackJob* job) {
  std::lock_guard<std::mutex> lock(mutex);
  if (slots.empty() || slots.front().state != SlotState::kDone) return false;
  *job = std::move(slots.front().job);
  bytesHeld -= HeldBytes(job->length);
  slots.pop_front();
  --firstWaiting;
  return true;
}

void PackCompressor::WaitForOldest(unsigned ms) {
  std::unique_lock<std::mutex> lock(mutex);
  jobDone.wait_for(lock, std::chrono::milliseconds(ms),
                   [this] { return slots.empty() || slots.front().state == SlotState::kDone; });
}

bool PackCompressor::Empty() {
  std::lock_guard<std::mutex> lock(mutex);
  return slots.empty();
}

void PackCompressor::DropWaiting() {
  std::lock_guard<std::mutex> lock(mutex);
  DropWaitingLocked();
}

void PackCompressor::DropWaitingLocked() {
  while (slots.size() > firstWaiting) {
    bytesHeld -= HeldBytes(slots.back().job.length);
    slots.pop_back();
  }
}
