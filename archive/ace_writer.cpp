#include "archive/ace_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "archive/ace_batch_encoder.h"
#include "archive/ace_crc.h"
#include "archive/ace_format.h"
#include "files/read_file.h"
#include "files/windows_names.h"
#include "platform/host_names.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFixedDosTime = 0x00210000;  // 1980-01-01 00:00: archives do not depend on the clock
constexpr uint8_t kVersion = 20;
constexpr uint8_t kHostWin32 = 2;
constexpr uint8_t kQualityNormal = 3;
constexpr uint32_t kMaxEntrySize = 0x7FFFFFFF;  // the decoder counts what is left in a signed 32-bit value

// Low byte first: 0x1234 becomes 34 12. Bits above the sixteenth are dropped, so callers must pass
// a value that fits.
void Put16(std::vector<unsigned char>* b, uint32_t v) {
  b->push_back(static_cast<unsigned char>(v));
  b->push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Frames header bytes (from the type on) with their CRC and length.
std::vector<unsigned char> Frame(const std::vector<unsigned char>& body) {
  // Only the low 16 bits of the CRC are kept, and the length counts the body alone. A file header
  // has 31 fixed bytes, so a 5-byte name gives length 36 and 40 bytes in the archive.
  std::vector<unsigned char> header;
  Put16(&header, AceCrc32(kAceCrcStart, body.data(), static_cast<uint32_t>(body.size())) & 0xFFFF);
  Put16(&header, static_cast<uint32_t>(body.size()));
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

struct TreeItem {
  std::string name;  // relative, backslashes, as stored (Windows-1252)
  fs::path path;
  bool folder;
  uint64_t size;  // of a file, as listed
};

// Why a file name of this system cannot be stored as an entry's name, or
// null; `*stored` is its stored form when it can. The window program reads
// names in Windows-1252, so that is the form every archive keeps.
const char* StoredForm(const std::string& host, std::string* stored) {
  // On Windows a backslash never gets this far: it separates the folders.
  if (host.find('\\') != std::string::npos)
    return "its name holds a backslash, which the archive and Windows take for a folder separator";
  switch (platform::StoredNameFromHost(host, stored)) {
    case Cp1252Fault::kNone:
      return nullptr;
    case Cp1252Fault::kInvalidUtf8:
      return "its name is not valid UTF-8, so it has no form in Windows-1252, the code page the archive stores names "
             "in";
    case Cp1252Fault::kNotInCodePage:
      break;
  }
  return "its name holds a character that Windows-1252, the code page the archive stores names in, does not have";
}

// Only folders and regular files are archived. Links are not followed, so
// that a link cycle cannot make the walk endless and a link cannot carry a
// file from outside the tree into the archive; they are reported with the
// fifos, sockets and devices. A name that cannot be stored goes to
// `unstorable`, with why.
bool Collect(const fs::path& folder, const std::string& prefix, const fs::path& skip, std::vector<TreeItem>* items,
             std::vector<std::string>* skipped, std::vector<std::string>* unstorable, std::string* error) {
  std::error_code ec;
  std::vector<std::pair<std::string, fs::directory_entry>> children;
  for (fs::directory_iterator it(folder, ec), stop; !ec && it != stop; it.increment(ec)) {
    const std::string host = it->path().filename().string();
    std::string stored;
    if (const char* fault = StoredForm(host, &stored)) {
      unstorable->push_back(it->path().string() + ": " + fault);
      stored = host;  // a stand-in, so that what lies below is looked at too
    }
    children.emplace_back(stored, *it);
  }
  if (ec) {
    *error = "cannot list " + folder.string() + ": " + ec.message();
    return false;
  }
  std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, entry] : children) {
    const std::string relative = prefix + name;
    const fs::file_status status = entry.symlink_status(ec);
    if (fs::is_symlink(status)) {
      skipped->push_back(entry.path().string() + ": a symbolic link (links are not followed)");
    } else if (!skip.empty() && fs::equivalent(entry.path(), skip, ec)) {
      continue;
    } else if (fs::is_directory(status)) {
      items->push_back({relative, entry.path(), true, 0});
      if (!Collect(entry.path(), relative + "\\", skip, items, skipped, unstorable, error)) return false;
    } else if (fs::is_regular_file(status)) {
      const uint64_t bytes = entry.file_size(ec);
      items->push_back({relative, entry.path(), false, ec ? 0 : bytes});
    } else {
      skipped->push_back(entry.path().string() + ": not a regular file or folder");
    }
  }
  return true;
}

