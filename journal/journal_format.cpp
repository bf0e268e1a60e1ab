/*
 * Turns journal records into checksummed text lines and reads such text back, refusing what breaks
 * its rules. To write, FormatJournalRecord escapes the fields, joins them with tabs and puts the
 * CRC-32 of the result in front. To read, ParseJournal cuts the text at line ends and checks the
 * header, ParseRecordLine verifies the checksum, unescapes the fields and fills a record, and
 * CheckRecord holds it against the JournalSetup. Both directions share the kOps table, so a new
 * record form needs the table, the writer and the reader changed together. The CRC functions also
 * serve whole files.
 */
#include "journal/journal_format.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "files/safe_path.h"
#include "platform/platform.h"

// ParseJournal compares the first line with these byte for byte, so a changed text makes files
// already on the disk unreadable.
const char kJournalHeader[] = "TH2 patch 1.3 journal 1";
const char kUndoLogHeader[] = "TH2 patch 1.3 undo 1";

namespace {

struct OpName {
  JournalOp op;
  const char* name;
  int fields;  // after the op's name
};
// Each JournalOp has its row: Describe finds it by op to write, ParseRecordLine by name to read.
// An op added without a row would be written under the first row's name.
const OpName kOps[] = {
    {JournalOp::kFolder, "folder", 1},
    {JournalOp::kAside, "aside", 2},
    {JournalOp::kRetire, "retire", 2},
    {JournalOp::kKeep, "keep", 2},
    {JournalOp::kStage, "stage", 2},
    {JournalOp::kFile, "file", 4},
    {JournalOp::kRegistry, "registry", 4},
    {JournalOp::kRegistryKey, "regkey", 2},
    {JournalOp::kRegistryEntryValue, "regvalue", 4},
    {JournalOp::kDone, "done", 0},
    {JournalOp::kUndone, "undone", 1},
};
// SplitFields has room for this plus 2 pieces. The longest record is a name and 4 fields, so a
// line with one piece too many still fits and is refused by its field count.
constexpr int kMaxFields = 5;

const OpName& Describe(JournalOp op) {
  for (const OpName& entry : kOps)
    if (entry.op == op) return entry;
  return kOps[0];
}

bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

// Appends to `out`, so a line can grow in one string. "50%" becomes "50%25" and a tab "%09"; bytes
// from 0x80 up pass unchanged.
void Escape(const std::string& text, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (!NeedsEscape(c)) {
      *out += static_cast<char>(c);
      continue;
    }
    *out += '%';
    *out += kHex[c >> 4];
    *out += kHex[c & 15];
  }
}

// Lower-case digits are refused, since Escape and Hex8 write capitals.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(const char* text, std::size_t length, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '%') {
      if (NeedsEscape(c)) return false;  // a raw control byte was never written
      *out += static_cast<char>(c);
      continue;
    }
    // "%41" has length 3 and passes at i = 0; "%4" has length 2 and is refused before a byte past
    // the field is read.
    if (i + 2 >= length) return false;  // two hex digits follow every '%'
    int high = HexDigit(text[i + 1]);
    int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    *out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

bool ParseHex8(const std::string& text, uint32_t* value) {
  // The fixed width also keeps the result within 32 bits.
  if (text.size() != 8) return false;
  uint32_t result = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit < 0) return false;
    result = result * 16 + static_cast<uint32_t>(digit);
  }
  *value = result;
  return true;
}

bool ParseSize(const std::string& text, uint64_t* value) {
  // Twelve digits give at most 999999999999, far within 64 bits, so the loop needs no overflow
  // check.
  if (text.empty() || text.size() > 12) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = result;
  return true;
}

// A path the install could have written: relative, inside the folder,
// within the path limit it was given.
bool IsJournalPath(const std::string& path, const JournalSetup& rules) {
  // An escaped "%00" can put a zero byte into a path. Comparing the lengths refuses it, because
  // IsSafeRelativePath gets a C string and would judge only the part before the zero.
  return !path.empty() && path.size() <= rules.maxPath && std::strlen(path.c_str()) == path.size() &&
         IsSafeRelativePath(path.c_str());
}

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.rfind('\\');
  // Names at the top of the folder have the empty parent, so two of them count as being in the
  // same folder.
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.size() > start.size() && text.compare(0, start.size(), start) == 0;
}

// A temporary name as the journal makes them: the file's name, the suffix,
// and at most one digit from 2 to 9.
bool IsTempNameOf(const std::string& temp, const std::string& path, const JournalSetup& rules) {
  // With a suffix ".tmp", the file "a.dat" may have "a.dat.tmp" or "a.dat.tmp2" to "a.dat.tmp9",
  // but not "a.dat.tmp1" or "a.dat.tmp10".
  const std::string first = path + rules.tempSuffix;
  if (temp == first) return true;
  return temp.size() == first.size() + 1 && temp.compare(0, first.size(), first) == 0 && temp.back() >= '2' &&
         temp.back() <= '9';
}

