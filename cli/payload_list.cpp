/*
 * Reads the archive's headers in order, asks ClassifyEntry where each entry would go, prints that
 * and adds it to the tally behind the closing totals; this loop decodes no entry data.
 */
#include "cli/payload_list.h"

#include <cstdio>

#include "archive/ace_reader.h"
#include "archive/stream.h"
#include "engine/entry_routing.h"

bool ListPayload(const unsigned char* data, uint32_t size) {
  MemoryStream input;
  input.Open("temp.ace", 0);
  input.SetData(data, size, false);
  bool found = SetUpAceReader(&input) && FindArchive();
  RouteTally tally;
  char name[kAceNameMax + 1];
  while (found && ReadHeader(true)) {
    if (Ace.header.type != 1) continue;
    bool whole = FormEntryName(name, Ace.header);
    EntryRoute route = ClassifyEntry(name, whole, static_cast<int32_t>(Ace.header.unpackedSize));
    tally.Add(route);
    std::printf("%-6s %10u  %s\n", RouteName(route), Ace.header.unpackedSize, name);
  }
  // Comes before the check of `found`, so the reader is cleaned up on the failing path as well.
  CleanUpAceReader();
  if (!found) {
    std::fprintf(stderr, "th2patch13: the embedded payload holds no readable archive\n");
    return false;
  }
  std::printf("%u entries: %u to disk, %u into the pack, %u dropped, %u unsafe\n", tally.Total(),
              tally.Of(EntryRoute::kDisk), tally.Of(EntryRoute::kPack), tally.Of(EntryRoute::kDrop),
              tally.Of(EntryRoute::kUnsafe));
  return true;
}
