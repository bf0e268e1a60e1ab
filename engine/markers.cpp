/*
 * Writes the version markers through a list that owns its heap-allocated streams.
 * WriteVersionMarkers appends one stream per marker path, then SaveEntry passes each open stream's
 * bytes to the journal and closes it. The stream objects themselves live until the list's
 * destructor frees them.
 */
#include "engine/markers.h"

#include <cstdlib>
#include <cstring>

#include "archive/stream.h"
#include "engine/game_folder.h"
#include "engine/in_place.h"
#include "journal/changes.h"

const char kMarkerContent[] = "Yes, this file exists\r\n";

DeferredWriteList::~DeferredWriteList() {
  for (int32_t i = 0; i < count; ++i) delete items[i];
  std::free(items);
}

void DeferredWriteList::Add(MemoryStream* stream) {
  if (count == capacity) {
    // Capacity runs 0, 4, 8, 16, so the fifth stream triggers the second realloc.
    int32_t grown = capacity ? capacity * 2 : 4;
    void* bigger = std::realloc(items, sizeof(MemoryStream*) * static_cast<std::size_t>(grown));
    if (!bigger) {
      delete stream;  // the list owns what it is given, even when it cannot keep it
      return;
    }
    items = static_cast<MemoryStream**>(bigger);
    capacity = grown;
  }
  items[count++] = stream;
}

bool DeferredWriteList::SaveEntry(int32_t index, ChangeJournal& journal) {
  if (index < 0 || index >= count || !items[index] || !items[index]->isOpen) return false;
  MemoryStream* stream = items[index];
  unsigned char* data = nullptr;
  uint32_t length = 0;
  // A file that holds these bytes already is left as it is.
  bool complete = stream->GetData(&data, &length) && (FileHolds(journal.Setup().At(stream->name), data, length) ||
                                                      journal.WriteFile(stream->name, data, length));
  // Closed after a failed write too, so an entry gets one attempt and a second SaveEntry on it
  // returns false.
  stream->Close();
  return complete;
}

bool WriteVersionMarkers(DeferredWriteList& list, ChangeJournal& journal) {
  int32_t first = list.GetCount();
  for (const char* marker : kVersionMarkers) {
    MemoryStream* stream = new MemoryStream();
    stream->Open(marker, 256);
    stream->SetData(kMarkerContent, kMarkerLength, true);
    list.Add(stream);
  }
  bool allWritten = true;
  int32_t total = list.GetCount();
  // With two entries already listed, first is 2: all five go through SaveEntry, but only 2 to 4
  // decide the result.
  for (int32_t i = 0; i < total; ++i) {
    bool saved = list.SaveEntry(i, journal);
    // Entries added before the markers may have been saved already.
    if (i >= first && !saved) allWritten = false;
  }
  return allWritten;
}
