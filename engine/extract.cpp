#include "engine/extract.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/changes.h"
#include "engine/progress.h"
#include "pack/pack_writer.h"
#include "platform/platform.h"

ExtractOutcome Extraction;

namespace {

constexpr uint32_t kChunkSize = 2048;
// The capacity hint comes from the archive; a damaged header must not make us
// reserve gigabytes up front (the stream still grows to whatever it receives).
constexpr uint32_t kMaxCapacityHint = 64u << 20;

unsigned char* gChunk = nullptr;

// Notes the first entry that stopped the walk.
void RecordFailure(const char* name) {
  if (Extraction.failedName[0] != '\0') return;
  std::size_t length = strnlen(name, sizeof Extraction.failedName - 1);
  std::memcpy(Extraction.failedName, name, length);
  Extraction.failedName[length] = '\0';
}

// Turns a pending stop signal into the reader's error code.
bool KeepGoing() {
  if (platform::StopRequested() && Ace.errorCode == kAceOk) Ace.errorCode = kAceInterrupted;
  return Ace.errorCode == kAceOk;
}

uint32_t CapacityHint(uint32_t packedSize) {
  uint32_t hint = packedSize * 4u;  // modulo 2^32, as the archive's own hint
  if (hint < 1024) hint = 1024;
  if (hint > kMaxCapacityHint) hint = kMaxCapacityHint;
  return hint;
}

// Routes one decoded entry; false when the walk must stop (a write failed).
bool Deliver(MemoryStream& entry) {
  int32_t length = entry.GetLength();
  switch (RouteEntry(entry.name, length)) {
    case EntryRoute::kDrop:
      ++Extraction.dropped;
      return true;
    case EntryRoute::kPack:
      try {
        unsigned char* content = nullptr;
        uint32_t size = 0;
        if (entry.GetData(&content, &size) && Pack.AddEntry(entry.name, content, size)) {
          ++Extraction.packed;
          Extraction.packedBytes += static_cast<uint32_t>(length);
        } else if (!Pack.IsOpen()) {
          Extraction.writeFailed = true;  // no pack to put it in
          return false;
        } else {
          ++Extraction.refused;
        }
      } catch (const PackFatalError&) {
        Extraction.writeFailed = true;
        return false;
      }
      return true;
    case EntryRoute::kDisk:
      if (!SaveGameFile(entry)) {
        Extraction.writeFailed = true;
        return false;
      }
      ++Extraction.saved;
      Extraction.savedBytes += static_cast<uint32_t>(length);
      return true;
  }
  return true;
}

}  // namespace

void ExtractPayload(const unsigned char* data, uint32_t size) {
  MemoryStream input;
  input.Open("temp.ace", 0);
  input.SetData(data, size, false);
  ExtractArchive(&input);
}

void ExtractArchive(Stream* input) {
  std::memset(&Extraction, 0, sizeof Extraction);
  InstallInterruptHandler();
  gChunk = static_cast<unsigned char*>(std::malloc(kChunkSize));
  bool ready = SetUpAceReader(input) && gChunk;
  if (!gChunk) Ace.errorCode = kAceNoMemory;

  if (ready && FindArchive()) {
    if (Ace.volumeNumber == 0) {
      Extraction.archiveFound = true;
      ExtractEntries();
    }
  }

  CleanUpAceReader();
  std::free(gChunk);
  gChunk = nullptr;
  if (Ace.errorCode == kAceOk && Ace.crcFailed) Ace.errorCode = kAceCrcMismatch;
}

void ExtractEntries() {
  int32_t inputLength = Ace.input->GetLength();
  if (inputLength <= 0) return;
  uint32_t length = static_cast<uint32_t>(inputLength);
  float total = static_cast<float>(length);
  float scale = 1.0f / total;

  char name[kAceNameMax + 1];
  while (KeepGoing()) {
    if (!ReadHeader(true)) {
      uint32_t at = static_cast<uint32_t>(Ace.input->Seek(0, 1));
      if (at < length) Extraction.damagedHeader = true;
      return;
    }
    float headerEnd = static_cast<float>(static_cast<uint32_t>(Ace.input->Seek(0, 1)));
    SetProgress(headerEnd * scale);
    if (Ace.header.type != 1) continue;

    ++Extraction.entries;
    bool whole = FormEntryName(name, Ace.header);
    if (!whole || !IsSafeEntryName(name)) {
      Extraction.unsafeName = true;
      RecordFailure(name);
      return;
    }

    InitEntry();
    if (!KeepGoing()) {
      RecordFailure(name);
      return;
    }

    std::unique_ptr<MemoryStream> entry(new MemoryStream());
    if (!entry->Open(name, CapacityHint(Ace.header.packedSize))) {
      Ace.errorCode = kAceNoMemory;
      RecordFailure(name);
      return;
    }
    while (KeepGoing()) {
      uint32_t n = DecodeChunk(gChunk, kChunkSize);
      if (n == 0) break;
      if (entry->Write(gChunk, n) != static_cast<int32_t>(n)) Ace.errorCode = kAceShortWrite;
    }
    if (Ace.dataCrc != Ace.header.dataCrc) Ace.crcFailed = true;

    // A failed entry is neither saved nor packed. Its bytes never reached the
    // disk, so whatever file of that name the game has stays as it was.
    if (Ace.errorCode != kAceOk) {
      RecordFailure(name);
      return;
    }

    float now = static_cast<float>(static_cast<uint32_t>(Ace.input->Seek(0, 1)));
    if (RouteEntry(entry->name, entry->GetLength()) != EntryRoute::kDrop) SetProgress((now + headerEnd) * 0.5f * scale);
    if (!Deliver(*entry)) {
      RecordFailure(name);
      return;
    }
    entry->Close();
  }
}

void InstallInterruptHandler() { platform::CatchStopSignals(); }
bool InterruptRequested() { return platform::StopRequested(); }
void ClearInterruptRequest() { platform::ClearStopRequest(); }
