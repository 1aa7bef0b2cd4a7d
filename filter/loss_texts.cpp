// The losses of a conversion in a user's words, for the tool's warnings and
// for any host that wants to tell them.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "../include/scodl/outcome.hpp"
#include "../metafile/lexer.h"

namespace scodl {

namespace {

// What a kind is called: its name for scripts, and its words for one loss
// ("1 ONE") and for several ("N MANY").
struct LossText {
    // Read only by the compile-time check below; lookups go by position in the table.
    LossKind kind;
    const char* name;
    // Neither form carries a number: Counted puts it in front, and DescribeLoss uses the single
    // form bare.
    const char* one;
    const char* many;
};

// In the order of the kinds (SCODL_LOSS_KINDS), checked below.
constexpr LossText kLossTexts[] = {
    {LossKind::UnknownWord, "unknown_word", "unknown command word", "unknown command words"},
    {LossKind::MalformedNumber, "malformed_number", "malformed number", "malformed numbers"},
    {LossKind::NumberPast16Bits, "number_past_16_bits",
     "number past 16 bits (kept as its low 16 bits)",
     "numbers past 16 bits (kept as their low 16 bits)"},
    {LossKind::MissingArgument, "missing_argument", "command dropped for a missing argument",
     "commands dropped for missing arguments"},
    {LossKind::UnfinishedPath, "unfinished_path", "path left unfinished at the end of the input",
     "paths left unfinished at the end of the input"},
    {LossKind::StringCutShort, "string_cut_short", "string cut short by the end of the input",
     "strings cut short by the end of the input"},
    {LossKind::HexBlockShort, "hex_block_short", "pattern or palette whose hex data stops short",
     "patterns or palettes whose hex data stops short"},
    {LossKind::MissingBrace, "missing_brace", "closing brace missing", "closing braces missing"},
    {LossKind::ImageRunCut, "image_run_cut", "packed image run cut at the end of its row",
     "packed image runs cut at the end of their rows"},
    {LossKind::TextCut, "text_cut", "string cut to the length its command takes",
     "strings cut to the length their command takes"},
    {LossKind::PatternTooLarge, "pattern_too_large",
     "bitmap fill pattern dropped for its size (64 KB or more, or negative)",
     "bitmap fill patterns dropped for their size (64 KB or more, or negative)"},
    {LossKind::ClampedCoordinate, "clamped_coordinate",
     "coordinate clamped to the edge of the SCODL frame",
     "coordinates clamped to the edge of the SCODL frame"},
    {LossKind::PathAtPointLimit, "path_at_point_limit",
     "path dropped at the point limit (8,100 points of lines, 8,190 of curves)",
     "paths dropped at the point limit (8,100 points of lines, 8,190 of curves)"},
    {LossKind::PathWithoutMemory, "path_without_memory", "path dropped for want of memory",
     "paths dropped for want of memory"},
};
// A kind added without its row fails the build here instead of letting TextOf read past the table.
static_assert(std::size(kLossTexts) == kLossKinds, "the words of every kind of loss");
// Runs at compile time. Two swapped rows would otherwise build and pair a count with another
// kind's words.
static_assert(
    [] {
        for (int i = 0; i < kLossKinds; ++i)
            if (kLossTexts[i].kind != static_cast<LossKind>(i)) return false;
        return true;
    }(),
    "the words of each kind in the order of the kinds");

// The kind is the index, with no range check, so it must be one of the kLossKinds values.
const LossText& TextOf(LossKind k) {
    return kLossTexts[static_cast<int>(k)];
}

// 1234567 as "1,234,567".
std::string Grouped(uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1234567 that is at i = 1 (six left) and i = 4 (three left). The test for i > 0
        // keeps 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

std::string Counted(LossKind k, uint64_t n) {
    const LossText& w = TextOf(k);
    return Grouped(n) + " " + (n == 1 ? w.one : w.many);
}

} // namespace

// Lists the kinds in table order, not in the order they were met, and returns an empty text when
// every count is 0. Two malformed numbers and one missing brace give "2 malformed numbers, 1
// closing brace missing".
std::string DescribeLosses(const Losses& lost) {
    std::string text;
    for (int i = 0; i < kLossKinds; ++i) {
        const auto k = static_cast<LossKind>(i);
        const uint64_t n = lost.Count(k);
        if (n == 0) continue;
        // Added ahead of an entry rather than after it, so skipped kinds leave no stray comma.
        if (!text.empty()) text += ", ";
        text += Counted(k, n);
        // In a centred box a clamp has two causes: a point outside the box,
        // or a curve's point on its edge, whose marked lowest bit takes it
        // one unit out.
        if (k == LossKind::ClampedCoordinate)
            text += lost.boxCentred ? " (outside the header's box, or one unit past its edge on a "
                                      "curve)"
                                    : " (the header's box is not centred on the origin)";
    }
    return text;
}

// The pointer is to a string literal in the table: it stays valid and is not to be freed.
const char* LossKindName(LossKind k) {
    return TextOf(k).name;
}

// The summary line comes first, then with verbose the single events and a count of those not
// listed. With partial the losses precede a failure, and without verbose they give no lines at
// all.
std::vector<std::string> LossLines(const std::string& name, const Losses& lost, bool verbose,
                                   bool partial) {
    std::vector<std::string> lines;
    if (!lost.Any() || (partial && !verbose)) return lines;
    lines.push_back(name + (partial ? ": before the failure: " : ": warning: ") +
                    DescribeLosses(lost));
    if (!verbose) return lines;
    // Only the first eventsKept entries are read, and no more than kLossesListed of them. The
    // explicit type lets min compare counts of different integer types.
    const uint64_t listed = std::min<uint64_t>(lost.eventsKept, kLossesListed);
    for (uint64_t i = 0; i < listed; ++i)
        lines.push_back(name + ": " + DescribeLoss(lost.events[i]));
    // This counts events, not losses as the summary does: one event may stand for several through
    // its count. With 130 events met and 100 listed, the line ends in "30 more losses".
    if (lost.eventsMet > listed) {
        const uint64_t more = lost.eventsMet - listed;
        lines.push_back(name + ": ... and " + std::to_string(more) +
                        (more == 1 ? " more loss" : " more losses"));
    }
    return lines;
}

// An event at offset 12345 with count 1 reads "byte 12,345: malformed number"; with count 3 it
// ends in "3 malformed numbers". A command's word, if there is one, follows the offset.
std::string DescribeLoss(const LossEvent& e) {
    // A negative offset is shown as byte 0; cast directly, it would become a huge unsigned number.
    std::string text = "byte " + Grouped(static_cast<uint64_t>(e.offset < 0 ? 0 : e.offset));
    if (const char* word = CommandWord(e.command)) text += ", " + std::string(word);
    const LossText& w = TextOf(e.kind);
    return text + ": " + (e.count == 1 ? std::string(w.one) : Counted(e.kind, e.count));
}

} // namespace scodl
