// What each system's layer supplies to the shared part of the platform layer.
#pragma once

#include <cstdint>

namespace platform {

uint32_t SystemTickCount();
void SystemSleep(uint32_t ms);
void SystemDebugOutput(const char* text);
void SystemPumpEvents(void* mainWindow);
bool SystemFindResource(int id, const unsigned char** data, uint32_t* size);

}  // namespace platform
