// One load's share of the platform layer: its memory blocks, the message
// sink that stands for the screen, the string table that stands for the
// module's resources, and the faults that tests inject.
#pragma once

#include "arith.h"
#include "memory.h"
#include "status.h"
#include "streams.h"
#include "ui.h"

namespace scodl {

struct Platform {
    MemoryBlocks memory;
    MessageSink* sink = nullptr; // null: the default sink
    StringTable strings{nullptr, 0};
    IoFaults faults;

    MessageSink& Sink() { return sink != nullptr ? *sink : DefaultMessageSink(); }
};

} // namespace scodl
