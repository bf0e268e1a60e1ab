// The /LOG file of the window program: its first line the program, its
// version, the date and the time; then every status text it shows, in the
// order shown, and what the run did or why it could not. UTF-8, so that the
// names in it read the same on any machine, whatever its code page.
#pragma once

// The program and version that head every log.
extern const char kLogProgram[];

// Creates (or empties) the log and writes its first line. Missing folders on
// the way to it are made, the whole chain. False when it cannot be written.
bool OpenInstallLog(const char* path);
// Appends a text and a blank line, unless it repeats the last one (a status
// evaluation at every keystroke shows the same text again and again).
void LogText(const char* text);
// Appends "label: text".
void LogLine(const char* label, const char* text);
void CloseInstallLog();
