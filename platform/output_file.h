// A file a tool writes as its output. It is written under a temporary name
// beside its target and renamed over the target only once it is complete, so
// a failure leaves the target as it was and removes only what was made.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // a file never committed is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside `target` (a native path). A target
  // that exists must be a regular file that may be written: a device, fifo,
  // socket, folder, symbolic link or read-only file is refused and left
  // alone. An existing target's permissions pass to the new file. On failure
  // `error` says why ("cannot create x.ace: ...") and nothing was made.
  bool Open(const std::string& target, std::string* error);

  // The stream to write into, while open.
  std::FILE* file() const { return file_; }

  // Writes `count` bytes into it; on failure `error` says why.
  bool Write(const void* bytes, std::size_t count, std::string* error);

  // Closes the temporary and renames it over the target. When a write, the
  // close or the rename failed, the temporary is removed, the target stays as
  // it was and `error` says why.
  bool Commit(std::string* error);

  // Closes and removes the temporary; the target stays as it was.
  void Discard();

 private:
  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
};

// The whole of a small output: opened, written and committed in one call.
bool WriteOutputFile(const std::string& target, const void* bytes, std::size_t count, std::string* error);
