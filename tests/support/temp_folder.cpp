// The temporary folder of a test, made with mkdtemp and removed whole.
#include "temp_folder.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <stdlib.h>

namespace scodl::test {

TempFolder::TempFolder() {
    char name[] = "/tmp/scodl-test-XXXXXX";
    // mkdtemp overwrites the X's in place, hence the writable array; if it fails, path_ stays
    // empty and Made() returns false.
    if (mkdtemp(name) != nullptr) path_ = name;
}

TempFolder::~TempFolder() {
    // The error_code overloads report failures here instead of throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) {
        // A test may have locked the folder against writes.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
}

std::vector<std::string> TempFolder::Names() const {
    // Qualified, because plain Names would find this member, which takes no argument.
    return scodl::test::Names(path_);
}

bool TempFolder::Empty(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    // A folder that can't be opened counts as not empty, though Names() gives an empty list for
    // it.
    if (d == nullptr) return false;
    int entries = 0;
    while (readdir(d) != nullptr)
        ++entries;
    closedir(d);
    return entries == 2; // "." and ".."
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order, so sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace scodl::test
