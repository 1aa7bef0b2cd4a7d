// What an input of `render` and `dump` is: a metafile, a SCODL file or
// neither, told by its name and its first bytes.
#pragma once

#include <string>

#include "inspect/reader.h"

namespace scodl::tool {

enum class FileKind { Metafile, Scodl, Neither };

// A metafile by its name (.mf) or by its first command, the header word
// after nothing but blanks, braces and comments; a SCODL file by a first
// byte that opens a record; anything else, and an empty file, is neither.
FileKind KindOf(const std::string& name, inspect::Bytes bytes);

// "NAME: neither a metafile nor a SCODL file (it begins with ...)".
std::string NeitherLine(const std::string& shown, inspect::Bytes bytes);

} // namespace scodl::tool
