// The folders of the tool's inputs and outputs: trees of files walked in a
// fixed order, and output folders made as they are needed.
#pragma once

#include <string>
#include <vector>

namespace scodl::tool {

// Makes the folder and any of its parents that are missing; false with a
// one-line reason in `error`.
bool MakeFolders(const std::string& folder, std::string& error);

// When `input` names a folder: with `recursive`, the paths below it (relative
// to it, in name order) of its files that end in `extension`; without it, a
// one-line reason that says so and false. A file, or a name that is not
// there, gives no paths and true: it is the caller's to open.
bool FilesIn(const std::string& input, bool recursive, const char* extension,
             std::vector<std::string>& files, std::string& error);

// Whether the name is a folder (after links).
bool IsFolder(const std::string& name);

// `folder` and a relative path joined with one "/".
std::string Joined(const std::string& folder, const std::string& relative);

} // namespace scodl::tool
