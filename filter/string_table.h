// The library's string-table resource: the texts of FILTERINFORMATION and of
// the message boxes, by id (the list is string_texts.inc).
#pragma once

#include "../platform/platform.h"

namespace scodl {

#define SCODL_STRING(name, id, text) constexpr uint16_t name = id;
#include "string_texts.inc"
#undef SCODL_STRING

StringTable FilterStrings();

} // namespace scodl