// A file the install writes: outside what the journal keeps for itself, by a
// temporary name of its own.
const char* CheckWrittenFile(const JournalRecord& r, const JournalSetup& rules) {
  if (!IsJournalPath(r.path, rules) || !IsJournalPath(r.other, rules)) return "not a path inside the folder";
  // Only a "file" record may name the program's copy inside the backup folder; a "stage" record
  // for it is refused.
  if (rules.Reserved(r.path.c_str()) && !(r.op == JournalOp::kFile && rules.IsProgramCopy(r.path.c_str())))
    return "the install writes no file into the backup folder";
  return IsTempNameOf(r.other, r.path, rules) ? nullptr : "not a temporary name of the file";
}

bool NamedUnsized(const std::string& path, const JournalSetup& rules) {
  for (const std::string& name : rules.unsizedFiles)
    if (name == path) return true;
  return false;
}

bool IsDecimalNumber(const std::string& text) {
  uint64_t number = 0;
  // Ten digits can still exceed 32 bits: 4294967295 passes, 4294967296 does not. The undo hands
  // this text to std::stoul, which throws when there is no digit, so an empty number must fail
  // here, as it does in ParseSize.
  return text.size() <= 10 && ParseSize(text, &number) && number <= 0xFFFFFFFFu;
}

const char* CheckEntryValue(const JournalRecord& r, const JournalSetup& rules) {
  // With no entryKey set, even a record whose key is empty too is refused.
  if (rules.entryKey.empty() || r.path != rules.entryKey) return "not the registry key the install fills";
  if (r.other.empty() || r.other.size() > kEntryNameRoom || std::strlen(r.other.c_str()) != r.other.size())
    return "not a registry value's name";
  if (std::strlen(r.value.c_str()) != r.value.size()) return "a zero byte in the registry value";
  // At most 1023 bytes pass, so the text and its terminating zero fit the room together.
  if (r.value.size() >= kEntryValueRoom) return "the registry value is too long";
  return !r.isNumber || IsDecimalNumber(r.value) ? nullptr : "not a number";
}

// The rules each kind of record keeps beyond its field count; null when it
// keeps them, otherwise what is wrong.
const char* CheckRecord(const JournalRecord& r, const JournalSetup& rules) {
  auto inside = [&rules](const std::string& path) { return IsJournalPath(path, rules); };
  switch (r.op) {
    case JournalOp::kFolder:
      return inside(r.path) ? nullptr : "not a path inside the folder";
    case JournalOp::kAside:
      if (!inside(r.path) || !inside(r.other)) return "not a path inside the folder";
      // "data" may become "data.1", but not "data" again: StartsWith asks for a longer name.
      return StartsWith(r.other, r.path) ? nullptr : "a set-aside name must extend the folder's name";
    case JournalOp::kRetire:
      if (!inside(r.path) || !inside(r.other)) return "not a path inside the folder";
      // "data\a.dat" and "data\a.dat.old" both have the parent "data"; a move to "old\a.dat" is
      // refused.
      return ParentOf(r.path) == ParentOf(r.other) ? nullptr : "a retired file stays in its folder";
    case JournalOp::kKeep:
      if (!inside(r.path) || !inside(r.other)) return "not a path inside the folder";
      if (rules.Reserved(r.path.c_str())) return "a kept file comes from outside the backup folder";
      return rules.InBackupFolder(r.other.c_str()) ? nullptr : "a kept file goes into the backup folder";
    case JournalOp::kStage:
      return CheckWrittenFile(r, rules);
    case JournalOp::kFile:
      if (!r.sizeKnown && !NamedUnsized(r.path, rules)) return "a written file without its size and checksum";
      return CheckWrittenFile(r, rules);
    case JournalOp::kRegistry:
      // The undo writes to the key and value the record names, so nothing but the configured pair
      // may get through.
      if (r.path != rules.registryKey || r.other != rules.registryValue)
        return "not the registry value the install sets";
      if (std::strlen(r.value.c_str()) != r.value.size()) return "a zero byte in the registry value";
      return r.value.size() < kRegistryValueRoom ? nullptr : "the registry value is too long";
    case JournalOp::kRegistryKey:
      return !rules.entryKey.empty() && r.path == rules.entryKey ? nullptr : "not the registry key the install fills";
    case JournalOp::kRegistryEntryValue:
      return CheckEntryValue(r, rules);
    case JournalOp::kDone:
    case JournalOp::kUndone:
      return nullptr;
  }
  return "unknown record";
}

