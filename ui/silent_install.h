// The /S install: the window's decisions without the window or its boxes.
#pragma once

#include <cstdint>

// Judges Installer.InstallDir as the status display does, installs when it
// holds a game (the "No Warranty" terms count as accepted, as a silent
// install skips its licence page), writes what it shows to the log and
// returns the exit code (engine/exit_codes.h).
int RunSilentInstall(uint32_t (*probeDirectX)());
