/*
 * Provides scratch folders, small file helpers and comparisons of whole folder trees. Paths travel
 * in the engine's notation: the platform layer takes them as they are, while Native converts them
 * for std::filesystem. SnapshotTree flattens a tree into a map of text entries, and
 * TreeDifferences compares two such maps. The scratch folders rely on the current folder recorded
 * at program start and report a failure when it has changed.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "files/read_file.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {
// Only Windows needs the change. Elsewhere the text keeps its '/', so a path from At can mix both
// signs, as in /s/t1\a.txt, which Native turns into /s/t1/a.txt.
std::string ToEngine(const fs::path& p) {
  std::string text = p.string();
#ifdef _WIN32
  for (char& c : text)
    if (c == '/') c = '\\';
#endif
  return text;
}

// Read once as the program starts: ctest's working folder for the test.
const fs::path kStartingFolder = fs::current_path();

// ADD_FAILURE records the failure without throwing or returning, so the destructor can call this
// as well. A current folder that can no longer be determined is reported the same way.
void ExpectCurrentFolderUnchanged(const char* when) {
  std::error_code error;
  const fs::path now = fs::current_path(error);
  if (error || now != kStartingFolder)
    ADD_FAILURE() << "the current folder changed " << when << ": it was " << kStartingFolder.string() << ", now "
                  << (error ? error.message() : now.string());
}

// Read-only files on Windows, or folders without write permission on POSIX, would keep remove_all
// from deleting the tree. A folder gets its permissions before the walk steps into it.
void MakeTreeWritable(const fs::path& root) {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
}
}  // namespace

std::string Native(std::string path) {
#ifndef _WIN32
  for (char& c : path)
    if (c == '\\') c = '/';
#endif
  return path;
}

ScratchDir::ScratchDir() {
  ExpectCurrentFolderUnchanged("before this scratch folder was made");
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path base = kStartingFolder / "scratch";
  fs::create_directories(base);
  // Test processes run side by side and the clock may be coarse: only a
  // folder this process made itself is its own.
  fs::path dir;
  // create_directory returns false when the folder already exists, and the next counter value is
  // tried: after t5_0 comes t5_1. Other errors throw, so they cannot keep the loop running.
  do {
    dir = base / ("t" + std::to_string(stamp) + "_" + std::to_string(counter++));
  } while (!fs::create_directory(dir));
  path_ = ToEngine(dir);
}

ScratchDir::~ScratchDir() {
  ExpectCurrentFolderUnchanged("while this scratch folder was in use");
  // This has to come before the removal. Errors in both steps are ignored, as a destructor must
  // not throw.
  MakeTreeWritable(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::NativeAt(const std::string& relative) const { return Native(At(relative)); }

void WriteFile(const std::string& path, const std::string& content) {
  // Binary mode keeps line ends exactly as given, and existing content is replaced.
  std::FILE* file = platform::OpenFile(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  std::fwrite(content.data(), 1, content.size(), file);
  std::fclose(file);
}

std::string ReadFile(const std::string& path) {
  std::FILE* file = platform::OpenFile(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot read " + path);
  std::vector<unsigned char> bytes;
  ReadRest(file, &bytes);
  std::fclose(file);
  return std::string(bytes.begin(), bytes.end());
}

std::string ReadTextFile(const std::string& path) {
  std::string text = ReadFile(path), plain;
  // Only a '\r' directly before a '\n' is dropped. One that stands alone or ends the text is kept.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') plain.push_back(text[i]);
  return plain;
}

bool FileExists(const std::string& path) { return platform::PathExists(path.c_str()); }

void MakeDir(const std::string& path) { platform::MakeDirectory(path.c_str()); }

void MakeReadOnly(const std::string& path) {
  fs::permissions(Native(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

TreeSnapshot SnapshotTree(const std::string& root) {
  TreeSnapshot tree;
  const std::string native = Native(root);
  std::error_code error;
  // An error ends the walk, so a root that does not exist gives an empty snapshot.
  for (auto it = fs::recursive_directory_iterator(native, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::string relative = fs::relative(it->path(), native).generic_string();
    if (it->is_directory()) {
      tree[relative] = "folder";
      continue;
    }
    bool readOnly = (it->status().permissions() & fs::perms::owner_write) == fs::perms::none;
    std::string content = ReadFile(ToEngine(it->path()));
    // A read-only file holding hello becomes "file ro 5 hello", so a change of the permission
    // alone also counts as a difference.
    tree[relative] = std::string("file") + (readOnly ? " ro " : " ") + std::to_string(content.size()) + " " + content;
  }
  return tree;
}

std::string TreeDifferences(const TreeSnapshot& expected, const TreeSnapshot& actual) {
  std::string out;
  int lines = 0;
  auto note = [&](const std::string& line) {
    // Lines past the fortieth are counted but not kept: 43 differences give 40 lines and "... and
    // 3 more".
    if (++lines <= 40) out += line + "\n";
  };
  auto head = [](const std::string& entry) { return entry.substr(0, entry.find(' ', 8)); };
  for (const auto& [path, entry] : expected) {
    auto found = actual.find(path);
    if (found == actual.end())
      note("missing: " + path);
    else if (found->second != entry)
      note("changed: " + path + " (" + head(entry) + " -> " + head(found->second) + ")");
  }
  // The first pass cannot see paths that exist only in the actual tree, so this second one looks
  // for them.
  for (const auto& [path, entry] : actual)
    if (!expected.count(path)) note("new: " + path + " (" + head(entry) + ")");
  if (lines > 40) out += "... and " + std::to_string(lines - 40) + " more\n";
  return out;
}

}  // namespace testing_support