// Every name Windows could not hold as it stands, each with why: an archive
// made here must unpack alike on Windows.
std::vector<std::string> UnportableNames(const std::vector<TreeItem>& items) {
  std::vector<std::string> refused;
  CaseTwins twins;
  for (const TreeItem& item : items) {
    if (const char* fault = WindowsNameFault(item.name)) {
      refused.push_back(item.path.string() + ": " + fault);
    } else if (const std::string* earlier = twins.Note(item.name, item.folder)) {
      refused.push_back(item.path.string() + ": " + kCaseTwinFault + " (" +
                        CaseTwinNote(platform::ShownName(*earlier)) + ")");
    }
  }
  return refused;
}

// A file past the entry limit is read only that far: AddFile refuses it by name.
bool ReadEntryFile(const fs::path& path, std::vector<unsigned char>* data, std::string* error) {
  switch (ReadWholeFile(path.string().c_str(), data, kMaxEntrySize)) {
    case ReadStatus::kRead:
    case ReadStatus::kTooLarge:
      return true;
    case ReadStatus::kCannotOpen:
      *error = "cannot read " + path.string() + ": " + std::strerror(errno);
      return false;
    case ReadStatus::kReadError:
      *error = "read error in " + path.string() + ": " + std::strerror(errno);
      return false;
  }
  return false;
}

// Files are read and encoded a wave at a time: enough bytes for every
// thread to have jobs, without holding the whole tree.
constexpr size_t kWaveBytes = 16 * kAceJobBytes;
bool WriteItems(const std::vector<TreeItem>& items, const AceCreateOptions& options, AceArchiveWriter* writer,
                std::string* error, const AceCreateProgress& progress) {
  AceBatchEncoder batch(options.encoder, options.solid, AceCreateThreads(options.threads));
  uint64_t total = 0, done = 0;
  for (const TreeItem& item : items) total += item.size;
  uint32_t entries = 0;
  std::vector<std::vector<unsigned char>> contents;
  std::vector<AceBatchFile> files;
  for (size_t start = 0; start < items.size();) {
    size_t stop = start, bytes = 0;
    contents.clear();
    for (; stop < items.size() && bytes < kWaveBytes; ++stop) {
      if (items[stop].folder) continue;
      contents.emplace_back();
      if (!ReadEntryFile(items[stop].path, &contents.back(), error)) return false;
      if (contents.back().size() > kMaxEntrySize) {
        *error = "file too large for the archive: " + items[stop].path.string();
        return false;
      }
      bytes += contents.back().size();
    }
    files.assign(contents.size(), AceBatchFile());
    for (size_t k = 0; k < contents.size(); ++k) {
      files[k].data = contents[k].data();
      files[k].size = contents[k].size();
    }
    if (!options.store) batch.Encode(&files);
    size_t file = 0;
    for (size_t k = start; k < stop; ++k) {
      const TreeItem& item = items[k];
      bool ok;
      if (item.folder) {
        ok = writer->AddFolder(item.name, error);
      } else {
        const AceBatchFile& f = files[file++];
        ok = writer->AddEncodedFile(item.name, f.data, f.size, f.encoded ? &f.packed : nullptr, error);
      }
      if (!ok) return false;
      done += item.size;
      if (progress) progress(done, total, ++entries);
    }
    start = stop;
  }
  return true;
}

