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
const char kSizeValue[] = "EstimatedSize";
// The most bytes of the program that are copied (the installer with its payload).
constexpr std::size_t kProgramLimit = 256u << 20;

struct EntryValue {
  const char* name;
  bool isNumber;
  std::string text;
  uint32_t number;
};

// The registry's name of a path of the journal's folder ("" for none).
std::string RegistryForm(const std::string& path) {
  char form[kEntryValueRoom] = {};
  return platform::RegistryFormOfPath(path.c_str(), form, sizeof form) ? form : "";
}

// Every value but the size, which is known only at the end.
std::vector<EntryValue> EntryValues(const ChangeJournal& journal) {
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
      {"NoModify", true, "", 1},
      {"NoRepair", true, "", 1},
  };
}

// Whether the undo could put the value back as it is now (it is missing, a
// string or a number).
bool Restorable(const char* name) {
  char text[kEntryValueRoom] = {};
  return platform::RegistryReadValue(kPatchEntryKey, name, text, sizeof text) != platform::RegistryFound::kOther;
}

bool WriteValue(const EntryValue& value) {
  if (value.isNumber) return platform::RegistryWriteNumber(kPatchEntryKey, value.name, value.number);
  return platform::RegistryWriteString(kPatchEntryKey, value.name, value.text.c_str(),
                                       static_cast<uint32_t>(value.text.size() + 1));
}

// Records the value's state, then sets it; a value that cannot be set gives
// the note.
bool RecordAndWrite(ChangeJournal& journal, const EntryValue& value, EntryResult* result) {
  if (!journal.RecordRegistryEntryValue(value.name)) {
    result->journalFailed = true;
    return false;
  }
  if (WriteValue(value)) return true;
  result->note =
      std::string("its value ") + value.name + " could not be written to HKEY_LOCAL_MACHINE\\" + kPatchEntryKey;
  return false;
}

std::string NotListed(const std::string& why) { return "the patch is not listed in Programs and Features: " + why; }

// What every file the install wrote, the copy of the program included,
// takes, in KiB.
uint32_t WrittenKiB(const std::vector<JournalRecord>& records) {
  uint64_t bytes = 0;
  for (const JournalRecord& record : records)
    if (record.op == JournalOp::kFile) bytes += record.size;
  const uint64_t kib = (bytes + 1023) / 1024;
  return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(kib);
}

}  // namespace

std::string PatchUninstallCommand(const std::string& program, const std::string& folder, bool quiet) {
  return "\"" + program + "\" " + (quiet ? "/S /RESTORE" : "/RESTORE") + " /D=" + folder;
}

EntryResult WriteUninstallEntry(ChangeJournal& journal, const std::string& program) {
  EntryResult result;
  const JournalSetup& setup = journal.Setup();
  const std::string where = std::string("HKEY_LOCAL_MACHINE\\") + kPatchEntryKey;
  const std::string copy = setup.At(ProgramCopyPath(setup, journal.Attempt()));
  if (copy.size() + setup.TempNameExtra() > platform::kMaxPathLength) {
    result.note = NotListed("the path of its copy of this program, " + copy + ", is too long");
    return result;
  }
  const std::vector<EntryValue> values = EntryValues(journal);
  std::vector<const char*> names = {kSizeValue};
  for (const EntryValue& value : values) names.push_back(value.name);
  for (const char* name : names) {
    if (Restorable(name)) continue;
    result.note =
        NotListed(std::string("its value ") + name + " in " + where + " is of a type the undo cannot put back");
    return result;
  }
  std::vector<unsigned char> bytes;
  if (ReadWholeFile(program.c_str(), &bytes, kProgramLimit) != ReadStatus::kRead) {
    result.note = NotListed("this program's file " + program + " could not be read");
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
    result.journalFailed = platform::StopRequested();
    // The key is of no use without the copy; one the install made goes at once.
    if (!existed) platform::RegistryDeleteKey(kPatchEntryKey);
    result.note = NotListed(journal.Failure());
    return result;
  }
  for (const EntryValue& value : values) {
    if (RecordAndWrite(journal, value, &result)) continue;
    if (!result.note.empty()) result.note = NotListed(result.note);
    return result;
  }
  result.listed = true;
  return result;
}

bool WriteUninstallEntrySize(ChangeJournal& journal, std::string* note) {
  EntryResult result;
  if (RecordAndWrite(journal, {kSizeValue, true, "", WrittenKiB(journal.Records())}, &result)) return true;
  if (!result.note.empty()) *note = "the size of the patch is not shown in Programs and Features: " + result.note;
  return !result.journalFailed;
}
