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
  uint32_t disk = 0, pack = 0, dropped = 0, unsafe = 0;
  char name[kAceNameMax + 1];
  while (found && ReadHeader(true)) {
    if (Ace.header.type != 1) continue;
    bool whole = FormEntryName(name, Ace.header);
    const char* where = "unsafe";
    if (!whole || !IsSafeEntryName(name)) {
      ++unsafe;
    } else {
      switch (RouteEntry(name, static_cast<int32_t>(Ace.header.unpackedSize))) {
        case EntryRoute::kDisk:
          where = "disk";
          ++disk;
          break;
        case EntryRoute::kPack:
          where = "pack";
          ++pack;
          break;
        case EntryRoute::kDrop:
          where = "drop";
          ++dropped;
          break;
      }
    }
    std::printf("%-6s %10u  %s\n", where, Ace.header.unpackedSize, name);
  }
  CleanUpAceReader();
  if (!found) {
    std::fprintf(stderr, "th2patch13: the embedded payload holds no readable archive\n");
    return false;
  }
  std::printf("%u entries: %u to disk, %u into the pack, %u dropped, %u unsafe\n", disk + pack + dropped + unsafe, disk,
              pack, dropped, unsafe);
  return true;
}
