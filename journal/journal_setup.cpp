/*
 * Joins a record's relative path to the guarded root and tells which names the journal keeps for
 * itself. The tests walk the name in place and stop at its terminating zero.
 */
#include "journal/journal_setup.h"

#include "platform/ascii.h"

std::string JournalSetup::At(const std::string& relative) const {
  if (relative.empty()) return root;
  const char last = root.empty() ? '\0' : root.back();
  return last == '\\' || last == '/' ? root + relative : root + "\\" + relative;
}

bool JournalSetup::InBackupFolder(const char* name) const {
  const std::size_t length = backupFolder.size();
  for (std::size_t i = 0; i < length; ++i)
    if (name[i] == '\0' || LowerAscii(name[i]) != LowerAscii(backupFolder[i])) return false;
  // A backup folder "bak" covers "bak" and "bak\1", but not "bak2".
  return name[length] == '\0' || name[length] == '\\' || name[length] == '/';
}

bool JournalSetup::Reserved(const char* name) const {
  if (InBackupFolder(name)) return true;
  std::size_t i = 0;
  for (; i < lockFile.size(); ++i)
    if (name[i] == '\0' || LowerAscii(name[i]) != LowerAscii(lockFile[i])) return false;
  return !lockFile.empty() && name[i] == '\0';
}

bool JournalSetup::IsProgramCopy(const char* name) const {
  if (programCopy.empty() || !InBackupFolder(name)) return false;
  const char* at = name + backupFolder.size();
  if (*at++ != '\\') return false;
  const char* digits = at;
  while (*at >= '0' && *at <= '9') ++at;
  // The attempt number has one to three digits and no leading zero: "7" and "120" pass, "07" and
  // "1000" do not.
  if (at == digits || at - digits > 3 || *digits == '0' || *at++ != '\\') return false;
  return programCopy == at;
}
