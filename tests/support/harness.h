// Conversions of metafiles held in memory, with a sink and a host that record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filter/filter_load.h"
#include "scodl/library.hpp"

namespace scodl::test {

struct Box {
    std::string caption;
    std::string text;
    uint16_t style = 0;
    WindowHandle owner = 0;
};

// Records every box, beep and owner query, in order.
class RecordingSink : public MessageSink {
  public:
    void MessageBeep(uint16_t type) override { beeps.push_back(type); }
    WindowHandle GetActiveWindow() override { return activeWindow; }
    void MessageBox(WindowHandle owner, const char* text, const char* caption,
                    uint16_t style) override {
        boxes.push_back(Box{caption, text, style, owner});
    }

    WindowHandle activeWindow = 0x1234;
    std::vector<uint16_t> beeps;
    std::vector<Box> boxes;
};

// Records the requests of the filter; answers progress reports from a list
// (1 = go on, 0 = stop), then with 1.
struct RecordingHost {
    std::vector<uint16_t> requests;
    std::vector<uint16_t> progress;
    std::vector<uint16_t> answers;
    uint16_t wordAnswer = 1;

    static uint16_t Proc(void* ctx, uint16_t request, void* data);
};

struct Conversion {
    uint16_t result = 0;
    std::string output;     // the SCODL bytes
    std::vector<Box> boxes; // the message boxes shown
    std::vector<uint16_t> progress;
    bool inputOpen = false; // the input descriptor was left open
    bool outputOpen = false;
};

// Converts `metafile` with the given load (its sink and host are replaced
// for the call).
Conversion Convert(Library& lib, const std::string& metafile);
// The same with a host of the test's own making (no progress is recorded).
Conversion ConvertWithHost(Library& lib, const std::string& metafile, HostProc proc, void* ctx);
// Adds a test failure when the SCODL bytes are not a well-formed file.
void ExpectWellFormed(const std::string& scodl);

// Converts in a fresh load.
Conversion ConvertFresh(const std::string& metafile);

// The records of the drawing in a finished file of a fresh load: those
// between the opening records and the end record. Adds a test failure when
// the output is no such file.
std::string DrawnRecords(const Conversion& c);

} // namespace scodl::test
