// Deterministic file contents for the demo generators: text-like, structured
// binary and incompressible bytes, each seeded from the file's own name so no
// two files share a byte stream.
#pragma once

#include <cstdint>
#include <string>

namespace demo {

enum class Kind { kText, kBinary, kNoise };

// `size` bytes of the given kind, the same for the same name on every run.
std::string MakeContent(Kind kind, const std::string& name, std::size_t size);

// Writes `content` to `path` (a native path), creating its folders; on
// failure `why` says why and an existing file there is as it was.
bool WriteNativeFile(const std::string& path, const std::string& content, std::string* why);

// Writes the older installation's game folder into `dir` (a native path):
// "thold.exe", "data.pak", "addon", "saved" and "logs" with content, the six
// files the patch retires, loose meshes under data\bindata including
// "null.msh" and a read-only one. On failure `why` (when given) says why.
bool MakeOlderInstallation(const std::string& dir, std::string* why = nullptr);

}  // namespace demo