bool SameEncoding(const AceEncoderSettings& a, const AceEncoderSettings& b) {
  // Change AceEncoderSettings, compare its new fields here too.
  static_assert(sizeof(AceEncoderSettings) == 3 * sizeof(int) + sizeof(int32_t), "every field compared");
  return a.depth == b.depth && a.nice == b.nice && a.passes == b.passes && a.segment == b.segment;
}

}  // namespace

int AceCreateThreads(int asked) {
  if (asked > 0) return asked;
  return static_cast<int>(std::min(platform::UsableProcessors(), static_cast<unsigned>(kAceMostDefaultThreads)));
}

AceArchiveWriter::~AceArchiveWriter() { delete encoder_; }

void AceArchiveWriter::Start(const AceCreateOptions& options) {
  // options_ still holds the previous archive's settings here, so it may only be overwritten after
  // this comparison.
  if (keepEncoder_ && encoder_ && SameEncoding(options.encoder, options_.encoder)) {
    encoder_->Reset();
  } else {
    delete encoder_;
    encoder_ = nullptr;  // made by the first AddFile: archives written in batches need none
  }
  options_ = options;
  std::vector<unsigned char> body;
  body.push_back(kAceMainHeaderType);
  Put16(&body, kAceMainFlags | (options.solid ? kAceFlagSolid : 0));
  body.insert(body.end(), kAceSignature, kAceSignature + sizeof kAceSignature);
  body.push_back(kVersion);
  body.push_back(kVersion);
  body.push_back(kHostWin32);
  body.push_back(0);  // first volume
  Put32(&body, kFixedDosTime);
  Put16(&body, 0);
  Put16(&body, 0);
  Put32(&body, 0);
  body.push_back(0);  // no text
  const std::vector<unsigned char> header = Frame(body);
  // A failed header write is not reported from here; OpenFile asks ferror afterwards, and writing
  // to memory does not return a failure.
  std::string ignored;
  Emit(header.data(), header.size(), &ignored);
}

bool AceArchiveWriter::OpenFile(const std::string& path, const AceCreateOptions& options, std::string* error) {
  if (!file_.Open(path, error)) return false;
  Start(options);
  return !std::ferror(file_.file());
}

void AceArchiveWriter::OpenMemory(std::vector<unsigned char>* memory, const AceCreateOptions& options) {
  // The vector stays the caller's and must live until Close. Emit prefers it to a file, which is
  // why Close resets it.
  memory_ = memory;
  memory_->clear();
  Start(options);
}

bool AceArchiveWriter::Emit(const void* bytes, size_t count, std::string* error) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  if (count == 0) return true;
  if (memory_) {
    memory_->insert(memory_->end(), p, p + count);
    return true;
  }
  return file_.Write(p, count, error);
}

bool AceArchiveWriter::AddEntry(const AceEntryFields& fields, const unsigned char* packed, size_t packedSize,
                                std::string* error) {
  // Both limits are tested before anything is emitted, so a refused entry leaves the archive as it
  // was. A write that fails later can leave a partial entry behind.
  if (fields.name.size() > kAceNameMax) {
    *error = "name longer than " + std::to_string(kAceNameMax) + " bytes: " + fields.name;
    return false;
  }
  if (packedSize > 0xFFFFFFFFu) {
    *error = "entry too large: " + fields.name;
    return false;
  }
  std::vector<unsigned char> body;
  body.push_back(kAceFileHeaderType);
  Put16(&body, fields.flags);
  Put32(&body, static_cast<uint32_t>(packedSize));
  Put32(&body, fields.unpackedSize);
  Put32(&body, kFixedDosTime);
  Put32(&body, fields.attributes);
  Put32(&body, fields.dataCrc);
  body.push_back(fields.method);
  body.push_back(fields.quality);
  Put16(&body, fields.methodParameter);
  Put16(&body, 0);
  Put16(&body, static_cast<uint32_t>(fields.name.size()));
  body.insert(body.end(), fields.name.begin(), fields.name.end());
  const std::vector<unsigned char> header = Frame(body);
  return Emit(header.data(), header.size(), error) && Emit(packed, packedSize, error);
}

