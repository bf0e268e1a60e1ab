/*
 * Keeps the folder tree as linked nodes, independent of the tree control. A node starts unlisted;
 * ListSubfolders builds its path from the parent links, reads the folder and merges the result
 * into the child list. That list may already hold a component of the initial path, which keeps its
 * node, so pointers held by tree items stay valid. Children belong to their parent's list and are
 * freed with it.
 */
#include "ui/dir_nodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pack/names.h"
#include "platform/platform.h"

namespace {

// Longer names are cut in NewDirNode, not refused.
constexpr std::size_t kNameLimit = 259;

char UpperFirst(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = LowerAscii(*a), y = LowerAscii(*b);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

bool AlreadyChild(const DirNode* node, const char* name) {
  for (const DirNode* child = node->firstChild; child; child = child->next)
    if (SameNameIgnoringCase(child->name, name)) return true;
  return false;
}

// strcmp orders by unsigned byte value, a prefix before the longer name.
bool ByteOrder(const DirNode* a, const DirNode* b) { return std::strcmp(a->name, b->name) < 0; }

// The sub-folders of `node` as new nodes, sorted, without duplicates.
std::vector<DirNode*> ReadSubfolders(DirNode* node) {
  std::vector<DirNode*> found;
  char path[platform::kPathSize];
  // The listing adds a backslash and an asterisk; a path without room for
  // them is treated like a folder that cannot be listed.
  if (!GetDirNodePath(node, path) || std::strlen(path) + 2 >= platform::kPathSize) return found;
  platform::DirEntry entry;
  platform::DirSearch* search = platform::FindFirstEntry(path, &entry);
  if (!search) return found;
  do {
    if (!entry.isDirectory || !std::strcmp(entry.name, ".") || !std::strcmp(entry.name, "..")) continue;
    // Upper-casing comes before the sort and the duplicate test, since both compare the final
    // spelling: "games" is stored as "Games".
    entry.name[0] = UpperFirst(entry.name[0]);
    if (AlreadyChild(node, entry.name)) continue;
    DirNode* child = NewDirNode(entry.name, std::strlen(entry.name), node);
    if (child) found.push_back(child);
  } while (platform::FindNextEntry(search, &entry));
  platform::FindClose(search);

  std::sort(found.begin(), found.end(), ByteOrder);
  // `kept` is one past the last node retained. Equal names are neighbours after sorting, so
  // comparing with that node is enough, and a dropped duplicate is freed here because nothing else
  // points to it.
  auto kept = found.begin();
  for (auto it = found.begin(); it != found.end(); ++it) {
    if (kept != found.begin() && !std::strcmp((*(kept - 1))->name, (*it)->name)) {
      std::free(*it);
      continue;
    }
    *kept++ = *it;
  }
  found.erase(kept, found.end());
  return found;
}

}  // namespace

DirNode* NewDirNode(const char* name, std::size_t length, DirNode* parent) {
  length = std::min(length, kNameLimit);
  // The extra byte, zeroed by calloc, ends the name. Record and name share one block, so a single
  // free releases both.
  DirNode* node = static_cast<DirNode*>(std::calloc(1, sizeof(DirNode) + length + 1));
  if (!node) return nullptr;
  node->name = reinterpret_cast<char*>(node + 1);
  std::memcpy(node->name, name, length);
  node->parent = parent;
  return node;
}

// Recurses to the topmost parent first, then appends on the way back. For Games below "C:", length
// is 2 and needed is 6, giving "C:\Games".
bool GetDirNodePath(const DirNode* node, char (&path)[platform::kPathSize]) {
  path[0] = '\0';
  if (node->parent && !GetDirNodePath(node->parent, path)) return false;
  std::size_t length = std::strlen(path);
  // One byte is held back for the terminator.
  std::size_t room = platform::kPathSize - 1 - length;
  std::size_t needed = std::strlen(node->name) + (node->parent ? 1 : 0);
  if (needed > room) return false;
  if (node->parent) path[length++] = '\\';
  std::strcpy(path + length, node->name);
  return true;
}

int ListSubfolders(DirNode* node) {
  // Set before reading, so a folder that fails to list is not tried again.
  node->state = 1;
  std::vector<DirNode*> found = ReadSubfolders(node);

  // Merge the new names with the children already there (the chain of the
  // initial path), keeping byte order.
  DirNode* merged = nullptr;
  // `tail` points at the link to fill next, so the first node needs no special case.
  DirNode** tail = &merged;
  DirNode* old = node->firstChild;
  std::size_t next = 0;
  while (old || next < found.size()) {
    // Old Games with new Alpha and Zeta gives Alpha, Games, Zeta. On a tie the old node goes
    // first.
    bool takeNew = next < found.size() && (!old || std::strcmp(found[next]->name, old->name) < 0);
    DirNode* taken = takeNew ? found[next++] : old;
    if (!takeNew) old = old->next;
    *tail = taken;
    tail = &taken->next;
  }
  *tail = nullptr;
  node->firstChild = merged;
  return static_cast<int>(found.size());
}

void FreeDirNodes(DirNode* node) {
  if (!node) return;
  DirNode* child = node->firstChild;
  while (child) {
    // Read before the child is freed, as the link lies inside it. Siblings of the node passed in
    // are left alone.
    DirNode* next = child->next;
    FreeDirNodes(child);
    child = next;
  }
  std::free(node);
}

int ForEachChainComponent(const char* path, void (*add)(const char* component, std::size_t length, void* context),
                          void* context) {
  // Three characters or fewer, such as "C:\", hold no folder below the drive.
  if (std::strlen(path) <= 3) return 0;
  int count = 0;
  const char* start = path + 3;
  while (*start) {
    const char* end = std::strchr(start, '\\');
    std::size_t length = end ? static_cast<std::size_t>(end - start) : std::strlen(start);
    if (length == 0) break;
    // The component is not null-terminated at its end, so the callback must use the length.
    // "C:\Games\TH2" gives Games with 5 and TH2 with 3.
    add(start, length, context);
    ++count;
    if (!end) break;
    start = end + 1;
  }
  return count;
}
