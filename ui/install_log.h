// The /LOG file of the window program: every status text it shows, in the
// order shown, and what the install did.
#pragma once

// Creates (or empties) the log; false when it cannot be written.
bool OpenInstallLog(const char* path);
// Appends a text and a blank line, unless it repeats the last one (a status
// evaluation at every keystroke shows the same text again and again).
void LogText(const char* text);
// Appends "label: text".
void LogLine(const char* label, const char* text);
void CloseInstallLog();
