// Parses arbitrary bytes as an install journal or, when the input starts
// with the undo log's header, as an undo log: the reader must refuse or
// accept without fault, and whatever it accepts must come out of the writer
// the same way it went in.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/game_folder.h"
#include "journal/journal_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The game's rules, which the seed journals follow; parsing needs no folder.
  static const JournalSetup rules = GameJournalSetup("");
  const char* text = reinterpret_cast<const char*>(data);
  const std::size_t logHeader = std::strlen(kUndoLogHeader);
  JournalKind kind = size >= logHeader && std::memcmp(text, kUndoLogHeader, logHeader) == 0 ? JournalKind::kUndoLog
                                                                                            : JournalKind::kJournal;
  ParsedJournal parsed;
  std::string error;
  if (!ParseJournal(text, size, kind, rules, &parsed, &error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::string again = std::string(kind == JournalKind::kJournal ? kJournalHeader : kUndoLogHeader) + "\n";
  for (const JournalRecord& record : parsed.records) again += FormatJournalRecord(record);
  ParsedJournal reread;
  if (!ParseJournal(again.data(), again.size(), kind, rules, &reread, &error)) std::abort();
  if (reread.records.size() != parsed.records.size() || reread.finished != parsed.finished || reread.torn) std::abort();
  for (size_t i = 0; i < parsed.records.size(); ++i)
    if (FormatJournalRecord(reread.records[i]) != FormatJournalRecord(parsed.records[i])) std::abort();
  return 0;
}
