// Cosine, sine and arctangent in 128-bit fixed point, rounded to doubles
// by their bits: the unit vectors of text orientation records.
#include "orientation.h"

#include "../platform/double_bits.h"
#include "../platform/wide_int.h"

namespace scodl {

namespace {

// Angles and their cosines and sines as magnitudes in units of 2^-120 with
// a sign: 7 bits above the point hold every angle a text can give (less
// than 58 radians). Each step below loses at most a unit or two of the
// last place, so a result is good to about 2^-112: 2^-44 of a double's
// last place at 2^-15, below which every component truncates to 0.
constexpr int kPoint = 120;

struct Fixed {
    Wide magnitude;
    bool negative = false;
};

constexpr Wide kOne = Wide{1} << kPoint;
// pi / 2, and the arctangents of 1/8 to 8/8, rounded to 2^-120.
constexpr Wide kHalfPi{0x01921fb54442d184u, 0x69898cc51701b83au};
constexpr Wide kAtanEighths[9] = {
    Wide{},
    Wide{0x001fd5ba9aac2f6du, 0xc65912f313e7d112u},
    Wide{0x003eb6ebf25901bau, 0xc55b71e7bd7de886u},
    Wide{0x005bd86507937bc2u, 0x39c55190916e7f22u},
    Wide{0x0076b19c1586ed3du, 0xa2b7f222f65e1d47u},
    Wide{0x008f005d5ef7f59fu, 0x9b5c835e1665c437u},
    Wide{0x00a4bc7d1934f709u, 0x2419a87f2a457dadu},
    Wide{0x00b8053e2bc2319eu, 0x73cb2da55210a444u},
    Wide{0x00c90fdaa22168c2u, 0x34c4c6628b80dc1du},
};
constexpr int kUnitLength = 32766;
constexpr double kRadiansPerDegree = 0.01745329277777778;

// a * b / 2^120, truncated.
Wide MulFixed(Wide a, Wide b) {
    const Wide ll = MulWide(a.lo, b.lo);
    const Wide lh = MulWide(a.lo, b.hi);
    const Wide hl = MulWide(a.hi, b.lo);
    const Wide hh = MulWide(a.hi, b.hi);
    // The middle 128 bits of the 256-bit product, and the carries out of them.
    const Wide middle = Wide{ll.hi} + Wide{lh.lo} + Wide{hl.lo};
    const Wide upper = Wide{lh.hi} + Wide{hl.hi} + Wide{hh.lo} + Wide{middle.hi};
    const uint64_t top = hh.hi + upper.hi;
    // Bits 120 to 247 of the product.
    return Wide{(top << 8) | (upper.lo >> 56), (upper.lo << 8) | (middle.lo >> 56)};
}

Wide DivBy(Wide a, uint32_t d) {
    uint32_t rest = 0;
    return DivSmall(a, d, rest);
}

// n / d for 0 <= n < d < 2^31, truncated.
Wide Fraction(uint32_t n, uint32_t d) {
    uint64_t rest = n;
    uint64_t words[4] = {};
    for (uint64_t& word : words) {
        rest <<= 32;
        word = rest / d;
        rest %= d;
    }
    // The quotient in units of 2^-128, brought to 2^-120.
    return Wide{(words[0] << 32) | words[1], (words[2] << 32) | words[3]} >> (128 - kPoint);
}

Fixed Sum(Fixed a, Fixed b) {
    if (a.negative == b.negative) return Fixed{a.magnitude + b.magnitude, a.negative};
    if (b.magnitude <= a.magnitude) return Fixed{a.magnitude - b.magnitude, a.negative};
    return Fixed{b.magnitude - a.magnitude, b.negative};
}

Fixed Negated(Fixed a) {
    return Fixed{a.magnitude, !a.negative};
}

// The double nearest a, ties to even, still in fixed point: exact, since
// every double this file meets is at least 2^-67 or has at most 53 bits.
Fixed NearestDouble(Fixed a) {
    return Fixed{RoundToBits(a.magnitude, 53), a.negative};
}

double AsDouble(Fixed a) {
    const Wide m = RoundToBits(a.magnitude, 53);
    if (m.IsZero()) return 0.0;
    const int low = BitLength(m) - 53;
    const uint64_t significand = low >= 0 ? (m >> low).lo : (m << -low).lo;
    return DoubleOf(a.negative, significand, low - kPoint);
}

// trunc(c * 32766) where c is already a double: the product rounded to a
// double, as a double multiply rounds it, then truncated toward zero.
int16_t UnitComponent(Fixed c) {
    const Wide m = c.magnitude;
    const int low = BitLength(m) > 53 ? BitLength(m) - 53 : 0;
    // c = significand * 2^(low - 120) with at most 53 bits to the significand.
    const Wide product = RoundToBits(MulWide((m >> low).lo, kUnitLength), 53);
    const Wide whole = product >> (kPoint - low);
    const int32_t n = static_cast<int32_t>(whole.lo);
    return static_cast<int16_t>(c.negative ? -n : n);
}

// Sine and cosine of 0 <= x <= pi/4 (and a little beyond) by their series,
// each sum folded from its smallest term: 2^-120 needs the terms to x^33.
void SinCosOfReduced(Wide x, Wide& sine, Wide& cosine) {
    const Wide x2 = MulFixed(x, x);
    Wide s = kOne;
    for (uint32_t n = 33; n >= 3; n -= 2)
        s = kOne - DivBy(MulFixed(x2, s), n * (n - 1));
    sine = MulFixed(x, s);
    Wide c = kOne;
    for (uint32_t n = 32; n >= 2; n -= 2)
        c = kOne - DivBy(MulFixed(x2, c), n * (n - 1));
    cosine = c;
}

UnitVector OrientationOf(Fixed angle) {
    // angle = k * pi/2 + x with -pi/4 <= x < pi/4.
    Wide shifted = angle.magnitude + (kHalfPi >> 1);
    unsigned k = 0;
    while (kHalfPi <= shifted) {
        shifted = shifted - kHalfPi;
        ++k;
    }
    const Fixed x = Sum(Fixed{shifted}, Fixed{kHalfPi >> 1, true});
    Wide s, c;
    SinCosOfReduced(x.magnitude, s, c);
    Fixed sine{s, x.negative};
    Fixed cosine{c};
    for (; k > 0; --k) {
        // A quarter turn: (cos, sin) becomes (-sin, cos).
        const Fixed turned = Negated(sine);
        sine = cosine;
        cosine = turned;
    }
    if (angle.negative) sine = Negated(sine);
    return UnitVector{UnitComponent(NearestDouble(cosine)), UnitComponent(NearestDouble(sine))};
}

// atan(t) for 0 <= t <= 1/16 by its series: t^31 lies below 2^-120.
Wide AtanOfSmall(Wide t) {
    const Wide t2 = MulFixed(t, t);
    Wide power = t;
    Wide added = t;
    Wide taken{};
    for (uint32_t n = 3; n <= 29; n += 2) {
        power = MulFixed(power, t2);
        const Wide term = DivBy(power, n);
        if ((n / 2) % 2 == 1)
            taken = taken + term;
        else
            added = added + term;
    }
    return added - taken;
}

// atan(p / q) for 0 <= p <= q, q > 0: the nearest eighth j / 8 and
// atan(p/q) = atan(j/8) + atan((8p - jq) / (8q + jp)), whose ratio is at
// most 1/16.
Wide AtanOfRatio(uint32_t p, uint32_t q) {
    const uint32_t j = (16 * p + q) / (2 * q);
    const int64_t rest = int64_t{8} * p - int64_t{j} * q;
    const uint32_t over = 8 * q + j * p;
    const uint32_t under = static_cast<uint32_t>(rest < 0 ? -rest : rest);
    const Wide a = AtanOfSmall(Fraction(under, over));
    return rest < 0 ? kAtanEighths[j] - a : kAtanEighths[j] + a;
}

Fixed BaselineAngleFixed(int32_t y, int32_t x) {
    if (y == 0 && x == 0) return Fixed{};
    const uint32_t a = static_cast<uint32_t>(y < 0 ? -y : y);
    const uint32_t b = static_cast<uint32_t>(x < 0 ? -x : x);
    Wide angle = a <= b ? AtanOfRatio(a, b) : kHalfPi - AtanOfRatio(b, a);
    if (x < 0) angle = (kHalfPi << 1) - angle;
    return NearestDouble(Fixed{angle, y < 0});
}

} // namespace

UnitVector DegreeOrientation(int16_t degrees) {
    constexpr DoubleParts kStep = PartsOf(kRadiansPerDegree);
    const uint64_t d = static_cast<uint64_t>(degrees < 0 ? -int32_t{degrees} : int32_t{degrees});
    // The double product d * step, at most 65 bits before rounding, and
    // below 2^6: in fixed point it is a shift away.
    const Wide product = RoundToBits(MulWide(d, kStep.significand), 53);
    return OrientationOf(Fixed{product << (kPoint + kStep.exponent), degrees < 0});
}

double BaselineAngle(int32_t y, int32_t x) {
    return AsDouble(BaselineAngleFixed(y, x));
}

UnitVector BaselineOrientation(int32_t y, int32_t x) {
    return OrientationOf(BaselineAngleFixed(y, x));
}

} // namespace scodl
