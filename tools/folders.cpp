// Walks the trees of inputs and makes the folders of outputs.
#include "folders.h"
#include "standard_output.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace scodl::tool {

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& name, const char* extension) {
    const std::string ext = extension;
    if (name.size() <= ext.size()) return false;
    return std::equal(ext.rbegin(), ext.rend(), name.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

bool MakeFolders(const std::string& folder, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) return true;
    error = "cannot make the folder " + Quoted(folder) + ": " + ec.message();
    return false;
}

bool FilesIn(const std::string& input, bool recursive, const char* extension,
             std::vector<std::string>& files, std::string& error) {
    std::error_code ec;
    if (input == "-" || !fs::is_directory(input, ec)) return true;
    if (!recursive) {
        error = Quoted(input) + " is a folder; -r takes every file in its tree";
        return false;
    }
    const fs::path root(input);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || !EndsWith(it->path().filename().string(), extension))
            continue;
        files.push_back(it->path().lexically_relative(root).string());
    }
    if (ec) {
        error = "cannot read the folder " + Quoted(input) + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    return true;
}

bool IsFolder(const std::string& name) {
    std::error_code ec;
    return fs::is_directory(name, ec);
}

std::string Joined(const std::string& folder, const std::string& relative) {
    if (folder.empty()) return relative;
    return folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

} // namespace scodl::tool
