/*
 * Checks each name on its own first, so only disk names that pass are noted for later comparisons.
 */
#include "payload/entry_names.h"

const char* EntryNameCheck::Fault(const PayloadEntry& entry, std::string* earlier) {
  if (const char* fault = EntryNameFault(entry.name, entry.whole)) return fault;
  if (entry.route != EntryRoute::kDisk) return nullptr;
  const std::string* twin = disk_.Note(entry.name, false);
  if (!twin) return nullptr;
  *earlier = *twin;
  return kCaseTwinFault;
}
