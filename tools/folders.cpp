// Walks the trees of inputs and makes the folders of outputs.
#include "folders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "standard_output.h"

namespace scodl::tool {

namespace fs = std::filesystem;

namespace {

// Expands an input folder into a sorted list of the files below it that have a wanted extension,
// and makes output folders. FilesIn settles whether the input is a folder, then Walk descends
// through it, adding to one Tree that all levels share; a folder that cannot be read is noted
// there and the walk goes on. Extensions match without regard to case, and a name that is nothing
// but the extension does not match.
bool EndsWith(const std::string& name, const char* extension) {
    const std::string ext = extension;
    if (name.size() <= ext.size()) return false;
    return std::equal(ext.rbegin(), ext.rend(), name.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

bool Wanted(const std::string& name, std::initializer_list<const char*> extensions) {
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const char* ext) { return EndsWith(name, ext); });
}

// The files of `relative` (below root) and of its sub-folders, every folder
// that cannot be listed said once, and the walk going on past it.
void Walk(const std::string& root, const std::string& relative,
          std::initializer_list<const char*> extensions, Tree& tree) {
    const std::string folder = relative.empty() ? root : Joined(root, relative);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // Sub-folders are gathered here and entered after the listing ends. If the listing breaks off,
    // the files already found stay in the tree, but none of these sub-folders is walked.
    std::vector<std::string> folders;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string below = relative.empty() ? name : Joined(relative, name);
        const std::string path = Joined(root, below);
        // lstat looks at the entry itself, so a link to a folder is not taken for a folder and
        // links cannot lead the walk round in circles.
        struct stat own {};
        if (::lstat(path.c_str(), &own) != 0) continue; // gone since it was listed
        if (S_ISDIR(own.st_mode)) {
            folders.push_back(below);
            continue;
        }
        if (!S_ISLNK(own.st_mode)) {
            if (S_ISREG(own.st_mode) && Wanted(name, extensions)) tree.files.push_back(below);
            continue;
        }
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0) {
            if (errno == ELOOP)
                tree.skipped.push_back("skipped " + Quoted(path) + ": " + std::strerror(errno));
            continue; // a link to nothing is nothing to convert
        }
        if (S_ISREG(target.st_mode) && Wanted(name, extensions)) tree.files.push_back(below);
    }
    if (ec) {
        tree.unread.push_back("cannot read the folder " + Quoted(folder) + ": " + ec.message());
        return;
    }
    for (const std::string& sub : folders)
        Walk(root, sub, extensions, tree);
}

} // namespace

bool MakeFolders(const std::string& folder, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error code decides, not the returned bool, which is false also when the folder was
    // already there.
    if (!ec) return true;
    error = "cannot make the folder " + Quoted(folder) + ": " + ec.message();
    return false;
}

bool FilesIn(const std::string& input, bool recursive,
             std::initializer_list<const char*> extensions, Tree& tree, std::string& error) {
    tree = Tree{};
    std::error_code ec;
    // is_directory follows links, so a link named as the input itself is walked, unlike one met
    // below it.
    if (input == "-" || !fs::is_directory(input, ec)) return true;
    if (!recursive) {
        error = Quoted(input) + " is a folder; -r takes every file in its tree";
        return false;
    }
    tree.folder = true;
    Walk(input, "", extensions, tree);
    // Directory order is unspecified. The sort compares whole relative paths byte by byte, so
    // a.scodl comes before a/b.scodl, '.' being below '/'.
    std::sort(tree.files.begin(), tree.files.end());
    return true;
}

std::string Joined(const std::string& folder, const std::string& relative) {
    if (folder.empty()) return relative;
    return folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

} // namespace scodl::tool
