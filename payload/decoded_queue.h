// The entries the payload's decoder has finished and the writer has not yet
// taken, when the two run on threads of their own. The decoder reserves an
// entry's bytes before it decodes it, so the memory held by decoded entries
// stays bounded whatever the archive holds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "archive/ace_reader.h"
#include "archive/stream.h"
#include "payload/entry_routing.h"

// One entry as the decoder leaves it: decoded whole, or the reason the walk
// stops at it.
struct DecodedEntry {
  char name[kAceNameMax + 1] = {};
  float headerFraction = 0.0f;   // of the payload, at the end of its header
  float decodedFraction = 0.0f;  // of the payload, once decoded
  bool unsafeName = false;       // refused at its header for its name
  const char* fault = nullptr;   // why the walk stops here; `stream` is then null
  std::unique_ptr<MemoryStream> stream;
  EntryRoute route = EntryRoute::kDrop;
  std::size_t held = 0;  // bytes reserved for it in the queue
};

// At most kAheadEntries decoded entries wait for the writer, and all the
// entries reserved (waiting, being decoded or being written) hold at most
// kAheadBytes, except that one entry always fits, however large.
constexpr unsigned kAheadEntries = 8;
constexpr std::size_t kAheadBytes = 16u << 20;

class DecodedQueue {
 public:
  // The decoder's side. Reserve waits until `bytes` fit; false once the
  // writer has cancelled.
  bool Reserve(std::size_t bytes);
  // Waits for a free place; false (the entry dropped) once cancelled.
  bool Push(DecodedEntry entry);
  // No more entries come.
  void Close();

  // The writer's side. Pop waits for the next entry; false once the queue
  // is closed and empty.
  bool Pop(DecodedEntry* entry);
  // Gives back what an entry reserved, once it is written.
  void Release(std::size_t bytes);
  // The writer stops: the decoder's waits end and its entries are dropped.
  void Cancel();

 private:
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<DecodedEntry> waiting;
  std::size_t reserved = 0;
  bool closed = false;
  bool cancelled = false;
};
