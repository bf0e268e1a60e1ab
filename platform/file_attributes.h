// What Windows' file attributes say stands at a name, and the search for a
// link on the way to a name below a folder by them: the same on every
// system, so that it can be tested where no reparse point can be made.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {

// The bits of GetFileAttributesA and FindFirstFileA that matter here.
constexpr uint32_t kAttributeDirectory = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
constexpr uint32_t kAttributeReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT: a link or a junction
constexpr uint32_t kNoAttributes = 0xFFFFFFFF;      // INVALID_FILE_ATTRIBUTES: nothing at the name

NameKind KindOfAttributes(uint32_t attributes);

// The first link below the folder on the way to `name` (confined), or at the
// name itself: each component's path, joined to the root, asked of
// `attributesOf` in turn, from the top. Its relative path, "" when there is
// none; `atName` says whether it is the name itself.
std::string FirstLinkBelow(const FileName& name, uint32_t (*attributesOf)(const char* path), bool* atName);

}  // namespace platform
