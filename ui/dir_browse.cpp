/*
 * Runs the folder dialog, in which each tree item carries a pointer to its DirNode and the edit
 * box holds the path that OK hands back. WM_INITDIALOG stores the caller's buffer, then fills the
 * tree with the drives and the initial path. Expanding an item lists its sub-folders, and
 * selecting one writes its path into the edit box. The target buffer, the node root and the
 * filling flag are shared by the whole file, so the caller's buffer must stay valid while the
 * dialog is open.
 */
#include "ui/dir_browse.h"

#include <cstring>

#include "ui/dir_nodes.h"
#include "ui/layout.h"

namespace {

// One chooser at a time.
char* DirBrowseTarget = nullptr;
// Owns the nodes behind the tree: the drives are its children, and freeing it on WM_DESTROY frees
// them with their folders. The tree items only borrow the pointers.
DirNode* DirTreeRoot = nullptr;
// True while FillDriveTree runs. Revealing the initial path makes the tree send expand
// notifications, and the flag keeps those from listing each folder on the way.
bool DirTreeFilling = false;

HTREEITEM InsertDirItem(HWND tree, DirNode* node, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
  insert.item.pszText = node->name;
  // Claims children before the folder has been read, so the tree offers an expand button;
  // ExpandDirItem takes the claim back when the listing is empty.
  insert.item.cChildren = 1;
  insert.item.lParam = reinterpret_cast<LPARAM>(node);
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

DirNode* NodeOf(HWND tree, HTREEITEM item) {
  TVITEMA query = {};
  query.mask = TVIF_PARAM;
  query.hItem = item;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query))) return nullptr;
  return reinterpret_cast<DirNode*>(query.lParam);
}

HTREEITEM FirstChildItem(HWND tree, HTREEITEM parent) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
}

// The chain of the initial path below its drive, one unlisted item per component.
struct Chain {
  HWND tree;
  DirNode* node;
  HTREEITEM item;
};

void AddChainComponent(const char* component, std::size_t length, void* context) {
  Chain* chain = static_cast<Chain*>(context);
  DirNode* node = NewDirNode(component, length, chain->node);
  if (!node) return;
  // The node joins the model as well as the tree, so a later listing finds the name among the
  // children and does not add it twice.
  node->next = chain->node->firstChild;
  chain->node->firstChild = node;
  chain->item = InsertDirItem(chain->tree, node, chain->item, TVI_FIRST);
  chain->node = node;
}

void RevealInitialPath(HWND tree, DirNode* drive, HTREEITEM driveItem, const char* initial) {
  Chain chain = {tree, drive, driveItem};
  ForEachChainComponent(initial, AddChainComponent, &chain);
  // Asking for the deepest item as the first visible one makes the tree open its collapsed
  // parents.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(chain.item));
}

