// What each system's layer supplies to the shared part of the platform layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {

uint32_t SystemTickCount();
void SystemSleep(uint32_t ms);
void SystemDebugOutput(const char* text);
void SystemPumpEvents(void* mainWindow);
bool SystemFindResource(int id, const unsigned char** data, uint32_t* size);
bool SystemFreeDiskBytes(const char* path, uint64_t* bytes);

// Tells the disk watch, when one is set (SetDiskWatch).
bool DiskWatched();
void TellDiskWatch(DiskChange change, const char* path, const char* to = nullptr, int fd = -1);

#ifndef _WIN32
// SyncFolder for a path mapped already (the system's own).
bool SyncMappedFolder(const std::string& mapped);
// Syncs the open folder `fd` (-1: it could not be opened) and closes it.
bool SyncOpenFolder(int fd, const std::string& mapped);
#endif

// The test hook's verdict on one operation; when it fails, errno is the
// hook's or EIO.
bool InjectedFault(FileOp op, const char* path);

}  // namespace platform
