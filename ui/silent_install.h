// The window program without its window: the /S install, /VERIFY and
// /RESTORE. Each writes what it shows to the log and returns the exit code
// (platform/exit_codes.h), the numbers of th2patch13.
#pragma once

#include <cstdint>

#include "payload/payload.h"
#include "probes/directx_probe_ahead.h"

// Judges Installer.InstallDir as the status display does, installs when it
// holds a game (the "No Warranty" terms count as accepted, as a silent
// install skips its licence page), writes what it shows to the log and
// returns the exit code (platform/exit_codes.h). `directX` may still be
// probing: its answer is waited for before the first change to the folder,
// and below DirectX 8 the run logs the DirectX text alone and changes
// nothing, whatever else it would have found.
int RunSilentInstall(DirectXProbeAhead& directX, const Payload& payload);

// Checks the game in Installer.InstallDir against the payload (/VERIFY):
// 0 when all is as the payload has it, 1 when something is missing or
// differs or the check cannot be made, 3 without a game.
int RunSilentVerify(const Payload& payload);

// Undoes the patch in Installer.InstallDir (/RESTORE): 0 when the folder is
// as it was before the patch, 1 when that could not be done (the log says
// what is left where), 3 without a game.
int RunSilentRestore();

// Whether Installer.InstallDir holds the game; if not, logs the not-found
// text and where it looked.
bool SilentGameFolderFound();
