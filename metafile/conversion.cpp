// The conversion loop on the writer's own operations, and the progress report's percentage.
#include "conversion.h"

#include "conversion_loop.h"

namespace scodl {

uint16_t PercentRead(int64_t position, int64_t length) {
    if (length <= 0 || position < 0) return 0;
    return static_cast<uint16_t>(position * 100 / length);
}

uint16_t PercentSpanAt(PercentSpan& span, int64_t position, int64_t length) {
    const uint16_t percent = PercentRead(position, length);
    if (length > 0 && position >= 0) {
        // The positions p with p * 100 / length == q.
        const int64_t q = position * 100 / length;
        span.from = (q * length + 99) / 100;
        span.to = ((q + 1) * length + 99) / 100;
        span.percent = percent;
    }
    return percent;
}

Status ReadHeader(MetafileReader& r, ScodlWriter& w) {
    return ReadHeaderWith<WriterOps>(r, w);
}

Status RunConversion(MetafileReader& r, ScodlWriter& w, const ProgressLink& progress, int fd) {
    return RunConversionWith<WriterOps>(r, w, progress, fd);
}

void AbandonInput(MetafileReader& r, MemoryBlocks& memory) {
    loop::ReleasePattern(r, memory);
    r.in.Release();
}

} // namespace scodl
