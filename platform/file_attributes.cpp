/*
 * Sorts attribute bits into kinds of name, and walks a relative path component by component from
 * the top until a link or a gap ends the search.
 */
#include "platform/file_attributes.h"

namespace platform {

NameKind KindOfAttributes(uint32_t attributes) {
  // Tested first: this value has every bit set and would otherwise pass for a link.
  if (attributes == kNoAttributes) return NameKind::kNone;
  if (attributes & kAttributeReparsePoint) return NameKind::kLink;
  return (attributes & kAttributeDirectory) ? NameKind::kFolder : NameKind::kFile;
}

std::string FirstLinkBelow(const FileName& name, uint32_t (*attributesOf)(const char* path), bool* atName) {
  *atName = false;
  std::string walked, part;
  const std::string& below = name.below;
  for (std::size_t i = 0; i <= below.size(); ++i) {
    const bool end = i == below.size();
    if (!end && below[i] != '\\' && below[i] != '/') {
      part += below[i];
      continue;
    }
    if (part.empty()) continue;
    walked += (walked.empty() ? "" : "\\") + part;
    part.clear();
    const uint32_t attributes = attributesOf(FileName::Below(name.root, walked).Whole().c_str());
    // Nothing there: nothing further on can be a link either.
    if (attributes == kNoAttributes) return "";
    if (KindOfAttributes(attributes) == NameKind::kLink) {
      *atName = below.find_first_not_of("\\/", i) == std::string::npos;
      return walked;
    }
  }
  return "";
}

}  // namespace platform
