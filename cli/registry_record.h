// What became of the registry record after an install, said plainly.
#pragma once

#include <string>

// "Recorded in the Wine registry of PREFIX as C:\..." on standard output
// when the value reads back so; otherwise a note on standard error saying
// why it was not (no system.reg, a running wineserver) and how to record it.
void PrintRegistryRecord(const std::string& folder);
