// The readable listing of a SCODL file: one line (or one JSON object) per
// record, and the well-formedness check.
#pragma once

#include <iosfwd>
#include <string>

#include "reader.h"

namespace scodl::inspect {

struct DumpOptions {
    bool json = false;
    bool verbose = false; // every point of every polygon
    bool check = false;   // no listing: only the first fault
};

// Lists the records of bytes on out, up to the first fault; returns that
// fault (Fault::None for a well-formed file).
Problem DumpRecords(Bytes bytes, const DumpOptions& options, std::ostream& out);

// The dump command on the file at path: the listing (or the check) on out,
// faults and unreadable files on err. Returns the exit status: 0, 1 for a
// malformed file, 2 for a file that cannot be read.
int RunDump(const std::string& path, const DumpOptions& options, std::ostream& out,
            std::ostream& err);

} // namespace scodl::inspect
