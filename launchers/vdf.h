// Steam's KeyValues files: the text form (libraryfolders.vdf, appmanifest
// .acf, loginusers.vdf) and the binary form (shortcuts.vdf).
#pragma once

#include <string>

#include "launchers/kv_tree.h"

namespace launchers {

// The text form: "key" "value" and "key" { ... }, quotes optional, "//"
// comments, "[$COND]" conditions skipped. False on a malformed text.
bool ParseVdfText(const std::string& text, KvNode* root);

// The binary form: a type byte, a NUL-terminated key, the value; 0x08 ends
// a map. Bytes after the outer map are ignored. False when it is cut short
// or holds an unknown type.
bool ParseVdfBinary(const std::string& data, KvNode* root);

}  // namespace launchers
