// The extraction driver: walks the payload archive, decodes every entry into
// memory and routes it to a file below the current folder or into the pack.
#pragma once

#include <cstdint>

#include "archive/ace_reader.h"
#include "archive/stream.h"
#include "engine/entry_routing.h"

// What one extraction did, beyond the reader's errorCode. The install turns
// these into its outcome flags; the Linux front end prints the counts.
struct ExtractOutcome {
  bool archiveFound;   // a first-volume main header was found
  bool damagedHeader;  // the walk ended on a header that was damaged or cut short
  bool writeFailed;    // a file or the pack could not be written completely
  bool unsafeName;     // an entry name would have landed outside the folder
  uint32_t entries;    // file headers walked
  uint32_t saved;      // files written
  uint32_t packed;     // entries the pack accepted
  uint32_t refused;    // entries the pack declined (duplicate or reserved names)
  uint32_t dropped;    // empty and ".scc" entries
  uint64_t savedBytes;
  uint64_t packedBytes;  // unpacked bytes of the accepted pack entries
  char failedName[512];  // the entry that stopped the walk, if any
  const char* fault;     // what stopped the walk, in words; null after a clean end
};
extern ExtractOutcome Extraction;

// The largest entry the driver holds in memory. Far above any file a patch
// carries, and low enough that a 32-bit process can still hold the entry, the
// pack writer's copy and its compressed output.
constexpr uint32_t kMaxEntrySize = 256u << 20;

// The reader counts positions and the decoder what is left in signed 32-bit
// values: a larger payload cannot be walked.
constexpr uint32_t kMaxPayloadSize = 0x7FFFFFFFu;
extern const char kPayloadTooLargeFault[];

// The entry point of the install: wraps the payload (borrowed, never copied)
// and runs ExtractArchive.
void ExtractPayload(const unsigned char* data, uint32_t size);
void ExtractArchive(Stream* input);
void ExtractEntries();

// A stop signal (Ctrl-C, SIGTERM, SIGHUP) makes the extraction stop at its
// next check with errorCode 255. The handlers only set a flag (the platform
// layer's stop request); ExtractArchive installs them, and a front end may
// install them earlier so an early Ctrl-C is kept too.
void InstallInterruptHandler();
bool InterruptRequested();
void ClearInterruptRequest();  // for tests and a second run in one process
