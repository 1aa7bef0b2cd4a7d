// The readable listing of a SCODL file: one line (or one JSON object) per
// record, and the well-formedness check.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "file_bytes.h"
#include "reader.h"

namespace scodl::inspect {

struct DumpOptions {
    bool json = false;    // JSON Lines: one object per line and record
    bool verbose = false; // every point of every polygon
    bool check = false;   // no listing: only the first fault
};

// Lists the records of bytes on out, up to the first fault, or up to the
// first record that out does not take (out is then failed); returns that
// fault (Fault::None for a well-formed file). `source`, when the bytes are
// a mapped file's, gets back the pages the listing has passed.
Problem DumpRecords(Bytes bytes, const DumpOptions& options, std::ostream& out,
                    const FileBytes* source = nullptr);

// What a summary tells of a file, in figures.
struct FileSummary {
    uint64_t bytes = 0;
    uint64_t records = 0; // before the first fault
    int coloursUsed = 0;
    bool framed = false; // some polygon point or text position gives a frame
    int16_t left = 0, bottom = 0, right = 0, top = 0;
    uint64_t polygons = 0, texts = 0, images = 0;
    Problem problem; // Fault::None for a well-formed file
};

FileSummary Summarize(Bytes bytes);

// One line for a file, in the manner of `identify`: "NAME: SCODL, 802
// bytes, 5 records, 2 colours used, frame -100,-100 to 3276,3276, 1
// polygon, 0 texts, 0 images, well formed" (or "malformed at offset N:
// reason"). Colours used are the entries the drawing's records name; the
// frame is the box of every polygon point and text position.
std::string SummaryLine(const std::string& name, Bytes bytes);

} // namespace scodl::inspect
