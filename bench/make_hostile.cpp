// Writes the hostile previews of hostile_drawings.h as files, to time
// them with the tool: scodl_make_hostile DIR (each NAME.scodl, with the size
// to render it at in its name).
#include <cstdio>
#include <string>

#include "hostile_drawings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    for (const scodl::hostile::Case& c : scodl::hostile::Cases()) {
        const std::string path = std::string(argv[1]) + "/" + c.name + ".scodl";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(c.file.data(), 1, c.file.size(), f) != c.file.size() ||
            std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
