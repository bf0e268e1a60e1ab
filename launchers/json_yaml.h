// The other launchers' files: JSON (Heroic) and the YAML subset Lutris and
// Bottles write (block maps and lists, plain and quoted scalars).
#pragma once

#include <string>

#include "launchers/kv_tree.h"

namespace launchers {

// Objects become maps, arrays lists keyed "0", "1", ...; numbers, true,
// false and null keep their text. False on malformed JSON.
bool ParseJson(const std::string& text, KvNode* root);

// "key: value", "key:" with an indented block below, "- item" lists,
// "#" comments. Flow collections ("{}", "[a, b]") stay one text. False on
// lines it cannot place (a tab indent, a line deeper than the bounds).
bool ParseYaml(const std::string& text, KvNode* root);

}  // namespace launchers
