// SCODL bytes for the tests, built from the initial colour table.
#include "records.h"

#include "scodl/scodllut/colour_table.h"

namespace scodl::test {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(static_cast<uint8_t>(v)));
    return s;
}

// The masks make negative values come out in two's complement: Word(-2) gives 255, 254.
std::string Word(int v) {
    return Bytes({(v >> 8) & 0xFF, v & 0xFF});
}

std::string InitialColourTableRecord() {
    ColourTable t = InitialColourTable();
    std::string s = Bytes({248, 0});
    // Copies the three planes in one run, 768 bytes after the 2 above.
    s.append(reinterpret_cast<const char*>(t.planes), ColourPlaneBytes);
    return s;
}

// Edits the record in place, so it must already hold all 770 bytes, and `entry` must be 0 to 255.
// Entry 254 lies at offsets 256, 512 and 768.
void SetColourEntry(std::string& tableRecord, int entry, uint8_t r, uint8_t g, uint8_t b) {
    // The planes follow the opcode and its payload byte: red, green, blue.
    tableRecord[2 + entry] = static_cast<char>(r);
    tableRecord[2 + 256 + entry] = static_cast<char>(g);
    tableRecord[2 + 512 + entry] = static_cast<char>(b);
}

std::string ColourTableRecordWithGrey(uint8_t level) {
    std::string t = InitialColourTableRecord();
    SetColourEntry(t, 254, level, level, level);
    return t;
}

std::string OpeningRecords() {
    // Four bytes of line attributes, then three of colour pair; DrawnRecords looks for these 7 at
    // offset 770.
    return Bytes({216, 0, 0, 0, 242, 0, 0});
}

std::string FileStart() {
    return InitialColourTableRecord() + OpeningRecords();
}

std::string FileWithRecords(const std::string& records) {
    return FileStart() + records + Bytes({128, 0});
}

std::string HeaderOnlyFile() {
    return FileWithRecords("");
}

std::string SmallDrawing() {
    // These 23 bytes open with the red fill pair; 777 + 23 + 2 gives the 802.
    return FileWithRecords(
        Bytes({242,  40,   40,   4,    40,   0,    40,   0x00, 0x00, 0x00, 0x00, 0x0C,
               0xCC, 0x00, 0x00, 0x0C, 0xCC, 0x0C, 0xCC, 0x00, 0x00, 0x00, 0x01}));
}

} // namespace scodl::test
