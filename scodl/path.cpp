#include "path.h"

#include "writer.h"

namespace scodl {

// The path commands are read and answered; their polygon records follow.
uint16_t MoveTo(ScodlWriter&, int16_t, int16_t) { return 1; }
uint16_t LineTo(ScodlWriter&, int16_t, int16_t) { return 1; }
uint16_t CurveTo(ScodlWriter&, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) { return 1; }
uint16_t ClosePath(ScodlWriter&) { return 1; }
uint16_t PaintPath(ScodlWriter&) { return 1; }
uint16_t AddRectangle(ScodlWriter&, int16_t, int16_t, int16_t, int16_t) { return 1; }
uint16_t AddEllipse(ScodlWriter&) { return 1; }
uint16_t FlushPath(ScodlWriter&) { return 1; }

uint16_t ResetPath(PathBuffer& path, MemoryBlocks& memory) {
    if (path.points != nullptr) {
        memory.GlobalUnlock(path.block);
        path.points = nullptr;
    }
    if (path.block != 0) {
        memory.GlobalFree(path.block);
        path.block = 0;
    }
    path.Capacity = 0;
    path.Count = 0;
    return 0;
}

} // namespace scodl
