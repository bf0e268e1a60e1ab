// th2patch13 --restore and --verify.
#pragma once

#include "cli/options.h"
#include "payload/payload.h"

// Undoes the patch in the game folder; the exit code.
int RestoreCommand(const CliOptions& options);

// Checks the installed game against `payload`; the exit code (0 when all is
// as the payload has it).
int VerifyCommand(const CliOptions& options, const Payload& payload);
