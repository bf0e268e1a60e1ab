// The folder chooser's model: one node per tree item, filled lazily from the
// folder listings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

struct DirNode {
  DirNode* next;        // next sibling in the parent's child list
  char* name;           // points at the text stored right after the record
  DirNode* firstChild;  // head of the child list
  int32_t state;        // 0: sub-folders not listed yet; 1: listed
  DirNode* parent;      // null for drives and for the root holder
};

// One zero-filled allocation holding the record and its name (at most 259
// characters of `name` are kept). Null when memory runs out.
DirNode* NewDirNode(const char* name, std::size_t length, DirNode* parent);

// The node's parent path, a backslash and its name; a node without a parent
// is its name alone. False (and the path cut) when it does not fit.
bool GetDirNodePath(const DirNode* node, char (&path)[platform::kPathSize]);

// Lists the sub-folders of the node's folder once and merges them into its
// child list in ascending byte order, first letters upper-cased, duplicates
// dropped. A name already among the children (compared without regard to
// letter case, as the file system does) is not added again. Returns the
// number of nodes added; marks the node as listed in any case.
int ListSubfolders(DirNode* node);

// Frees the node, its children first.
void FreeDirNodes(DirNode* node);

// Splits the part of `path` after its first three characters at backslashes
// and calls `add` for each component, stopping at the first empty one.
// Returns the number of components.
int ForEachChainComponent(const char* path, void (*add)(const char* component, std::size_t length, void* context),
                          void* context);
