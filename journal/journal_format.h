// The install journal's text format: one record a line, each line carrying
// its own checksum, so that a torn last line (the process died while writing
// it) and a damaged or edited line can be told apart. The journal is outside
// input on the next run: the reader refuses anything it does not fully
// understand.
//
//   TH2 patch 1.3 journal 1
//   <crc>\t<op>\t<field>...            one record; <crc> is 8 hex digits, the
//                                      CRC-32 of everything after the first tab
//
// Records, with paths relative to the folder the journal guards:
//   folder   PATH                      a folder the install created
//   aside    FROM TO                   a user folder set aside in place
//   retire   FROM TO                   a base file given its ".old" name
//   keep     FROM TO                   an existing file moved into the backup
//   stage    PATH TEMP                 a file someone else writes into TEMP
//                                      (the pack), recorded before it begins
//   file     PATH TEMP SIZE CRC        a file the install wrote, via TEMP: for
//                                      a staged file once TEMP is complete,
//                                      before it is renamed to PATH
//   registry KEY VALUE set|absent OLD  the registry value before the install
//   regkey   KEY created|existed       the registry key of several values
//                                      (JournalSetup::entryKey) before the
//                                      install fills it: one it creates goes
//                                      again with the undo
//   regvalue KEY NAME string|number|absent OLD
//                                      a value of that key before the install
//                                      sets it (a number in decimal)
//   done                               the install finished
// Fields escape '%', tab, line breaks and other control bytes as %XX. TEMP is
// PATH with the temporary suffix and at most one digit after it. The install
// writes no file into the backup folder but one: the copy of the program
// kept in an attempt's folder to undo it (JournalSetup::programCopy).
//
// Journals of older installs hold no "regkey", "regvalue" or program copy
// and read as they always did.
//
// Journals of older installs recorded a staged file as "file PATH TEMP - -"
// and never wrote its size: they still read (and undo as they always did,
// deleting what is at PATH), but only for the files JournalSetup::unsizedFiles
// names.
//
// An undo keeps its own log next to the journal, in the same line format
// under the header "TH2 patch 1.3 undo 1": one record "undone N" for each
// journal record (counted from 0) it has undone, so that an undo that stops
// half-way goes on where it stopped instead of undoing a step twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal_setup.h"

enum class JournalOp {
  kFolder,
  kAside,
  kRetire,
  kKeep,
  kStage,
  kFile,
  kRegistry,
  kRegistryKey,
  kRegistryEntryValue,
  kDone,
  kUndone
};
enum class JournalKind { kJournal, kUndoLog };

struct JournalRecord {
  JournalOp op = JournalOp::kDone;
  std::string path;        // folder, from, file, or the registry key
  std::string other;       // to, temp, or the registry value's name
  std::string value;       // the registry value before the install
  bool hadValue = false;   // registry, regvalue: the value was set; regkey: the key existed
  bool isNumber = false;   // regvalue: the value was a number (REG_DWORD), `value` in decimal
  bool sizeKnown = false;  // file: size and crc hold the content written (false only in older journals)
  uint64_t size = 0;       // file: the size; undone: the record's number
  uint32_t crc = 0;
};

// The first line of each kind of file, without its line end.
extern const char kJournalHeader[];
extern const char kUndoLogHeader[];
constexpr std::size_t kJournalMaxBytes = 16u << 20;
// The longest registry value the install reads back (its 276-byte buffer).
constexpr std::size_t kRegistryValueRoom = 276;
// The longest value of the key of several values a journal keeps (a command
// line that names the game folder twice), and the longest value name.
constexpr std::size_t kEntryValueRoom = 1024;
constexpr std::size_t kEntryNameRoom = 64;

// The standard CRC-32 (the one zlib and most tools compute) of a byte range;
// the second goes on from the CRC of the bytes before (0 for none).
uint32_t ContentCrc(const void* bytes, std::size_t count);
uint32_t ContinueContentCrc(uint32_t crc, const void* bytes, std::size_t count);
// The size and CRC of a whole file's content; false when it cannot be read
// (a link below the folder is not read through).
bool FileContentCrc(const platform::FileName& path, uint64_t* size, uint32_t* crc);

// The line of one record, line end included.
std::string FormatJournalRecord(const JournalRecord& record);

struct ParsedJournal {
  std::vector<JournalRecord> records;
  bool finished = false;  // holds "done"
  bool torn = false;      // the last line had no line end and was left out
};

// Reads a whole journal or undo log; `rules` says which paths and which
// registry value a record may name. On anything malformed it returns false
// and says in `error` which line and why; `out` is then incomplete.
bool ParseJournal(const char* bytes, std::size_t size, JournalKind kind, const JournalSetup& rules, ParsedJournal* out,
                  std::string* error);
