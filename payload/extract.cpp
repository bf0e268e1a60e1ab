#include "payload/extract.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "payload/payload.h"
#include "payload/payload_walk.h"
#include "platform/host_names.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kChunkSize = 2048;

// The entry stream's first capacity: four times the packed bytes, as far as
// the input really holds them, and no more than the entry may grow to. A
// header's claims alone never reserve memory.
uint32_t CapacityHint(uint32_t packedLeft, uint32_t inputLeft, uint32_t unpackedSize) {
  uint64_t packed = packedLeft < inputLeft ? packedLeft : inputLeft;
  uint64_t hint = packed * 4;
  if (hint > unpackedSize) hint = unpackedSize;
  if (hint < 1024) hint = 1024;
  return static_cast<uint32_t>(hint);
}

}  // namespace

// Ends the walk at `name` (null when no entry is to blame) for `fault`; the
// first cause and the first entry are kept.
void PayloadExtraction::Stop(const char* name, const char* fault) {
  if (!out->fault) out->fault = fault;
  if (!name || out->failedName[0] != '\0') return;
  const std::string shown = platform::ShownName(name);
  std::size_t length = strnlen(shown.c_str(), sizeof out->failedName - 1);
  std::memcpy(out->failedName, shown.c_str(), length);
  out->failedName[length] = '\0';
}

void PayloadExtraction::ReportProgress(float fraction) {
  written.Report(fraction, target.pack && target.pack->IsOpen() ? target.pack->EntriesAccepted() : 0);
  ShowWrittenProgress();
}

// Delivers one decoded entry where `route` says; false when the walk must
// stop (a write failed).
bool PayloadExtraction::Deliver(MemoryStream& entry, EntryRoute route) {
  int32_t length = entry.GetLength();
  unsigned char* content = nullptr;
  uint32_t size = 0;
  switch (route) {
    case EntryRoute::kUnsafe:  // refused at its header, before decoding
      return false;
    case EntryRoute::kDrop:
      ++out->dropped;
      return true;
    case EntryRoute::kPack:
      if (target.keptPack) return CompareWithKeptPack(entry);
      try {
        PackWriter* pack = target.pack;
        if (pack && entry.GetData(&content, &size) && pack->AddEntry(entry.name, content, size)) {
          ++out->packed;
          out->packedBytes += static_cast<uint32_t>(length);
        } else if (!pack || !pack->IsOpen()) {
          out->writeFailed = true;  // no pack to put it in
          return false;
        } else if (pack->HasFailed()) {
          return false;  // a Ctrl-C while it waited for its threads (the code says so)
        } else {
          ++out->refused;
        }
      } catch (const PackFatalError&) {
        out->writeFailed = true;
        return false;
      } catch (const std::bad_alloc&) {
        deliveryError = kAceNoMemory;  // the pack writer is failed now, and says nothing more
        return false;
      }
      return true;
    case EntryRoute::kDisk: {
      // The file takes the host's form of the name; the pack keeps the stored bytes.
      std::string file;
      if (!platform::HostNameFromStored(entry.name, &file) || !entry.GetData(&content, &size)) {
        out->writeFailed = true;
        return false;
      }
      if (target.inPlace && target.inPlace(file.c_str(), content, size)) {
        ++out->inPlace;
        out->inPlaceBytes += size;
        return true;
      }
      if (!target.saveFile(file.c_str(), content, size)) {
        out->writeFailed = true;
        return false;
      }
      ++out->saved;
      out->savedBytes += static_cast<uint32_t>(length);
      return true;
    }
  }
  return true;
}

// An add-on entry against the pack the folder keeps; false when it differs.
bool PayloadExtraction::CompareWithKeptPack(MemoryStream& entry) {
  unsigned char* content = nullptr;
  uint32_t size = 0;
  if (!entry.GetData(&content, &size)) return false;
  switch (target.keptPack(entry.name, content, size)) {
    case KeptEntry::kHeld:
      ++out->packHeld;
      out->packHeldBytes += size;
      return true;
    case KeptEntry::kRefused:
      ++out->refused;
      return true;
    case KeptEntry::kDiffers:
      break;
  }
  Stop(entry.name, "the pack kept in the game folder holds it with other bytes");
  return false;
}

// Decodes the entry the walk is at into `decoded`; false when the walk stops
// there (`decoded` says why, unless the writer cancelled). Touches only the
// reader and `decoded`: with decoding ahead it runs on the decoder's thread.
bool PayloadExtraction::Decode(const PayloadEntry& visited, DecodedEntry* decoded, DecodedQueue* queue) {
  const char* name = visited.name;
  const uint32_t length = visited.inputSize;
  const float scale = 1.0f / static_cast<float>(length);
  std::memcpy(decoded->name, name, sizeof decoded->name);
  decoded->headerFraction = static_cast<float>(visited.headerEnd) * scale;

  if (const char* fault = EntryNameFault(name, visited.whole)) {
    decoded->unsafeName = true;
    decoded->fault = fault;
    return false;
  }
  if (visited.packedLeft > length - visited.headerEnd) {
    decoded->fault = "the archive ends inside the entry";
    return false;
  }
  const uint32_t unpacked = visited.header->unpackedSize;
  if (unpacked > kMaxEntrySize) {
    decoded->fault = "it is larger than 256 MiB";
    return false;
  }
  // The whole entry and a chunk past it: all its stream may grow to.
  decoded->held = static_cast<std::size_t>(unpacked) + kChunkSize;
  if (queue && !queue->Reserve(decoded->held)) return false;

  decoded->stream.reset(new MemoryStream());
  MemoryStream& entry = *decoded->stream;
  // With room for a whole chunk past the hint, an entry the hint holds
  // decodes without growing.
  if (!entry.Open(name, CapacityHint(visited.packedLeft, length - visited.headerEnd, unpacked) + kChunkSize)) {
    ace.errorCode = kAceNoMemory;
    decoded->stream.reset();
    decoded->fault = "out of memory";
    return false;
  }
  // A failed entry is neither saved nor packed. Its bytes never reached the
  // disk, so whatever file of that name the game has stays as it was.
  if (!DecodePayloadEntry(ace, entry, &decoded->fault)) {
    decoded->stream.reset();
    return false;
  }
  float now = static_cast<float>(static_cast<uint32_t>(ace.input->Seek(0, 1)));
  decoded->decodedFraction = (now + static_cast<float>(visited.headerEnd)) * 0.5f * scale;
  // Routed by the length decoded, not the one the header claims.
  decoded->route = RouteEntry(entry.name, entry.GetLength());
  return true;
}

