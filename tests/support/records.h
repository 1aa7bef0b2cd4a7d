// SCODL bytes for the tests: byte strings, a fresh load's frame, the colour table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace scodl::test {

// A string of the given byte values.
std::string Bytes(std::initializer_list<int> values);
// A 16-bit value, big-endian, as the file holds every one.
std::string Word(int v);

// The initial colour table record (770 bytes).
std::string InitialColourTableRecord();
// Sets entry `entry` of a colour table record to (r, g, b).
void SetColourEntry(std::string& tableRecord, int entry, uint8_t r, uint8_t g, uint8_t b);
// The initial colour table record with entry 254, where a fresh load puts
// its first new colour, set to the grey (level, level, level).
std::string ColourTableRecordWithGrey(uint8_t level);

// The records a fresh load writes after the colour table, before anything
// is drawn: line attributes (flat ends, width 0) and the colour pair (0, 0).
std::string OpeningRecords();
// The colour table record and the opening records: what a fresh load
// writes before the first record of the drawing.
std::string FileStart();
constexpr size_t kFileStartSize = 777;

// A whole file of a fresh load: its start, the drawing's records, the end
// record.
std::string FileWithRecords(const std::string& records);
// The file of a drawing with nothing in it: 779 bytes.
std::string HeaderOnlyFile();
// The small drawing of a red triangle, as the filter writes it: 802 bytes.
std::string SmallDrawing();

// The colour pair record of a red fill with the outline off.
inline const std::string kRedFillPair = Bytes({242, 40, 40});

} // namespace scodl::test
