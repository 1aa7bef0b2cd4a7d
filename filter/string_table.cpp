// The string table compiled into the library, made from string_texts.inc.
#include "string_table.h"

namespace scodl {

namespace {

constexpr StringResource kStrings[] = {
#define SCODL_STRING(name, id, text) {name, text},
#include "string_texts.inc"
#undef SCODL_STRING
};

} // namespace

StringTable FilterStrings() {
    return StringTable{kStrings, static_cast<uint16_t>(sizeof kStrings / sizeof kStrings[0])};
}

} // namespace scodl
