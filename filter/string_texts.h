/* The texts of the library's string table, one line per id: the one list from
 * which both the table compiled into the library and the Windows string-table
 * resource (scodlfilter.rc) are made. Each line is
 * SCODL_STRING(name, id, text); the includer defines SCODL_STRING. */
SCODL_STRING(IDS_FILTER_NAME, 100, "Tavix SCODL Export Filter")
SCODL_STRING(IDS_VERSION, 101, "Version 3.00 Rev B")
SCODL_STRING(IDS_MAKER, 102, "Tavix Corporation")
SCODL_STRING(IDS_COPYRIGHT, 103, "Copyright (c) 1992-1994 Tavix Corporation. All rights reserved.")
SCODL_STRING(IDS_RECORD_TOO_LARGE, 104, "Record is larger than SCODL maximum record size.")
SCODL_STRING(IDS_ERROR_CAPTION, 200, "SCODL Export Filter Error")
SCODL_STRING(IDS_FILE_ERROR_FORMAT, 201, "Error %s %s file.")
SCODL_STRING(IDS_WRITING, 204, "writing")
SCODL_STRING(IDS_CONDITION_FORMAT, 206, "Condition #%4.4d-%s-%4.4d")
SCODL_STRING(IDS_OUT_OF_MEMORY, 207, "Out of memory.  Please close other applications.")
