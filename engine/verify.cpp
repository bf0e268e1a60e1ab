#include "engine/verify.h"

#include <cstring>
#include <map>
#include <set>

#include "engine/game_folder.h"
#include "engine/markers.h"
#include "files/read_file.h"
#include "journal/backup_folder.h"
#include "journal/folder_lock.h"
#include "pack/names.h"
#include "pack/pack_reader.h"
#include "payload/payload_walk.h"
#include "platform/host_names.h"
#include "platform/platform.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

// A game file read whole; false when it is missing or cannot be read.
bool ReadGameFile(const char* path, std::vector<unsigned char>* bytes) {
  std::FILE* file = platform::OpenFile(path, "rb");
  if (!file) return false;
  bytes->clear();
  bool read = ReadRest(file, bytes) == ReadStatus::kRead;
  std::fclose(file);
  return read;
}

// The context must be the vector to fill. Bytes are appended, so content delivered in several
// pieces ends up joined.
bool AppendContent(void* context, const unsigned char* bytes, std::size_t count) {
  static_cast<std::vector<unsigned char>*>(context)->insert(static_cast<std::vector<unsigned char>*>(context)->end(),
                                                            bytes, bytes + count);
  return true;
}

class Checker {
 public:
  Checker(const JournalSetup& folder, VerifyReport* out, const std::vector<unsigned char>& packBytes)
      : folder(folder), report(out), pack(packBytes.data(), packBytes.size()) {
    packLoaded = !packBytes.empty() && pack.Load();
    if (packLoaded)
      for (std::size_t i = 0; i < pack.Entries().size(); ++i) packIndex.emplace(pack.Entries()[i].name, i);
  }

  bool PackLoaded() const { return packLoaded; }
  const char* PackFault() const { return pack.Fault(); }

  void Entry(const std::string& name, const unsigned char* bytes, uint32_t size) {
    const std::vector<unsigned char> data(bytes, bytes + size);
    switch (RouteEntry(name.c_str(), static_cast<int32_t>(size))) {
      case EntryRoute::kDisk:
        Disk(name, data);
        break;
      case EntryRoute::kPack:
        Packed(name, data);
        break;
      case EntryRoute::kDrop:
      case EntryRoute::kUnsafe:
        break;
    }
  }

 private:
  // At the name the install gave the file: the host's form of the stored one.
  void Disk(const std::string& name, const std::vector<unsigned char>& data) {
    ++report->files;
    std::vector<unsigned char> onDisk;
    std::string file;
    if (!platform::HostNameFromStored(name, &file) || !ReadGameFile(folder.At(file).c_str(), &onDisk))
      report->problems.push_back("missing: " + platform::ShownName(name));
    else if (onDisk != data)
      report->problems.push_back("differs: " + platform::ShownName(name));
  }

  void Packed(const std::string& name, const std::vector<unsigned char>& data) {
    // The pack keeps the first entry of each name; later ones were refused.
    std::string entry = Lower(BaseName(name.c_str()));
    if (!IsStorablePackEntry(name.c_str(), kPackName) || !claimed.insert(entry).second) return;
    ++report->packEntries;
    auto found = packIndex.find(entry);
    // The pack holds the stored bytes; the report shows them as names are shown.
    const std::string shown = platform::ShownName(entry) + " (" + platform::ShownName(name) + ")";
    if (!packLoaded || found == packIndex.end()) {
      report->problems.push_back("pack: missing " + shown);
      return;
    }
    std::vector<unsigned char> content;
    if (!pack.ReadContent(found->second, AppendContent, &content) || content != data)
      report->problems.push_back("pack: differs " + shown);
  }

  const JournalSetup& folder;
  VerifyReport* report;
  PackReader pack;
  bool packLoaded = false;
  std::map<std::string, std::size_t> packIndex;
  std::set<std::string> claimed;
};

// A game the patch never touched, or one it was undone from: a damaged
// patched game keeps at least one of these and gets its problems listed.
bool NothingOfThePatch(const JournalSetup& folder) {
  for (const char* marker : kVersionMarkers)
    if (platform::PathExists(folder.At(marker).c_str())) return false;
  return !platform::PathExists(folder.At(kPackName).c_str()) && ListAttempts(folder).empty();
}

}  // namespace

bool VerifyGame(const char* given, const Payload& payload, VerifyReport* report, const ProgressCallback& progress) {
  *report = VerifyReport{};
  std::string absolute;
  if (!AbsoluteGameFolder(given, &absolute, &report->failure)) return false;
  const JournalSetup folder = GameJournalSetup(absolute);
  // What another program is changing cannot be judged. A folder that takes no
  // lock file (read-only media) is checked all the same: nothing we could
  // not write ourselves can be installing there.
  const FolderLock lock(folder);
  if (lock.Busy()) {
    report->failure = lock.Failure() + ".";
    return false;
  }
  if (NothingOfThePatch(folder)) {
    report->notInstalled = true;
    return false;
  }
  if (!PayloadIntact(payload)) {
    report->failure = "the embedded payload is missing or damaged (its checksum differs).";
    return false;
  }
  std::vector<unsigned char> packBytes;
  if (!ReadGameFile(folder.At(kPackName).c_str(), &packBytes))
    report->problems.push_back(std::string("missing: ") + kPackName);
  Checker checker(folder, report, packBytes);
  if (!packBytes.empty() && !checker.PackLoaded())
    report->problems.push_back(std::string("differs: ") + kPackName + " (" + checker.PackFault() + ")");

  std::string unreadable;
  AceReader ace;
  const PayloadWalkEnd end = WalkPayload(ace, payload.data, payload.size, [&](const PayloadEntry& entry) {
    if (progress) progress(static_cast<float>(entry.headerEnd) / static_cast<float>(entry.inputSize));
    // Every entry is decoded, even one that is never written: in a solid
    // archive the next entry's bytes build on it.
    MemoryStream data;
    const char* fault = nullptr;
    if (!data.Open(entry.name, 1024) || !DecodePayloadEntry(ace, data, &fault)) {
      unreadable = platform::ShownName(entry.name) + ": " + (fault ? fault : "out of memory");
      return false;
    }
    unsigned char* bytes = nullptr;
    uint32_t size = 0;
    data.GetData(&bytes, &size);
    // A name the install refuses was never written: there is nothing to compare.
    if (entry.route != EntryRoute::kUnsafe) checker.Entry(entry.name, bytes, size);
    return true;
  });
  if (!end.archiveFound || end.fault || !unreadable.empty()) {
    const std::string why = !unreadable.empty() ? unreadable : end.fault ? end.fault : "no archive";
    report->failure = "the embedded payload cannot be read: " + why + ".";
    return false;
  }
  report->unfinishedInstall = HoldsUnfinishedInstall(folder);
  for (const char* marker : kVersionMarkers) {
    ++report->markers;
    std::vector<unsigned char> bytes;
    if (!ReadGameFile(folder.At(marker).c_str(), &bytes))
      report->problems.push_back(std::string("missing: ") + marker);
    else if (bytes.size() != kMarkerLength || std::memcmp(bytes.data(), kMarkerContent, kMarkerLength) != 0)
      report->problems.push_back(std::string("differs: ") + marker);
  }
  return report->problems.empty();
}
