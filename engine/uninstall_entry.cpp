#include "engine/uninstall_entry.h"

#include <cstdint>
#include <vector>

#include "files/read_file.h"
#include "journal/backup_folder.h"
#include "platform/platform.h"

const char kPatchEntryKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\THII_Patch13";
const char kProgramCopyName[] = "TH2Patch13-uninstall.exe";
const char kPatchDisplayName[] = "Tarnhold II Patch 1.3 DoreduDari1";
const char kPatchVersion[] = "1.3";

namespace {

// The game's own entry, whose update the patch is.
const char kParentKeyName[] = "THII";
// The most bytes of the program that are copied (the installer with its payload).
constexpr std::size_t kProgramLimit = 256u << 20;

struct EntryValue {
  const char* name;
  bool isNumber;
  std::string text;
  uint32_t number;
};

// What every file the install wrote, the copy of the program included,
// takes on the disk, in KiB, as the list shows it.
uint32_t WrittenKiB(const std::vector<JournalRecord>& records, std::size_t copySize) {
  uint64_t bytes = copySize;
  for (const JournalRecord& record : records)
    if (record.op == JournalOp::kFile) bytes += record.size;
  const uint64_t kib = (bytes + 1023) / 1024;
  return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(kib);
}

// The registry's name of a path of the journal's folder ("" for none).
std::string RegistryForm(const std::string& path) {
  char form[kEntryValueRoom] = {};
  return platform::RegistryFormOfPath(path.c_str(), form, sizeof form) ? form : "";
}

std::vector<EntryValue> EntryValues(const ChangeJournal& journal, std::size_t copySize) {
  const JournalSetup& setup = journal.Setup();
  const std::string folder = RegistryForm(setup.root);
  const std::string program = RegistryForm(setup.At(ProgramCopyPath(setup, journal.Attempt())));
  return {
      {"DisplayName", false, kPatchDisplayName, 0},
      {"DisplayVersion", false, kPatchVersion, 0},
      {"InstallLocation", false, folder, 0},
      {"UninstallString", false, PatchUninstallCommand(program, folder, false), 0},
      {"QuietUninstallString", false, PatchUninstallCommand(program, folder, true), 0},
      {"ParentKeyName", false, kParentKeyName, 0},
      {"EstimatedSize", true, "", WrittenKiB(journal.Records(), copySize)},
      {"NoModify", true, "", 1},
      {"NoRepair", true, "", 1},
  };
}

// The first value the entry sets that the undo could not put back as it is
// now (one of another type); null when there is none.
const char* UnrestorableValue(const std::vector<EntryValue>& values) {
  for (const EntryValue& value : values) {
    char text[kEntryValueRoom] = {};
    if (platform::RegistryReadValue(kPatchEntryKey, value.name, text, sizeof text) == platform::RegistryFound::kOther)
      return value.name;
  }
  return nullptr;
}

bool WriteValue(const EntryValue& value) {
  if (value.isNumber) return platform::RegistryWriteNumber(kPatchEntryKey, value.name, value.number);
  return platform::RegistryWriteString(kPatchEntryKey, value.name, value.text.c_str(),
                                       static_cast<uint32_t>(value.text.size() + 1));
}

std::string NotListed(const std::string& why) { return "the patch is not listed in Programs and Features: " + why; }

}  // namespace

std::string PatchUninstallCommand(const std::string& program, const std::string& folder, bool quiet) {
  return "\"" + program + "\" " + (quiet ? "/S /RESTORE" : "/RESTORE") + " /D=" + folder;
}

EntryResult WriteUninstallEntry(ChangeJournal& journal, const std::string& program) {
  EntryResult result;
  const std::string where = std::string("HKEY_LOCAL_MACHINE\\") + kPatchEntryKey;
  std::vector<unsigned char> bytes;
  if (ReadWholeFile(program.c_str(), &bytes, kProgramLimit) != ReadStatus::kRead) {
    result.note = NotListed("this program's file " + program + " could not be read");
    return result;
  }
  const std::vector<EntryValue> values = EntryValues(journal, bytes.size());
  if (const char* name = UnrestorableValue(values)) {
    result.note =
        NotListed(std::string("its value ") + name + " in " + where + " is of a type the undo cannot put back");
    return result;
  }
  bool existed = false;
  if (!journal.RecordRegistryKey(&existed)) {
    result.journalFailed = true;
    return result;
  }
  if (!platform::RegistryCreateKey(kPatchEntryKey)) {
    result.note = NotListed("no right to write " + where);
    return result;
  }
  if (!journal.WriteProgramCopy(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    result.journalFailed = true;
    return result;
  }
  for (const EntryValue& value : values) {
    if (!journal.RecordRegistryEntryValue(value.name)) {
      result.journalFailed = true;
      return result;
    }
    if (!WriteValue(value)) {
      result.note = NotListed(std::string("its value ") + value.name + " could not be written to " + where);
      return result;
    }
  }
  return result;
}