bool Fail(std::string* error, std::size_t line, const char* why) {
  *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

// Splits one record line (without its line end) at its tabs.
int SplitFields(const char* line, std::size_t length, std::string (&fields)[kMaxFields + 2], bool* bad) {
  int count = 0;
  std::size_t start = 0;
  *bad = false;
  // Running to `length` itself lets the end of the line close the last field as a tab would. A
  // line ending in a tab thus yields an empty last field, which an "absent" registry record relies
  // on.
  for (std::size_t i = 0; i <= length; ++i) {
    if (i < length && line[i] != '\t') continue;
    // An eighth piece would fall outside the array.
    if (count == kMaxFields + 2) {
      *bad = true;
      return count;
    }
    if (!Unescape(line + start, i - start, &fields[count])) *bad = true;
    ++count;
    start = i + 1;
  }
  return count;
}

bool ParseRecordLine(const char* line, std::size_t length, const JournalSetup& rules, JournalRecord* record,
                     const char** why) {
  const char* tab = static_cast<const char*>(std::memchr(line, '\t', length));
  uint32_t stated = 0;
  if (!tab || !ParseHex8(std::string(line, static_cast<std::size_t>(tab - line)), &stated)) {
    *why = "no checksum at the start of the line";
    return false;
  }
  const char* body = tab + 1;
  std::size_t bodyLength = length - static_cast<std::size_t>(body - line);
  // The sum covers the body as written, still escaped, and is compared before anything is split,
  // so a damaged line is reported as damaged and not as some odd field.
  if (ContentCrc(body, bodyLength) != stated) {
    *why = "the line does not match its checksum (damaged or edited)";
    return false;
  }
  std::string fields[kMaxFields + 2];
  bool bad = false;
  int count = SplitFields(body, bodyLength, fields, &bad);
  if (bad) {
    *why = "a bad escape, a control byte or too many fields";
    return false;
  }
  const OpName* op = nullptr;
  for (const OpName& entry : kOps)
    if (fields[0] == entry.name) op = &entry;
  if (!op) {
    *why = "unknown record";
    return false;
  }
  if (count != op->fields + 1) {
    *why = "wrong number of fields";
    return false;
  }
  *record = JournalRecord{};
  record->op = op->op;
  if (op->op == JournalOp::kUndone) {
    // The number goes into `size`. It is not compared with the journal here, where the record
    // count is not known; UndoLog::Open does that before using it as an index.
    if (!ParseSize(fields[1], &record->size)) {
      *why = "a bad record number";
      return false;
    }
    return true;
  }
  if (count > 1) record->path = fields[1];
  if (count > 2) record->other = fields[2];
  if (op->op == JournalOp::kFile) {
    // Both must be dashes: a single one falls through to ParseSize or ParseHex8, which refuse it.
    if (fields[3] == "-" && fields[4] == "-") {
      record->sizeKnown = false;
    } else if (ParseSize(fields[3], &record->size) && ParseHex8(fields[4], &record->crc)) {
      record->sizeKnown = true;
    } else {
      *why = "a bad size or checksum";
      return false;
    }
  }
  if (op->op == JournalOp::kRegistry) {
    if (fields[3] != "set" && fields[3] != "absent") {
      *why = "the registry state is neither set nor absent";
      return false;
    }
    record->hadValue = fields[3] == "set";
    record->value = fields[4];
    // FormatJournalRecord writes an empty text for an absent value, so anything else contradicts
    // the state.
    if (!record->hadValue && !record->value.empty()) {
      *why = "an absent registry value with a text";
      return false;
    }
  }
  // The second field is a state here, not a name. It was copied into `other` with the general
  // fields above, so it is cleared once read.
  if (op->op == JournalOp::kRegistryKey) {
    if (fields[2] != "created" && fields[2] != "existed") {
      *why = "the registry key is neither created nor existed";
      return false;
    }
    record->hadValue = fields[2] == "existed";
    record->other.clear();
  }
  if (op->op == JournalOp::kRegistryEntryValue) {
    if (fields[3] != "string" && fields[3] != "number" && fields[3] != "absent") {
      *why = "the registry value is neither a string, a number nor absent";
      return false;
    }
    record->hadValue = fields[3] != "absent";
    record->isNumber = fields[3] == "number";
    record->value = fields[4];
    if (!record->hadValue && !record->value.empty()) {
      *why = "an absent registry value with a text";
      return false;
    }
  }
  *why = CheckRecord(*record, rules);
  return *why == nullptr;
}

}  // namespace

uint32_t ContentCrc(const void* bytes, std::size_t count) { return ContinueContentCrc(0, bytes, count); }

