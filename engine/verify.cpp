/*
 * Replays the embedded payload in memory and compares each entry with what the game folder holds.
 * VerifyGame loads the payload and the pack, then the archive walk passes unpacked entries to
 * Checker, which routes them to a comparison with a disk file or with a pack entry. The version
 * markers are checked last. Differences collect in problems and the check goes on, while a failure
 * means the check itself could not be carried out and ends it.
 */
#include "engine/verify.h"

#include <cstring>
#include <map>
#include <set>

#include "archive/ace_walk.h"
#include "engine/backup_folder.h"
#include "engine/entry_routing.h"
#include "engine/game_folder_scope.h"
#include "engine/install.h"
#include "engine/installer_state.h"
#include "engine/markers.h"
#include "files/read_file.h"
#include "pack/names.h"
#include "pack/pack_reader.h"
#include "platform/platform.h"

namespace {

const char kPackName[] = "patch13.pak";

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

// Holds the pack's index and the names already claimed for the whole walk. The reader is given the
// address of the pack's bytes, and VerifyGame declares those before the Checker so that they
// outlive it.
class Checker {
 public:
  Checker(VerifyReport* out, const std::vector<unsigned char>& packBytes)
      : report(out), pack(packBytes.data(), packBytes.size()) {
    // A missing or empty pack is never loaded, and each entry routed to it is then reported as
    // missing. In the index, emplace keeps the first entry of a repeated name.
    packLoaded = !packBytes.empty() && pack.Load();
    if (packLoaded)
      for (std::size_t i = 0; i < pack.Entries().size(); ++i) packIndex.emplace(pack.Entries()[i].name, i);
  }

  bool PackLoaded() const { return packLoaded; }
  const char* PackFault() const { return pack.Fault(); }

  void Entry(const std::string& name, const std::vector<unsigned char>& data) {
    switch (RouteEntry(name.c_str(), static_cast<int32_t>(data.size()))) {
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
  void Disk(const std::string& name, const std::vector<unsigned char>& data) {
    // Counted before the file is read, so missing files are included.
    ++report->files;
    std::vector<unsigned char> onDisk;
    if (!ReadGameFile(name.c_str(), &onDisk))
      report->problems.push_back("missing: " + name);
    else if (onDisk != data)
      report->problems.push_back("differs: " + name);
  }

  void Packed(const std::string& name, const std::vector<unsigned char>& data) {
    // The pack keeps the first entry of each name; later ones were refused.
    std::string entry = Lower(BaseName(name.c_str()));
    // Entries whose base names differ only in case share one place in the pack. After a\Foo.dat
    // has claimed foo.dat, b\foo.dat is skipped and not reported as different. The storable test
    // comes first, so a refused name claims nothing.
    if (!IsStorablePackEntry(name.c_str(), kPackName) || !claimed.insert(entry).second) return;
    ++report->packEntries;
    auto found = packIndex.find(entry);
    if (!packLoaded || found == packIndex.end()) {
      report->problems.push_back("pack: missing " + entry + " (" + name + ")");
      return;
    }
    std::vector<unsigned char> content;
    if (!pack.ReadContent(found->second, AppendContent, &content) || content != data)
      report->problems.push_back("pack: differs " + entry + " (" + name + ")");
  }

  VerifyReport* report;
  PackReader pack;
  bool packLoaded = false;
  std::map<std::string, std::size_t> packIndex;
  std::set<std::string> claimed;
};

}  // namespace

bool VerifyGame(VerifyReport* report, void (*progress)(float fraction)) {
  *report = VerifyReport{};
  GameFolderScope folder;
  if (!folder.Entered()) {
    report->failure = folder.Failure();
    return false;
  }
  const unsigned char* payload = nullptr;
  uint32_t size = 0;
  if (!LoadPayload(&payload, &size)) {
    report->failure = "the embedded payload is missing or damaged (its checksum differs).";
    return false;
  }
  std::vector<unsigned char> packBytes;
  if (!ReadGameFile(kPackName, &packBytes)) report->problems.push_back(std::string("missing: ") + kPackName);
  Checker checker(report, packBytes);
  // The fault is added only when there were bytes to load; a pack that could not be read was
  // already reported as missing.
  if (!packBytes.empty() && !checker.PackLoaded())
    report->problems.push_back(std::string("differs: ") + kPackName + " (" + checker.PackFault() + ")");

  std::string error;
  bool walked = WalkAceArchive(
      payload, size, true,
      [&](const AceWalkEntry& entry, const std::vector<unsigned char>& data, const std::string& problem) {
        // The fraction is the position in the compressed payload, not the number of entries
        // checked.
        if (progress) progress(static_cast<float>(Ace.input->Seek(0, 1)) / static_cast<float>(size));
        // Folders carry no content to compare, so only files with a permitted name and no
        // unpacking problem go on.
        if (problem.empty() && !entry.IsFolder() && IsSafeEntryName(entry.name)) checker.Entry(entry.name, data);
      },
      &error);
  if (!walked) {
    report->failure = "the embedded payload cannot be read: " + error + ".";
    return false;
  }
  // This only sets a flag. It adds no problem and so does not change the result.
  report->unfinishedInstall = HoldsUnfinishedInstall("");
  for (const char* marker : kVersionMarkers) {
    ++report->markers;
    // The length is compared before the content, so memcmp never reads past the end of a short
    // marker file.
    std::vector<unsigned char> bytes;
    if (!ReadGameFile(marker, &bytes))
      report->problems.push_back(std::string("missing: ") + marker);
    else if (bytes.size() != kMarkerLength || std::memcmp(bytes.data(), kMarkerContent, kMarkerLength) != 0)
      report->problems.push_back(std::string("differs: ") + marker);
  }
  return report->problems.empty();
}
