// The unit vector of record 232: the cosine and sine of a text's angle,
// each times 32,766 and truncated, from whole degrees or from a baseline.
// The angle, its cosine and sine are the doubles nearest the true values,
// as a correctly rounded library gives them, computed in integers so that
// every host and processor writes the same record.
#pragma once

#include <cstdint>

namespace scodl {

struct UnitVector {
    int16_t cosine = 0;
    int16_t sine = 0;
};

// The angle d * 0.01745329277777778 (the double nearest 3.1415927 / 180),
// the product rounded to a double as a double multiply rounds it.
UnitVector DegreeOrientation(int16_t degrees);

// atan2(y, x) as the double nearest it; 0 when both are 0. |y| and |x| are
// at most 65,535.
double BaselineAngle(int32_t y, int32_t x);
UnitVector BaselineOrientation(int32_t y, int32_t x);

// The orientations of whole degrees, computed once per load as they are met.
class DegreeOrientations {
  public:
    UnitVector Get(int16_t degrees) {
        if (degrees < -kMostDegrees || degrees > kMostDegrees) return DegreeOrientation(degrees);
        uint32_t& slot = known_[degrees + kMostDegrees];
        // No orientation is (0, 0), so 0 marks an angle not met yet.
        if (slot == 0) {
            const UnitVector u = DegreeOrientation(degrees);
            slot = static_cast<uint32_t>(static_cast<uint16_t>(u.cosine)) << 16 |
                   static_cast<uint16_t>(u.sine);
        }
        return UnitVector{static_cast<int16_t>(slot >> 16), static_cast<int16_t>(slot & 0xFFFF)};
    }

  private:
    // A tenth of a degree in 16 bits gives at most 3,276 whole ones.
    static constexpr int kMostDegrees = 3276;
    uint32_t known_[2 * kMostDegrees + 1] = {};
};

} // namespace scodl