// A count of 0 returns `crc` unchanged. Feeding a range in parts gives the same sum as feeding it
// whole, provided each result is passed on to the next call.
uint32_t ContinueContentCrc(uint32_t crc, const void* bytes, std::size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  unsigned long reg = crc;
  // zlib counts in unsigned int; larger ranges go in pieces.
  while (count > 0) {
    const uInt piece = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
    reg = crc32(reg, p, piece);
    p += piece;
    count -= piece;
  }
  return static_cast<uint32_t>(reg);
}

bool FileContentCrc(const platform::FileName& path, uint64_t* size, uint32_t* crc) {
  std::FILE* file = platform::OpenFile(path, "rb");
  if (!file) return false;
  unsigned char buffer[65536];
  uint64_t total = 0;
  uint32_t content = 0;
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    content = ContinueContentCrc(content, buffer, n);
    total += n;
  }
  // fread returns 0 at the end of the file and on an error alike, so ferror has to tell them
  // apart, and before fclose ends the stream. After a read error `size` and `crc` hold only the
  // part read.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  *size = total;
  *crc = content;
  return !failed;
}

std::string FormatJournalRecord(const JournalRecord& record) {
  const OpName& op = Describe(record.op);
  std::string body = op.name;
  auto add = [&body](const std::string& field) {
    body += '\t';
    Escape(field, &body);
  };
  if (record.op == JournalOp::kUndone) {
    add(std::to_string(static_cast<unsigned long long>(record.size)));
  } else {
    if (op.fields >= 1) add(record.path);
    // The second field of "regkey" is its state, added further down, so `other` is left out.
    if (op.fields >= 2 && record.op != JournalOp::kRegistryKey) add(record.other);
  }
  if (record.op == JournalOp::kFile) {
    add(record.sizeKnown ? std::to_string(static_cast<unsigned long long>(record.size)) : "-");
    add(record.sizeKnown ? Hex8(record.crc) : "-");
  }
  if (record.op == JournalOp::kRegistry) {
    add(record.hadValue ? "set" : "absent");
    add(record.hadValue ? record.value : "");
  }
  if (record.op == JournalOp::kRegistryKey) add(record.hadValue ? "existed" : "created");
  if (record.op == JournalOp::kRegistryEntryValue) {
    add(!record.hadValue ? "absent" : record.isNumber ? "number" : "string");
    add(record.hadValue ? record.value : "");
  }
  // The sum is taken over the escaped body without the line end, the same bytes ParseRecordLine
  // checks.
  return Hex8(ContentCrc(body.data(), body.size())) + "\t" + body + "\n";
}

bool ParseJournal(const char* bytes, std::size_t size, JournalKind kind, const JournalSetup& rules, ParsedJournal* out,
                  std::string* error) {
  *out = ParsedJournal{};
  const char* header = kind == JournalKind::kJournal ? kJournalHeader : kUndoLogHeader;
  if (size > kJournalMaxBytes) return Fail(error, 0, "larger than any journal the installer writes");
  std::size_t lineNumber = 0;
  std::size_t at = 0;
  while (at < size) {
    ++lineNumber;
    const char* line = bytes + at;
    // Escape turns a line break inside a field into "%0A", so a raw one can only end a line.
    const char* end = static_cast<const char*>(std::memchr(line, '\n', size - at));
    if (!end) {
      // The process stopped while writing this line; its change was not made.
      out->torn = true;
      return true;
    }
    std::size_t length = static_cast<std::size_t>(end - line);
    at += length + 1;
    if (lineNumber == 1) {
      // A header cut short before its line end never gets here: it counts as torn, and the result
      // is true with no records.
      if (length != std::strlen(header) || std::memcmp(line, header, length) != 0)
        return Fail(error, lineNumber,
                    kind == JournalKind::kJournal ? "not an install journal of this installer"
                                                  : "not an undo log of this installer");
      continue;
    }
    JournalRecord record;
    const char* why = nullptr;
    if (!ParseRecordLine(line, length, rules, &record, &why)) return Fail(error, lineNumber, why);
    // Both sides must agree: "undone" in a journal is refused, and so is every other record in an
    // undo log.
    if ((record.op == JournalOp::kUndone) != (kind == JournalKind::kUndoLog))
      return Fail(error, lineNumber,
                  kind == JournalKind::kUndoLog ? "an undo log holds only \"undone\" records"
                                                : "\"undone\" belongs in an undo log");
    // Tested before this record can set the flag, so one "done" passes at the end and a second is
    // refused.
    if (out->finished) return Fail(error, lineNumber, "a record after \"done\"");
    if (record.op == JournalOp::kDone) out->finished = true;
    out->records.push_back(record);
  }
  return true;
}
