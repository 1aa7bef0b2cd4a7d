// The worst drawings the search found (make bench-search), kept as
// benchmarks: each family's worst at the size and format it was found at,
// by its parameter values and seed (shape_families.h makes the same bytes
// from them), with the ratio of processor time over promise it was found at.
#pragma once

#include <cstdint>
#include <vector>

#include "shape_families.h"

namespace scodl::families {

struct Worst {
    const char* family;
    int size;
    const char* format;
    uint32_t seed;
    std::vector<double> values;
    double ratio; // when it was found
};

inline const std::vector<Worst>& WorstDrawings() {
    static const std::vector<Worst> all = {
        {"scribbles",
         256,
         "png",
         2987952713u,
         {283, 559, 26428.9, 1.6097, 1, 0, 0, 0.0108606, 0},
         1.049},
        {"zigzags",
         8192,
         "png",
         934697452u,
         {18627, 4, 24135.8, 0.001, 10.1773, 6.06453, 0, 0, 0, 0.242181},
         1.097},
        {"rings",
         256,
         "pdf",
         3887904060u,
         {21068, 1290, 23, 29818, 7891.43, 0, 0, 1, 0.214068},
         0.764},
        {"spirals",
         1024,
         "png",
         1292856132u,
         {4035, 106, 50.9811, 2508.99, 33.0505, 0, 0, 0, 0.634383},
         0.969},
        {"wide", 256, "svg", 780105845u, {26727, 45, 10213.7, 9656.23, 0, 0, 0.506109}, 0.997},
        {"texts",
         8192,
         "png",
         277548293u,
         {24788, 160, 275.251, 276.371, 0.286276, -0.552194, 0.651142, 1},
         0.762},
        {"images", 1024, "png", 2536586569u, {2003, 1118, 2, 13894.3, 26, 0.754019}, 0.831},
        {"rectangles", 4096, "png", 1220084528u, {9291, 17456.6, 230.31, 0, 0, 0.98891, 0}, 1.059},
    };
    return all;
}

} // namespace scodl::families
