#include "cli/payload_list.h"

#include <cstdio>

#include "payload/payload_walk.h"

bool ListPayload(const unsigned char* data, uint32_t size) {
  RouteTally tally;
  AceReader ace;
  const PayloadWalkEnd end = WalkPayload(ace, data, size, [&tally](const PayloadEntry& entry) {
    tally.Add(entry.route);
    std::printf("%-6s %10u  %s\n", RouteName(entry.route), entry.header->unpackedSize, entry.name);
    return true;
  });
  if (!end.archiveFound) {
    std::fprintf(stderr, "th2patch13: the embedded payload holds no readable archive\n");
    return false;
  }
  std::printf("%u entries: %u to disk, %u into the pack, %u dropped, %u unsafe\n", tally.Total(),
              tally.Of(EntryRoute::kDisk), tally.Of(EntryRoute::kPack), tally.Of(EntryRoute::kDrop),
              tally.Of(EntryRoute::kUnsafe));
  return true;
}
