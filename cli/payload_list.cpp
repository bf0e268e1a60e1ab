/*
 * Prints where each entry of the embedded payload would go, then the totals. WalkPayload calls
 * back once per entry; the callback has the name checked, settles the route, counts it and prints
 * the line, so the totals are complete when the walk returns.
 */
#include "cli/payload_list.h"

#include <cstdio>
#include <string>

#include "payload/entry_names.h"
#include "payload/payload_walk.h"
#include "platform/host_names.h"

bool ListPayload(const unsigned char* data, uint32_t size) {
  RouteTally tally;
  AceReader ace;
  EntryNameCheck names;
  const PayloadWalkEnd end = WalkPayload(ace, data, size, [&](const PayloadEntry& entry) {
    std::string twinOf;
    const char* fault = names.Fault(entry, &twinOf);
    // A name at fault overrides the route from the walk, so the entry is counted as unsafe and not
    // also under disk, pack or drop.
    const EntryRoute route = fault ? EntryRoute::kUnsafe : entry.route;
    tally.Add(route);
    std::printf("%-6s %10u  %s", RouteName(route), entry.header->unpackedSize, platform::ShownName(entry.name).c_str());
    if (fault)
      std::printf("  (refused: %s%s)", fault,
                  twinOf.empty() ? "" : ("; " + CaseTwinNote(platform::ShownName(twinOf))).c_str());
    std::printf("\n");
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
