/*
 * Hands decoded entries from one thread to another in order. Pop frees a place in the queue, but
 * the entry's bytes stay counted until Release. The waits share one condition variable, so
 * notify_all is needed.
 */
#include "payload/decoded_queue.h"

#include <cassert>
#include <utility>

bool DecodedQueue::Reserve(std::size_t bytes) {
  std::unique_lock<std::mutex> lock(mutex);
  // With 10 MiB reserved, 7 MiB more waits for a Release; with nothing reserved, any size passes.
  changed.wait(lock, [&] { return cancelled || reserved == 0 || reserved + bytes <= kAheadBytes; });
  if (cancelled) return false;
  reserved += bytes;
  return true;
}

bool DecodedQueue::Push(DecodedEntry entry) {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return cancelled || waiting.size() < kAheadEntries; });
  if (cancelled) return false;
  waiting.push_back(std::move(entry));
  changed.notify_all();
  return true;
}

void DecodedQueue::Close() {
  std::lock_guard<std::mutex> lock(mutex);
  closed = true;
  changed.notify_all();
}

bool DecodedQueue::Pop(DecodedEntry* entry) {
  std::unique_lock<std::mutex> lock(mutex);
  // Cancelling does not end this wait; only Close or a waiting entry does.
  changed.wait(lock, [&] { return closed || !waiting.empty(); });
  if (waiting.empty()) return false;
  *entry = std::move(waiting.front());
  waiting.pop_front();
  changed.notify_all();
  return true;
}

void DecodedQueue::Release(std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex);
  assert(bytes <= reserved);
  reserved -= bytes;
  changed.notify_all();
}

void DecodedQueue::Cancel() {
  std::lock_guard<std::mutex> lock(mutex);
  cancelled = true;
  waiting.clear();
  changed.notify_all();
}
