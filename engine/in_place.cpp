#include "engine/in_place.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "archive/ace_crc.h"
#include "engine/migrate.h"
#include "files/read_file.h"
#include "pack/crc32_msb.h"
#include "pack/names.h"
#include "platform/host_names.h"
#include "platform/platform.h"

namespace {

constexpr uint64_t kCluster = 4096;
// Room past the plan's bound for the pack's header and string section.
constexpr uint64_t kPackSlack = 4096;

uint64_t Clusters(uint64_t bytes) { return (bytes + kCluster - 1) / kCluster * kCluster; }

// Whether the file has this size and AceCrc32; one of another size is not read.
bool HasSizeAndCrc(const std::string& path, uint32_t size, uint32_t crc) {
  std::FILE* file = platform::OpenFile(path.c_str(), "rb");
  if (!file) return false;
  bool same = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == static_cast<long>(size) &&
              std::fseek(file, 0, SEEK_SET) == 0;
  unsigned char buffer[65536];
  uint32_t reg = kAceCrcStart;
  uint64_t seen = 0;
  std::size_t got = 0;
  while (same && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    reg = AceCrc32(reg, buffer, static_cast<uint32_t>(got));
    seen += got;
  }
  same = same && !std::ferror(file) && seen == size && reg == crc;
  std::fclose(file);
  return same;
}

// What a kept pack's entry is compared with, piece by piece.
struct Expected {
  const unsigned char* data = nullptr;  // null: only the size and CRC are taken
  uint64_t size = 0;
  uint64_t seen = 0;
  uint32_t crc = kAceCrcStart;
};

bool TakePiece(void* context, const unsigned char* bytes, std::size_t count) {
  Expected& e = *static_cast<Expected*>(context);
  if (e.seen + count > e.size) return false;
  if (e.data && std::memcmp(e.data + e.seen, bytes, count) != 0) return false;
  if (!e.data) e.crc = AceCrc32(e.crc, bytes, static_cast<uint32_t>(count));
  e.seen += count;
  return true;
}

bool SameName(const PackEntryInfo& entry, const std::string& name) {
  return entry.nameLength == name.size() && std::memcmp(entry.name, name.data(), name.size()) == 0;
}

}  // namespace

bool KeptPack::Load(const std::string& path, const PayloadPlan& plan, const char* name) {
  reader.reset();
  packName = name;
  hashes.clear();
  next = 0;
  bytes.clear();
  std::FILE* file = plan.packListed ? platform::OpenFile(path.c_str(), "rb") : nullptr;
  if (!file) return false;
  // A pack larger than any this payload builds is not read whole.
  const uint64_t largest = plan.packBytes + kPackHeaderSize + kPackSlack;
  ReadStatus read = ReadStatus::kTooLarge;
  try {
    if (largest <= SIZE_MAX) read = ReadRest(file, &bytes, static_cast<std::size_t>(largest));
  } catch (const std::bad_alloc&) {
    // No room to compare it: the pack is built again.
  }
  std::fclose(file);
  if (read != ReadStatus::kRead) {
    bytes.clear();
    return false;
  }
  std::unique_ptr<PackReader> pack(new PackReader(bytes.data(), bytes.size()));
  bool same = pack->Check() && pack->Entries().size() == plan.pack.size();
  for (std::size_t i = 0; same && i < plan.pack.size(); ++i) {
    const PackEntryInfo& entry = pack->Entries()[i];
    const PlannedFile& planned = plan.pack[i];
    Expected content;
    content.size = planned.size;
    same = SameName(entry, planned.name) && entry.unpackedSize == planned.size &&
           pack->ReadContent(i, TakePiece, &content) && content.seen == planned.size && content.crc == planned.crc;
  }
  if (!same) {
    bytes.clear();
    bytes.shrink_to_fit();
    return false;
  }
  reader = std::move(pack);
  return true;
}

KeptEntry KeptPack::Compare(const char* name, const unsigned char* data, uint32_t size) {
  if (!reader) return KeptEntry::kDiffers;
  // The pack writer's own rules: its own name, the reserved name and a name
  // it holds already are refused.
  if (!IsStorablePackEntry(name, packName.c_str())) return KeptEntry::kRefused;
  if (!hashes.insert(Crc32MsbLower(BaseName(name), 0)).second) return KeptEntry::kRefused;
  if (next >= reader->Entries().size()) return KeptEntry::kDiffers;
  std::string stored = BaseName(name);
  LowerAsciiInPlace(&stored[0]);
  const std::size_t index = next++;
  const PackEntryInfo& entry = reader->Entries()[index];
  Expected content;
  content.data = data;
  content.size = size;
  if (!SameName(entry, stored) || entry.unpackedSize != size || !reader->ReadContent(index, TakePiece, &content) ||
      content.seen != size)
    return KeptEntry::kDiffers;
  return KeptEntry::kHeld;
}

void FindInPlace(const JournalSetup& setup, const PayloadPlan& plan, const char* packName, InPlace* found) {
  found->disk.clear();
  found->diskBytes = 0;
  // Only a plain file counts: a link there is moved aside as it is, never
  // read through, so what it points to is no file of the game's.
  for (const PlannedFile& file : plan.disk) {
    std::string host;
    if (!platform::HostNameFromStored(file.name, &host) || SetAsideBeforeWriting(setup, host) ||
        platform::KindOf(setup.Name(host)) != platform::NameKind::kFile ||
        !HasSizeAndCrc(setup.At(host), file.size, file.crc))
      continue;
    if (found->disk.insert(host).second) found->diskBytes += Clusters(file.size);
  }
  if (platform::KindOf(setup.Name(packName)) == platform::NameKind::kFile)
    found->pack.Load(setup.At(packName), plan, packName);
}

bool FileHolds(const std::string& path, const unsigned char* data, uint32_t size) {
  std::FILE* file = platform::OpenFile(path.c_str(), "rb");
  if (!file) return false;
  unsigned char buffer[65536];
  uint64_t seen = 0;
  bool same = true;
  std::size_t got = 0;
  while (same && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    same = seen + got <= size && std::memcmp(data + seen, buffer, got) == 0;
    seen += got;
  }
  same = same && !std::ferror(file) && seen == size;
  std::fclose(file);
  return same;
}
