// The one walk over the payload's entries: the install's extraction, its
// check before the first change, th2patch13 --list and --verify all go
// through it, so each sees the same entries, names and routes.
#pragma once

#include <cstdint>
#include <functional>

#include "archive/ace_reader.h"
#include "archive/stream.h"
#include "payload/entry_routing.h"

// One file header of the archive, as the walk found it.
struct PayloadEntry {
  char name[kAceNameMax + 1];
  bool whole = false;                      // the stored name fitted; otherwise `name` is cut
  EntryRoute route = EntryRoute::kUnsafe;  // by the name and the header's size
  const AceHeader* header = nullptr;       // the reader's, valid during the visit
  uint32_t headerEnd = 0;                  // where the entry's packed bytes begin
  uint32_t packedLeft = 0;                 // its packed bytes, as the header states them
  uint32_t inputSize = 0;                  // the whole archive's bytes
};

// How the walk ended.
struct PayloadWalkEnd {
  bool archiveFound = false;    // a first-volume main header was found
  bool damagedHeader = false;   // the walk ended on a header that was damaged or cut short
  bool stopped = false;         // the visitor stopped it (or the reader's error code did)
  const char* fault = nullptr;  // what stopped it before the entries, or the damage, in words
  int32_t errorCode = kAceOk;   // the reader's, at the end (kAceCrcMismatch after a bad entry)
};

// Called for each file header; false stops the walk. The visitor may decode
// the entry (DecodePayloadEntry) before it returns.
using PayloadVisitor = std::function<bool(const PayloadEntry& entry)>;

// Walks every file header of `data` with the reader `ace` (set up here and
// cleaned up after). The result says how it ended; `visit` is not called
// for the main header or for headers of other kinds.
PayloadWalkEnd WalkPayload(AceReader& ace, const unsigned char* data, uint32_t size, const PayloadVisitor& visit);

// Decodes the entry being visited straight into `entry`, a chunk at a time;
// false, with `fault` in words, when its bytes are not exactly those its
// header promises, or the reader stopped (a stop request among the causes).
bool DecodePayloadEntry(AceReader& ace, MemoryStream& entry, const char** fault);

// The reader's error code in words, for the entry it stopped at.
const char* ReaderErrorText(const AceReader& ace, int32_t code);

// Turns a pending stop signal into the reader's error code; whether the
// walk may go on.
bool KeepWalking(AceReader& ace);
