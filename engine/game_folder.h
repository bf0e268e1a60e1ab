// The game's folder: the names in it the installer knows, how a name is
// joined to it, and how a folder is judged. Every function takes the folder;
// nothing here keeps one.
#pragma once

#include <cstddef>
#include <string>

#include "journal/journal_setup.h"
#include "platform/platform.h"

// Game-installation constants.
extern const char* const kGameRegistryKey;
extern const char* const kFolderValue;
extern const char* const kUninstallKey;
extern const char* const kUninstallValue;
extern const char* const kDefaultFolder;
extern const char* const kDefaultFolderX86;
extern const char* const kGameExecutable;
extern const char* const kGameDataPack;
extern const char* const kVersionMarkers[3];  // addon, saved, logs
extern const char kPackName[];                // "patch13.pak"
extern const char kBackupFolder[];            // "patch13.undo"
extern const char kLockFile[];                // "patch13.lock", there while a program works in the folder

// Appends `separator` unless the text already ends in it; a text that fills
// its 260-byte buffer (259 characters) receives nothing.
void AppendSeparator(char* text, char separator);

// A path inside the game folder: at most kGameFolderLimit characters of
// the folder, a backslash, then as much of `relative` as keeps the whole
// within kGamePathLimit characters.
constexpr std::size_t kGameFolderLimit = 268;
constexpr std::size_t kGamePathLimit = 272;
struct GamePath {
  char text[276];
};
static_assert(sizeof(GamePath::text) > kGamePathLimit, "a game path and its terminator fit the buffer");
static_assert(kGameFolderLimit + 1 < kGamePathLimit, "the separator always fits after the folder");
GamePath JoinGamePath(const char* folder, const char* relative);

// "thold.exe" and "data.pak" are each there, or named by the journal of an
// install that did not finish (which may have moved one aside for a moment).
bool IsGameFolder(const char* folder);
bool HasCurrentVersionMarker(const char* folder);

// `folder` made absolute (as the install records it); false, with the
// reason in words, when it cannot be.
bool AbsoluteGameFolder(const char* folder, std::string* absolute, std::string* failure);

// What the journal is told of a game folder: its backup folder, the kept and
// temporary names, the registry value the install sets, the uninstall entry
// and the program's copy the window program adds, the path limit.
JournalSetup GameJournalSetup(const std::string& folder);