RECT ChildRect(HWND dialog, int id) {
  RECT rect = {};
  HWND child = GetDlgItem(dialog, id);
  GetWindowRect(child, &rect);
  // A RECT is laid out as two points, so one call turns both corners from screen into dialog
  // coordinates, which MoveWindow expects for a child.
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

ControlRect ToControlRect(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void Move(HWND dialog, int id, const ControlRect& rect) {
  MoveWindow(GetDlgItem(dialog, id), rect.left, rect.top, rect.width, rect.height, TRUE);
}

void LayOut(HWND dialog, int width, int height) {
  // Sizing messages can come before the controls exist.
  if (!GetDlgItem(dialog, IDOK) || !GetDlgItem(dialog, IDCANCEL) || !GetDlgItem(dialog, kDirTreeId) ||
      !GetDlgItem(dialog, kDirPathEditId))
    return;
  // The four rectangles are read before any control moves, because the new layout is computed from
  // the current one.
  DirBrowseLayout current;
  current.ok = ToControlRect(ChildRect(dialog, IDOK));
  current.cancel = ToControlRect(ChildRect(dialog, IDCANCEL));
  current.tree = ToControlRect(ChildRect(dialog, kDirTreeId));
  current.edit = ToControlRect(ChildRect(dialog, kDirPathEditId));
  DirBrowseLayout next = LayOutDirBrowse(width, height, current);
  Move(dialog, IDOK, next.ok);
  Move(dialog, IDCANCEL, next.cancel);
  Move(dialog, kDirTreeId, next.tree);
  Move(dialog, kDirPathEditId, next.edit);
}

BOOL OnOk(HWND dialog) {
  char typed[platform::kPathSize] = {};
  // The count includes the terminator, so at most 258 characters arrive, the same limit as in the
  // copy below.
  GetDlgItemTextA(dialog, kDirPathEditId, typed, 259);
  // FALSE without EndDialog keeps the dialog open and the caller's buffer untouched, so the user
  // can correct the path.
  if (!IsExistingFolder(typed)) return FALSE;
  std::memset(DirBrowseTarget, 0, platform::kPathSize);
  std::memcpy(DirBrowseTarget, typed, strnlen(typed, 258));
  EndDialog(dialog, IDOK);
  return TRUE;
}

}  // namespace

// Looks the path up as a directory entry and tests its attributes: a missing path and a plain file
// both give false.
bool IsExistingFolder(const char* path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Adds one item per drive and opens the initial path below the matching one. Sub-folders are not
// listed here. If the root cannot be allocated, the loop does not run and the tree stays empty.
void FillDriveTree(HWND tree, const char* path) {
  DWORD drives = GetLogicalDrives();
  DirTreeFilling = true;
  DirTreeRoot = NewDirNode("", 0, nullptr);

  char initial[platform::kPathSize] = {};
  std::strncpy(initial, path, platform::kPathSize - 1);
  if (initial[1] == ':') {
    // Drive names are built in upper case, so "c:\Games" has to become "C:\Games" to match its
    // drive below.
    if (initial[0] >= 'a' && initial[0] <= 'z') initial[0] = static_cast<char>(initial[0] - 'a' + 'A');
  } else {
    // A path without a drive letter, the empty one included, falls back to drive C with no folders
    // below it.
    std::strcpy(initial, "C:");
  }

  HTREEITEM previous = TVI_FIRST;
  for (int bit = 0; bit < 26 && DirTreeRoot; ++bit) {
    // Bit 0 stands for A, so bit 2 gives "C:".
    if (!(drives & (1u << bit))) continue;
    const char name[3] = {static_cast<char>('A' + bit), ':', '\0'};
    // The parent is null rather than DirTreeRoot, so that GetDirNodePath starts the path with "C:"
    // and no backslash before it.
    DirNode* drive = NewDirNode(name, 2, nullptr);
    if (!drive) continue;
    drive->next = DirTreeRoot->firstChild;
    DirTreeRoot->firstChild = drive;
    HTREEITEM item = InsertDirItem(tree, drive, TVI_ROOT, previous);
    previous = item;
    if (name[0] == initial[0]) RevealInitialPath(tree, drive, item, initial);
  }
  DirTreeFilling = false;
}

// Lists the folder on its first expansion and adds the missing items. Later calls return at once,
// because ListSubfolders marks the node even when the listing fails.
void ExpandDirItem(HWND tree, HTREEITEM item) {
  DirNode* node = NodeOf(tree, item);
  if (!node || node->state == 1) return;
  // Before its first listing a folder shows at most one child: the next
  // component of the initial path. Found once here, so that expanding stays
  // linear in the number of sub-folders.
  HTREEITEM chainItem = FirstChildItem(tree, item);
  // Must be looked up before new items go in, while the first child can still only be the chain
  // item.
  const DirNode* chainNode = chainItem ? NodeOf(tree, chainItem) : nullptr;
  ListSubfolders(node);
  if (!node->firstChild) {
    TVITEMA update = {};
    update.mask = TVIF_CHILDREN;
    update.hItem = item;
    update.cChildren = 0;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&update));
    return;
  }
  // New folders go in list order around the chain item already shown, so
  // that no folder appears twice and the order stays sorted.
  HTREEITEM previous = TVI_FIRST;
  // With Games already shown and Alpha and Zeta new, Alpha is inserted first, Games is passed over
  // and Zeta goes in after it.
  for (DirNode* child = node->firstChild; child; child = child->next)
    previous = child == chainNode ? chainItem : InsertDirItem(tree, child, item, previous);
}

void OnDirTreeNotify(HWND dialog, const NMHDR* header) {
  HWND tree = header->hwndFrom;
  // The item handle and action sit at the same place in the ANSI and the
  // wide form of the notification.
  const NMTREEVIEWA* change = reinterpret_cast<const NMTREEVIEWA*>(header);
  switch (header->code) {
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW:
      // Collapsing sends the same notification, so the action is tested; the item is selected in
      // both cases.
      if (!DirTreeFilling && (change->action & TVE_EXPAND)) ExpandDirItem(tree, change->itemNew.hItem);
      SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(change->itemNew.hItem));
      break;
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: {
      DirNode* node = NodeOf(tree, change->itemNew.hItem);
      char path[platform::kPathSize];
      // A path that does not fit leaves the edit box as it was.
      if (node && GetDirNodePath(node, path)) SetDlgItemTextA(dialog, kDirPathEditId, path);
      break;
    }
    default:
      break;
  }
}

INT_PTR CALLBACK DirBrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      DirBrowseTarget = reinterpret_cast<char*>(lParam);
      SetDlgItemTextA(dialog, kDirPathEditId, DirBrowseTarget);
      FillDriveTree(GetDlgItem(dialog, kDirTreeId), DirBrowseTarget);
      // Revealing the path selects items on the way; the box keeps the path
      // the caller gave.
      SetDlgItemTextA(dialog, kDirPathEditId, DirBrowseTarget);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) return OnOk(dialog);
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kDirTreeId) OnDirTreeNotify(dialog, header);
      // Zero lets the tree carry on with the expansion it announced.
      return 0;
    }
    case WM_SIZE:
      LayOut(dialog, LOWORD(lParam), HIWORD(lParam));
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_DESTROY:
      // Clearing the pointer afterwards leaves no stale root for the next dialog.
      FreeDirNodes(DirTreeRoot);
      DirTreeRoot = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}
