#include "string_table.h"

namespace scodl {

namespace {

constexpr StringResource kStrings[] = {
    {IDS_FILTER_NAME, "Tavix SCODL Export Filter"},
    {IDS_VERSION, "Version 3.00 Rev B"},
    {IDS_MAKER, "Tavix Corporation"},
    {IDS_COPYRIGHT, "Copyright (c) 1992-1994 Tavix Corporation. All rights reserved."},
    {IDS_RECORD_TOO_LARGE, "Record is larger than SCODL maximum record size."},
    {IDS_ERROR_CAPTION, "SCODL Export Filter Error"},
    {IDS_FILE_ERROR_FORMAT, "Error %s %s file."},
    {IDS_WRITING, "writing"},
    {IDS_CONDITION_FORMAT, "Condition #%4.4d-%s-%4.4d"},
    {IDS_OUT_OF_MEMORY, "Out of memory.  Please close other applications."},
};

} // namespace

StringTable FilterStrings() {
    return StringTable{kStrings, static_cast<uint16_t>(sizeof kStrings / sizeof kStrings[0])};
}

} // namespace scodl
