// The case-insensitive name lookup of the POSIX layer, and the folder
// listings it may remember for the length of an install.
#pragma once

#include <string>

namespace platform {

// The name under which `name` exists in `folder` ignoring ASCII case, or ""
// when nothing matches. Folders are keyed as MapPath builds them: "." for the
// current folder, "/" for the root, otherwise the path so far.
std::string FindCaseless(const std::string& folder, const std::string& name);

// What this layer did to a mapped path, so a remembered listing stays current.
void NoteCreated(const std::string& mappedPath);
void NoteRemoved(const std::string& mappedPath);

}  // namespace platform
