#include "pack/pack_compressor.h"

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <system_error>

void CompressPackJob(PackJob* job) {
  // Sizes are 32-bit by design: entries of a gigabyte or more are not provided for.
  const uint32_t n = job->length;
  uLongf packedLength = 2 * n + 12;
  // The result decides too: a failed compression (possible only once the
  // 32-bit bound has wrapped, or without memory) must never store its
  // partial output.
  job->compressed =
      compress2(job->packed.get(), &packedLength, job->content.get(), n, 9) == Z_OK && packedLength <= (3 * n) >> 2;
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
  return slots.size() < capacity && bytesHeld + length <= byteBudget;
}

void PackCompressor::Give(PackJob job) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    const uint32_t length = job.length;
    slots.push_back(Slot{std::move(job), SlotState::kWaiting});
    bytesHeld += length;
  }
  workGiven.notify_one();
}

bool PackCompressor::TakeOldest(PackJob* job) {
  std::lock_guard<std::mutex> lock(mutex);
  if (slots.empty() || slots.front().state != SlotState::kDone) return false;
  *job = std::move(slots.front().job);
  bytesHeld -= job->length;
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
    bytesHeld -= slots.back().job.length;
    slots.pop_back();
  }
}
