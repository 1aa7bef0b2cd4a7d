// The filter's message boxes. The operation that meets a failure shows one
// of these and returns 0; its callers show nothing more.
#pragma once

#include "../platform/platform.h"

namespace scodl {

constexpr uint16_t FileErrorWriting = 3;
constexpr uint16_t ConditionAlloc = 1000; // allocating or enlarging a block failed
constexpr uint16_t ConditionLock = 1001;  // locking a block failed

constexpr uint16_t MessageBoxStyle = MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL; // 0x1030

void ShowFilterError(Platform& p, uint16_t id);
void ShowFileError(Platform& p, uint16_t kind, const char* name);
void ShowOutOfMemory(Platform& p, uint16_t condition, const char* name, uint16_t place);

} // namespace scodl
