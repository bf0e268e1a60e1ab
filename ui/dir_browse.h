// The "Choose Directory" dialog: a tree of drives and folders, filled
// lazily, and an edit box with the chosen path.
#pragma once

#include <windows.h>
// windows.h first: commctrl.h relies on its types.
#include <commctrl.h>

#include "platform/resource_ids.h"

// The dialog procedure; the creation parameter is the caller's 260-byte
// folder buffer, which receives the chosen folder on OK.
INT_PTR CALLBACK DirBrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void FillDriveTree(HWND tree, const char* path);
void OnDirTreeNotify(HWND dialog, const NMHDR* header);
void ExpandDirItem(HWND tree, HTREEITEM item);
bool IsExistingFolder(const char* path);
