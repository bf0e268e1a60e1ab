// The words the installer shows: the status texts of the main window and the
// two message boxes. (The text shown while the install runs is the engine's,
// kInstallingText in engine/install.h.) Both front ends use them.
#pragma once

// The window title, which also heads the program's own boxes.
extern const char kMainWindowTitle[];

extern const char kDirectXText[];
extern const char kNotFoundText[];
extern const char kOlderVersionText[];
extern const char kCurrentVersionText[];
extern const char kCompletionText[];
extern const char kGenericFailureText[];
extern const char kChecksumText[];
extern const char kWriteErrorText[];
// Shown instead of a failure text when another program held the game folder.
extern const char kFolderBusyStatusText[];

extern const char kNoWarrantyTitle[];
extern const char kNoWarrantyText[];
extern const char kCautionTitle[];
extern const char kCautionText[];

// The failure text that fits an install's outcome flags: checksum, then
// write error, then the generic one.
const char* FailureText(bool checksumFailed, bool writeFailed);
