// The library's string-table resource: the texts of FILTERINFORMATION and of
// the message boxes.
#pragma once

#include "../platform/platform.h"

namespace scodl {

constexpr uint16_t IDS_FILTER_NAME = 100;
constexpr uint16_t IDS_VERSION = 101;
constexpr uint16_t IDS_MAKER = 102;
constexpr uint16_t IDS_COPYRIGHT = 103;
constexpr uint16_t IDS_RECORD_TOO_LARGE = 104;
constexpr uint16_t IDS_ERROR_CAPTION = 200;
constexpr uint16_t IDS_FILE_ERROR_FORMAT = 201;
constexpr uint16_t IDS_WRITING = 204;
constexpr uint16_t IDS_CONDITION_FORMAT = 206;
constexpr uint16_t IDS_OUT_OF_MEMORY = 207;

StringTable FilterStrings();

} // namespace scodl
