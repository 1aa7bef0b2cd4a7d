// Tells metafiles, SCODL files and other files apart by their first bytes.
#include "file_kind.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "metafile/lexer.h"

namespace scodl::tool {

namespace {

// Sorts an input into one of three kinds from its name and leading bytes, and words the refusal of
// one that is neither. The two metafile tests run first and win over the opcode test. The
// extension match ignores case and needs something in front of it: A.MF passes, a bare .mf does
// not.
bool NamedMetafile(const std::string& name) {
    if (name.size() <= 3) return false;
    std::string ext = name.substr(name.size() - 3);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".mf";
}

bool BeginsWithHeader(inspect::Bytes bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        if (IsWhitespace(bytes[at]) || bytes[at] == '{') {
            ++at;
        } else if (bytes[at] == '%') {
            // A comment runs to the end of its line.
            while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n')
                ++at;
        } else {
            break;
        }
    }
    const std::string word = CommandWord(Number(Token::CmdHeader));
    // The scan stops at the size at the latest, so the subtraction cannot wrap; too few bytes left
    // means no match.
    if (bytes.size() - at < word.size()) return false;
    if (std::memcmp(bytes.data() + at, word.data(), word.size()) != 0) return false;
    at += word.size();
    // The word has to end here, or a longer word that merely starts with it would count.
    return at == bytes.size() || IsWhitespace(bytes[at]);
}

} // namespace

FileKind KindOf(const std::string& name, inspect::Bytes bytes) {
    if (NamedMetafile(name) || BeginsWithHeader(bytes)) return FileKind::Metafile;
    Opcode op;
    if (!bytes.empty() && OpcodeOf(bytes[0], &op)) return FileKind::Scodl;
    return FileKind::Neither;
}

std::string NeitherLine(const std::string& shown, inspect::Bytes bytes) {
    if (bytes.empty()) return shown + ": neither a metafile nor a SCODL file (it is empty)";
    // A byte is at most 255, so three digits and the terminator fit.
    char first[8];
    std::snprintf(first, sizeof first, "%u", static_cast<unsigned>(bytes[0]));
    return shown + ": neither a metafile nor a SCODL file (its first byte, " + first +
           ", opens no record, and no header word " + CommandWord(Number(Token::CmdHeader)) +
           " begins it)";
}

} // namespace scodl::tool