bool AceArchiveWriter::AddFolder(const std::string& name, std::string* error) {
  AceEntryFields fields;
  fields.name = name;
  fields.flags = kAceFlagPackedSize;
  // The directory attribute together with an unpacked size of 0 is what AceWalkEntry::IsFolder
  // recognises as a folder.
  fields.attributes = kAceAttrDirectory;
  return AddEntry(fields, nullptr, 0, error);
}

bool AceArchiveWriter::AddFile(const std::string& name, const unsigned char* data, size_t size, bool store,
                               std::string* error) {
  if (size > kMaxEntrySize) {
    *error = "file too large for the archive: " + name;
    return false;
  }
  if (!encoder_) encoder_ = new AceEncoder(options_.encoder);
  // A solid archive's window holds every entry's bytes; otherwise nothing
  // may be referred to across entries.
  if (!options_.solid) encoder_->Reset();
  if (store || options_.store) {
    // Stored bytes enter the encoder's history too, so that matches in later entries count their
    // distances over the same bytes as the reader's window.
    if (options_.solid) encoder_->AddStored(data, size);
    return AddEncodedFile(name, data, size, nullptr, error);
  }
  if (!encoder_->EncodeEntry(data, size, &packed_)) {
    *error = "cannot encode " + name + ": a block's codes could not be built";
    return false;
  }
  return AddEncodedFile(name, data, size, &packed_, error);
}

bool AceArchiveWriter::AddEncodedFile(const std::string& name, const unsigned char* data, size_t size,
                                      const std::vector<unsigned char>* packed, std::string* error) {
  if (size > kMaxEntrySize) {
    *error = "file too large for the archive: " + name;
    return false;
  }
  AceEntryFields fields;
  fields.name = name;
  fields.flags = kAceFlagPackedSize | (options_.solid ? kAceFlagSolid : 0);
  fields.unpackedSize = static_cast<uint32_t>(size);
  // The CRC covers the unpacked bytes, whichever method is chosen below.
  fields.dataCrc = AceCrc32(kAceCrcStart, data, static_cast<uint32_t>(size));
  // A tie goes to LZ77: 100 bytes packed to 100 stay method 1, packed to 101 they are stored. The
  // stored case keeps the method and quality defaults of 0.
  if (!packed || size < packed->size()) return AddEntry(fields, data, size, error);
  fields.method = kAceMethodLz77;
  fields.quality = kQualityNormal;
  return AddEntry(fields, packed->data(), packed->size(), error);
}

bool AceArchiveWriter::Close(std::string* error) {
  bool ok = true;
  if (file_.file()) ok = file_.Commit(error);
  memory_ = nullptr;
  return ok;
}

bool CreateAceArchive(const char* dir, const char* out, const AceCreateOptions& options,
                      std::vector<std::string>* skipped, std::string* error, const AceCreateProgress& progress) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (!fs::is_directory(status)) {
    *error = std::string(dir) + ": " + (ec ? ec.message() : std::string("not a folder"));
    return false;
  }
  std::vector<TreeItem> items;
  const fs::path skip = fs::exists(out, ec) ? fs::path(out) : fs::path();
  // A name without a stored form is refused even with anyNames: there are no bytes to store.
  std::vector<std::string> refused;
  if (!Collect(dir, "", skip, &items, skipped, &refused, error)) return false;
  if (!options.anyNames)
    for (const std::string& line : UnportableNames(items)) refused.push_back(line);
  if (!refused.empty()) {
    *error = "refused " + std::to_string(refused.size()) + " name" + (refused.size() == 1 ? "" : "s") +
             " Windows cannot hold (nothing was written):";
    for (const std::string& line : refused) *error += "\n  " + line;
    return false;
  }

  AceArchiveWriter writer;
  if (!writer.OpenFile(out, options, error)) return false;
  const bool ok = WriteItems(items, options, &writer, error, progress);
  // A failed archive is discarded with the writer: the path stays as it was.
  return ok && writer.Close(error);
}
