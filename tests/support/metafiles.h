// Metafile text the tests share: the usual header lines, a long run of lines.
#pragma once

#include <string>

namespace scodl::test {

// The header of the usual box, 2,000 units centred on the origin:
// ScaleFactor 32.766, and one host unit of line width is 32 SCODL units.
inline const std::string kCentredBoxHeader = "@TavixMF 0 -1000 1000 1000 -1000\n";
// A metafile of that header alone, in braces.
inline const std::string kHeaderOnlyMetafile = "{ @TavixMF 0 -1000 1000 1000 -1000 }\n";
// A box 32,766 units wide: every length scales by exactly 2.
inline const std::string kScaleTwoHeader = "@TavixMF 0 0 0 32766 0\n";

// A move to the origin, then n lines to the points of a grid 100 wide.
inline std::string ManyLines(int n) {
    std::string s = "@m 0 0\n";
    for (int i = 0; i < n; ++i)
        s += "@l " + std::to_string(i % 100) + " " + std::to_string(i / 100) + "\n";
    return s;
}

} // namespace scodl::test
