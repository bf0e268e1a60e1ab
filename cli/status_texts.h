// The status texts the Linux front end prints, the same words the window
// shows (the pieces the window leaves to us are neutral text of our own).
#pragma once

extern const char kNotFoundText[];
extern const char kOlderVersionText[];
extern const char kCurrentVersionText[];
extern const char kCompletionText[];
extern const char kGenericFailureText[];
extern const char kChecksumText[];
extern const char kWriteErrorText[];
extern const char kNoWarrantyText[];

// The failure text that fits the outcome flags of Installer.
const char* FailureText();
