// The folders of the tool's inputs and outputs: trees of files walked in a
// fixed order, and output folders made as they are needed.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace scodl::tool {

// Makes the folder and any of its parents that are missing; false with a
// one-line reason in `error`.
bool MakeFolders(const std::string& folder, std::string& error);

// What a walk of an input found.
struct Tree {
    bool folder = false;            // the input is a folder
    std::vector<std::string> files; // below it, relative to it, in name order
    // "cannot read the folder 'X': REASON", one a folder whose files the walk
    // could not list: a failure of the run.
    std::vector<std::string> unread;
    // "skipped 'X': REASON", one a link that loops: passed over, as every
    // link to a folder is, but said.
    std::vector<std::string> skipped;
};

// When `input` names a folder: with `recursive`, its tree's files whose
// names end in one of `extensions` (links to files among them, links to
// folders not followed); without it, false with a one-line reason that
// says so. A file, or a name that is not there, gives an empty tree and
// true: it is the caller's to open.
bool FilesIn(const std::string& input, bool recursive,
             std::initializer_list<const char*> extensions, Tree& tree, std::string& error);

// `folder` and a relative path joined with one "/".
std::string Joined(const std::string& folder, const std::string& relative);

} // namespace scodl::tool
