#include "text.h"

#include "writer.h"

namespace scodl {

uint16_t WriteText(ScodlWriter&, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                   int16_t, const char*) {
    return 1;
}

uint16_t WriteBaselineText(ScodlWriter&, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                           int16_t, int16_t, const char*) {
    return 1;
}

uint16_t WriteChar(ScodlWriter&, int16_t, int16_t, int16_t, int16_t, int16_t) {
    return 1;
}

uint16_t SetFont(ScodlWriter&, const char*, int16_t, int16_t, int16_t) {
    return 1;
}

double TextAngle(double y, double x) {
    return y == 0.0 && x == 0.0 ? 0.0 : 0.0;
}

} // namespace scodl
