// The even-odd coverage of a polygon on the device grid, without a drawing
// library: the mask of a fill too crowded with edges for a scan converter
// that sorts them row by row, and the area of a polygon smaller than a pixel.
// The work is in proportion to the sample rows the edges cross and the
// pixels of the mask, however the edges cross each other.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace scodl::inspect {

// A point in device pixels: x to the right, y down.
struct DevicePoint {
    double x = 0;
    double y = 0;
};

// Sample rows in a device row, as many as a drawing library's antialiasing
// takes, so that a mask looks as its fill would.
constexpr int kCoverageSampleRows = 15;
// Sample columns in a device pixel (a power of two up to 64).
constexpr int kCoverageSampleColumns = 16;

// The coverage of a closed polygon in a box of device pixels, 0 to 255 a
// pixel, rows of `stride` bytes (a multiple of four, as an A8 image wants).
struct CoverageMask {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> alpha;
};

// The mask of the points' box within a picture of width x height pixels:
// empty when the box misses the picture.
CoverageMask EvenOddCoverage(std::span<const DevicePoint> points, int width, int height);

// The area (device pixels) that the closed polygon covers by the even-odd
// rule, sampled on a grid of `rows` rows and 64 columns across its box: in
// proportion to the sample rows its edges cross.
double EvenOddArea(std::span<const DevicePoint> points, int rows);

} // namespace scodl::inspect
