/*
 * Looks up children of a launcher tree by key and loads launcher files into memory under a size
 * bound.
 */
#include "launchers/kv_tree.h"

#include <strings.h>

#include <fstream>

namespace launchers {

const KvNode* KvNode::Find(const char* name) const {
  for (const KvNode& child : children)
    if (strcasecmp(child.key.c_str(), name) == 0) return &child;
  return nullptr;
}

std::string KvNode::Get(const char* name) const {
  const KvNode* child = Find(name);
  return child ? child->value : std::string();
}

bool ReadLauncherFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One byte more than the bound, so an oversized file shows as got > kMaxLauncherFileBytes. A
  // shorter file sets eof and fail but not bad, hence the test of bad() alone.
  text->assign(kMaxLauncherFileBytes + 1, '\0');
  in.read(&(*text)[0], static_cast<std::streamsize>(text->size()));
  std::size_t got = static_cast<std::size_t>(in.gcount());
  if (in.bad() || got > kMaxLauncherFileBytes) return false;
  text->resize(got);
  return true;
}

}  // namespace launchers
