// Helpers shared by the tests: a scratch folder for one test, and small file
// helpers that take the engine's Windows-style paths on both builds.
#pragma once

#include <map>
#include <string>

namespace testing_support {

// Creates a fresh folder below the folder the test runs in and removes it on
// destruction. It never becomes the current folder: every path a test names
// in it is joined under path(). Both ends fail the test when the current
// folder is not the one the program started in, as no code of ours may
// change it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The absolute path of the folder in the engine's notation (backslashes on
  // Windows, the POSIX path with '/' on Linux), without trailing separator.
  const std::string& path() const { return path_; }
  // `relative` (engine notation) below the folder, joined with a backslash,
  // which the POSIX layer maps.
  std::string At(const std::string& relative) const { return path_ + "\\" + relative; }
  // The same path as the C and C++ libraries and other programs take it.
  std::string NativeAt(const std::string& relative) const;

 private:
  std::string path_;
};

// A path in the engine's notation as the C and C++ libraries take it:
// natively every backslash becomes '/'; on Windows it stays as it is.
std::string Native(std::string path);

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);  // throws when missing
// A text file as written in text mode, with every "\r\n" read as "\n".
std::string ReadTextFile(const std::string& path);
bool FileExists(const std::string& path);
void MakeDir(const std::string& path);
void MakeReadOnly(const std::string& path);

// Every file and folder below `root`, by relative path ('/' separated): a
// folder as "folder", a file as "file", "ro" when it is read-only, its size
// and its content.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot SnapshotTree(const std::string& root);
// What differs between two snapshots, a line for each path (at most a few
// dozen); empty when they are equal.
std::string TreeDifferences(const TreeSnapshot& expected, const TreeSnapshot& actual);

}  // namespace testing_support