// Counts, reports and delivers one entry the decoder left; false when the
// walk stops at it.
bool PayloadExtraction::Take(DecodedEntry& decoded) {
  ReportProgress(decoded.headerFraction);
  ++out->entries;
  if (decoded.unsafeName) out->unsafeName = true;
  if (decoded.fault) {
    Stop(decoded.name, decoded.fault);
    return false;
  }
  // The decoder may be an entry or more ahead of a stop signal's check.
  if (InterruptRequested() && deliveryError == kAceOk) deliveryError = kAceInterrupted;
  if (decoded.route != EntryRoute::kDrop) ReportProgress(decoded.decodedFraction);
  if (deliveryError != kAceOk || !Deliver(*decoded.stream, decoded.route)) {
    deliveryFailed = true;
    deliveryFailure = decoded.name;
    return false;
  }
  decoded.stream->Close();
  return true;
}

// The walk and the decoder on a thread of their own, this thread taking
// their entries in order. Whatever stops first stops the other: a fault the
// decoder met comes as its last entry, a failed write cancels the decoder.
PayloadWalkEnd PayloadExtraction::WalkAhead(const unsigned char* data, uint32_t size) {
  DecodedQueue queue;
  PayloadWalkEnd end;
  std::exception_ptr thrown;
  const auto decode = [&] {
    try {
      end = WalkPayload(ace, data, size, [&](const PayloadEntry& e) {
        DecodedEntry decoded;
        const bool more = Decode(e, &decoded, &queue);
        if (!more && !decoded.fault) return false;  // cancelled
        return queue.Push(std::move(decoded)) && more;
      });
    } catch (...) {
      thrown = std::current_exception();
    }
    queue.Close();
  };
  std::thread decoder;
  try {
    decoder = std::thread(decode);
  } catch (const std::system_error&) {
    return WalkSerially(data, size);  // no thread to be had: decode here
  }
  // However this thread leaves (an exception from the pack included), the
  // decoder is stopped and joined first.
  struct Joined {
    DecodedQueue& queue;
    std::thread& decoder;
    ~Joined() {
      queue.Cancel();
      if (decoder.joinable()) decoder.join();
    }
  } joined{queue, decoder};
  DecodedEntry decoded;
  while (queue.Pop(&decoded)) {
    const bool more = Take(decoded);
    queue.Release(decoded.held);
    decoded = DecodedEntry();
    if (!more) break;
  }
  queue.Cancel();
  decoder.join();
  if (thrown) std::rethrow_exception(thrown);
  return end;
}

PayloadWalkEnd PayloadExtraction::WalkSerially(const unsigned char* data, uint32_t size) {
  return WalkPayload(ace, data, size, [this](const PayloadEntry& e) {
    DecodedEntry decoded;
    const bool more = Decode(e, &decoded, nullptr);
    return Take(decoded) && more;
  });
}

void PayloadExtraction::Run(const unsigned char* data, uint32_t size) {
  written.Reset();
  deliveryError = kAceOk;
  deliveryFailed = false;
  InstallInterruptHandler();
  const PayloadWalkEnd end = target.decodeAhead ? WalkAhead(data, size) : WalkSerially(data, size);
  out->archiveFound = end.archiveFound;
  if (deliveryFailed) {
    // The walk ended at the write, whatever the decoder met past it.
    Stop(deliveryFailure.c_str(),
         deliveryError != kAceOk ? ReaderErrorText(ace, deliveryError) : "it could not be written");
    out->errorCode = deliveryError;
    return;
  }
  out->damagedHeader = end.damagedHeader;
  if (end.fault) Stop(nullptr, end.fault);
  out->errorCode = end.errorCode;
}

// Also when nothing moved: the window repaints through its progress.
void PayloadExtraction::ShowWrittenProgress() {
  if (target.progress) target.progress(written.Shown(target.pack ? target.pack->EntriesWritten() : 0));
}

bool PayloadExtraction::KeepWaitingForPack() {
  ShowWrittenProgress();
  if (!InterruptRequested()) return true;
  if (deliveryError == kAceOk) deliveryError = kAceInterrupted;
  if (out->errorCode == kAceOk) out->errorCode = kAceInterrupted;  // after the walk: the pack's last wait
  return false;
}

void InstallInterruptHandler() { platform::CatchStopSignals(); }
bool InterruptRequested() { return platform::StopRequested(); }
void ClearInterruptRequest() { platform::ClearStopRequest(); }
