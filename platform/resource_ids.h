// The numbers that tie the program's resources and its window's controls to
// the code: installer.rc, the code and the window driver test all read them
// here. The resource compiler reads this file too (it defines RC_INVOKED), so
// the numbers are macros and the C++ names come after them.
#ifndef TH2_PLATFORM_RESOURCE_IDS_H
#define TH2_PLATFORM_RESOURCE_IDS_H

// Resources (RCDATA and the icon).
#define TH2_README_RESOURCE 129
#define TH2_PAYLOAD_RESOURCE 130
#define TH2_ICON_RESOURCE 188

// Controls of the main window.
#define TH2_DIRECTORY_EDIT_ID 101
#define TH2_CHANGE_DIRECTORY_ID 102
#define TH2_INSTALL_ID 103
#define TH2_README_ID 104
#define TH2_STATUS_LABEL_ID 105
#define TH2_CLOSE_ID 106

// Controls of the "Choose Directory" dialog.
#define TH2_DIR_TREE_ID 1001
#define TH2_DIR_PATH_EDIT_ID 1002

#ifndef RC_INVOKED
constexpr int kReadmeResource = TH2_README_RESOURCE;
constexpr int kPayloadResource = TH2_PAYLOAD_RESOURCE;
constexpr int kIconResource = TH2_ICON_RESOURCE;

constexpr int kDirectoryEditId = TH2_DIRECTORY_EDIT_ID;
constexpr int kChangeDirectoryId = TH2_CHANGE_DIRECTORY_ID;
constexpr int kInstallId = TH2_INSTALL_ID;
constexpr int kReadmeId = TH2_README_ID;
constexpr int kStatusLabelId = TH2_STATUS_LABEL_ID;
constexpr int kCloseId = TH2_CLOSE_ID;

constexpr int kDirTreeId = TH2_DIR_TREE_ID;
constexpr int kDirPathEditId = TH2_DIR_PATH_EDIT_ID;
#endif

#endif  // TH2_PLATFORM_RESOURCE_IDS_H
