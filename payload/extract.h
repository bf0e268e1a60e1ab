// The extraction driver: walks the payload archive, decodes every entry into
// memory and routes it to a file of the game folder or into the pack.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archive/stream.h"
#include "pack/pack_writer.h"
#include "payload/decoded_queue.h"
#include "payload/entry_routing.h"
#include "payload/payload_walk.h"
#include "payload/written_progress.h"

// What one extraction did. The install turns these into its outcome flags;
// the front ends print the counts.
struct ExtractOutcome {
  bool archiveFound = false;   // a first-volume main header was found
  bool damagedHeader = false;  // the walk ended on a header that was damaged or cut short
  bool writeFailed = false;    // a file or the pack could not be written completely
  bool unsafeName = false;     // an entry's name is cut, would leave the folder or is not one Windows keeps
  uint32_t entries = 0;        // file headers walked
  uint32_t saved = 0;          // files written
  uint32_t packed = 0;         // entries the pack accepted
  uint32_t refused = 0;        // entries the pack declined (duplicate or reserved names)
  uint32_t dropped = 0;        // empty and ".scc" entries
  uint64_t savedBytes = 0;
  uint64_t packedBytes = 0;  // unpacked bytes of the accepted pack entries
  uint32_t inPlace = 0;      // files left as they were: they held these bytes already
  uint64_t inPlaceBytes = 0;
  bool packKept = false;  // the pack was not built again: it holds these entries already
  uint32_t packHeld = 0;  // entries found in the kept pack byte for byte
  uint64_t packHeldBytes = 0;
  char failedName[512] = {};    // the entry that stopped the walk, if any, as the user reads it (ShownName)
  const char* fault = nullptr;  // what stopped the walk, in words; null after a clean end
  int32_t errorCode = 0;        // the archive reader's at the end (kAceOk, kAceInterrupted, ...)
};

// How an add-on entry compares with the pack the folder keeps.
enum class KeptEntry {
  kHeld,     // the pack holds it, byte for byte
  kRefused,  // a pack would not take it (a name it holds already, or its own)
  kDiffers,  // not as the pack holds it: the kept pack is not the payload's
};

// Where the entries go, and who hears how far the extraction is.
struct ExtractTarget {
  PackWriter* pack = nullptr;  // the add-on entries; open when the walk starts
  // Instead of `pack`, when the folder's pack is kept: compares each add-on
  // entry with it.
  std::function<KeptEntry(const char* name, const unsigned char* data, uint32_t size)> keptPack;
  // A disk entry, at its relative path in the host's form (HostNameFromStored):
  // true when the file holds every byte.
  std::function<bool(const char* name, const unsigned char* data, uint32_t size)> saveFile;
  // Asked first, when set: true when the file at that path holds exactly
  // these bytes already, and is left as it is.
  std::function<bool(const char* name, const unsigned char* data, uint32_t size)> inPlace;
  // The fraction of the payload written so far (pack entries count once the
  // pack has written them).
  std::function<void(float fraction)> progress;
  // Whether the decoder runs ahead on a thread of its own while this thread
  // writes (the install's choice with more than one thread). Every write,
  // the pack's hand-off and the progress stay on the calling thread.
  bool decodeAhead = false;
};

class PayloadExtraction {
 public:
  // `ace` is the decoder's state, `outcome` where the counts go; both are
  // the caller's.
  PayloadExtraction(AceReader& ace, const ExtractTarget& target, ExtractOutcome* outcome)
      : ace(ace), target(target), out(outcome) {}

  // Walks the payload (borrowed, never copied) and delivers every entry.
  void Run(const unsigned char* data, uint32_t size);

  // The pack writer's wait hook: moves the bar on as the pack's threads
  // finish entries, and gives up on a stop request (which then becomes the
  // reader's error code, as in the walk).
  bool KeepWaitingForPack();
  // Shows the progress as far as the pack has written (after Finish: all).
  void ShowWrittenProgress();

 private:
  void Stop(const char* name, const char* fault);
  void ReportProgress(float fraction);
  bool Decode(const PayloadEntry& entry, DecodedEntry* decoded, DecodedQueue* queue);
  bool Take(DecodedEntry& decoded);
  PayloadWalkEnd WalkAhead(const unsigned char* data, uint32_t size);
  PayloadWalkEnd WalkSerially(const unsigned char* data, uint32_t size);
  bool Deliver(MemoryStream& entry, EntryRoute route);
  bool CompareWithKeptPack(MemoryStream& entry);

  AceReader& ace;
  ExtractTarget target;
  ExtractOutcome* out;
  WrittenProgress written;
  // The writing side's own error code (kAceNoMemory, kAceInterrupted): the
  // reader's belongs to the decoder, which may be on another thread.
  int32_t deliveryError = kAceOk;
  bool deliveryFailed = false;  // a write stopped the walk
  std::string deliveryFailure;  // the entry it stopped at
};

// A stop signal (Ctrl-C, SIGTERM, SIGHUP) makes the extraction stop at its
// next check with errorCode 255. The handlers only set a flag (the platform
// layer's stop request); the install installs them, and a front end may
// install them earlier so an early Ctrl-C is kept too.
void InstallInterruptHandler();
bool InterruptRequested();
void ClearInterruptRequest();  // for tests and a second run in one process
