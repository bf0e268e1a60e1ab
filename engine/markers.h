// The version markers a patched game carries, and the small owning list of
// streams through which they are written at the end of an install.
#pragma once

#include <cstdint>

class ChangeJournal;
class MemoryStream;

// "Yes, this file exists" CR LF, no terminator.
extern const char kMarkerContent[];
constexpr uint32_t kMarkerLength = 23;

class DeferredWriteList {
 public:
  DeferredWriteList() = default;
  ~DeferredWriteList();
  DeferredWriteList(const DeferredWriteList&) = delete;
  DeferredWriteList& operator=(const DeferredWriteList&) = delete;

  // Takes ownership of the stream.
  void Add(MemoryStream* stream);
  int32_t GetCount() const { return count; }
  // Saves entry `index` under its name, relative to the journal's folder,
  // through the journal, and closes it; an index out of range or a closed
  // stream does nothing. Returns whether the file now holds every byte
  // (false when nothing was saved).
  bool SaveEntry(int32_t index, ChangeJournal& journal);

 private:
  MemoryStream** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

// Adds the three marker streams to the list and saves every entry. Returns
// whether every save wrote its whole file, so the install can report it.
bool WriteVersionMarkers(DeferredWriteList& list, ChangeJournal& journal);
