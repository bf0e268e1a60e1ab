// What each system's layer supplies to the shared part of the platform layer.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

uint32_t SystemTickCount();
void SystemSleep(uint32_t ms);
void SystemDebugOutput(const char* text);
void SystemPumpEvents(void* mainWindow);
bool SystemFindResource(int id, const unsigned char** data, uint32_t* size);
bool SystemFreeDiskBytes(const char* path, uint64_t* bytes);

// The test hook's verdict on one operation; when it fails, errno is the
// hook's or EIO.
bool InjectedFault(FileOp op, const char* path);

}  // namespace platform
