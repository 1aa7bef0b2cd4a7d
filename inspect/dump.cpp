// The listing of a SCODL file, as text lines or JSON Lines.
#include "dump.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "render_state.h"
#include "scodl/records.h"
#include "scodl/scodllut/colour_table.h"
#include "text_bytes.h"

namespace scodl::inspect {

namespace {

// Fields in the order they are set: offset, opcode and name first.
using json = nlohmann::ordered_json;

// An entry whose colour is not the initial one. The text listing shows only the present colour,
// the JSON listing both.
struct Difference {
    int index;
    Rgb now;
    Rgb initial;
};

// The record stores all reds, then all greens, then all blues, so entry i is gathered from three
// places ColourEntries apart. The result is in ascending index order, and the initial table is
// built once, on the first call.
std::vector<Difference> DifferingEntries(const ColourTableRecord& t) {
    static const ColourTable initial = InitialColourTable();
    std::vector<Difference> out;
    for (int i = 0; i < ColourEntries; ++i) {
        const Rgb now{t.planes[i], t.planes[ColourEntries + i], t.planes[2 * ColourEntries + i]};
        const Rgb was{initial.Red(i), initial.Green(i), initial.Blue(i)};
        if (now.r != was.r || now.g != was.g || now.b != was.b) out.push_back({i, now, was});
    }
    return out;
}

// The seven characters and the closing NUL fill buf exactly.
std::string Hex(Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

// Text bytes in the listing: printable ASCII as it is, everything else as
// \xNN, so that the line stays one line and shows every byte.
std::string Quoted(Bytes text) {
    // The quote and the backslash are escaped too, as \x22 and \x5c, so a quote inside the text
    // cannot be taken for the closing one and a backslash always begins an escape.
    std::string s = "\"";
    for (uint8_t b : text) {
        if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
            s.push_back(static_cast<char>(b));
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            s += buf;
        }
    }
    return s + "\"";
}

// Every code but 3 reads as flat; the caller prints the number beside the name, so an unusual code
// still shows.
const char* LineEndName(uint8_t code) {
    return code == 3 ? "round" : "flat";
}

// The listing's columns: offset, opcode and name take the first 33; the
// fields follow. A colour table's differing entries wrap onto lines of at
// most kLineWidth characters that begin in the fields' column.
constexpr size_t kFieldsColumn = 33;
constexpr size_t kLineWidth = 100;

// Writes a record's fields into a buffer first and the head after, because the head's format
// depends on whether there are any fields. The stream is held by reference and must outlive the
// lister.
class TextLister {
  public:
    TextLister(std::ostream& out, bool verbose) : out_(out), verbose_(verbose) {}

    void List(const Record& r) {
        // The buffer is shared by all records, so the last record's fields have to be cleared
        // first.
        fields_.str("");
        // The record's type picks the Fields overload at compile time, so a new kind of record
        // does not build until it has one here and in JsonLister.
        std::visit([this](const auto& body) { Fields(body); }, r.body);
        const std::string fields = fields_.str();
        char head[48];
        // A record without fields gets its bare name, with no trailing blanks. Otherwise the
        // widths add up to 8 + 2 + 3 + 2 + 16 + 2 = 33, which must stay equal to kFieldsColumn. An
        // offset of more than eight digits pushes the line to the right.
        std::snprintf(head, sizeof head, fields.empty() ? "%8zu  %3u  %s" : "%8zu  %3u  %-16s  ",
                      r.offset, Byte(r.opcode), RecordName(r.opcode));
        out_ << head << fields;
        out_ << '\n';
        // The points follow their polygon's line, one each, indented by 31 blanks so that they
        // stand apart from the records.
        if (const auto* poly = std::get_if<PolygonRecord>(&r.body); poly && verbose_) {
            for (size_t i = 0; i < poly->Count(); ++i) {
                const Point p = poly->At(i);
                char line[80];
                std::snprintf(line, sizeof line, "%31s[%zu] %d, %d  flag %d\n", "", i, p.x, p.y,
                              p.last ? 1 : 0);
                out_ << line;
            }
        }
    }

  private:
    // column follows the length of the current line as text grows. With entries 5, 6 and 7, the
    // heading ends at column 72 and the colon makes it 73. Two entries of nine characters bring it
    // to 94 and the comma to 95; the third would need ten more, so it begins a new line.
    void Fields(const ColourTableRecord& t) {
        const std::vector<Difference> diff = DifferingEntries(t);
        std::string text = std::to_string(diff.size()) +
                           (diff.size() == 1 ? " entry differs" : " entries differ") +
                           " from the initial table";
        size_t column = kFieldsColumn + text.size();
        for (size_t i = 0; i < diff.size(); ++i) {
            const std::string entry = std::to_string(diff[i].index) + ' ' + Hex(diff[i].now);
            // The separator is added before the choice to wrap, so it stays at the end of the old
            // line. The room for it was counted in the previous entry's need.
            text += i == 0 ? ':' : ',';
            ++column;
            // The entry, the blank before it and the comma after it.
            const size_t need = 1 + entry.size() + (i + 1 < diff.size() ? 1 : 0);
            if (column + need > kLineWidth) {
                text += '\n' + std::string(kFieldsColumn, ' ');
                column = kFieldsColumn;
            } else {
                text += ' ';
                ++column;
            }
            text += entry;
            column += entry.size();
        }
        fields_ << text;
    }
    void Fields(const LineAttributesRecord& la) {
        // The braces turn the code into an int, since a stream would print a byte as a character.
        fields_ << "line end " << int{la.lineEnd} << " (" << LineEndName(la.lineEnd) << "), width "
                << la.width;
    }
    void Fields(const ColourPairRecord& cp) {
        fields_ << "outline " << int{cp.outline} << ", fill " << int{cp.fill};
    }
    void Fields(const PolygonRecord& p) {
        fields_ << "outline " << int{p.outline};
        // An unfilled polygon shows no fill index; the JSON listing likewise leaves out its key.
        if (p.filled) fields_ << ", fill " << int{p.fill};
        fields_ << ", " << p.Count() << (p.Count() == 1 ? " point" : " points");
    }
    void Fields(const ImageRectangleRecord& ir) {
        // The height is top minus bottom because y runs up. Swapped edges show as a negative size:
        // left 100 and right 40 give -60.
        fields_ << "left " << ir.left << ", right " << ir.right << ", top " << ir.top << ", bottom "
                << ir.bottom << " (" << (int{ir.right} - ir.left) << " x "
                << (int{ir.top} - ir.bottom) << ")";
    }
    void Fields(const ImageDataRecord& img) {
        fields_ << img.rows << (img.rows == 1 ? " row, " : " rows, ") << img.width
                << " pixels wide, " << img.runs << (img.runs == 1 ? " run" : " runs");
        if (img.uneven) fields_ << ", rows of unequal width";
    }
    void Fields(const TextOrientationRecord& o) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "angle %.2f degrees (cos %d, sin %d)", o.Degrees(), o.cosine,
                      o.sine);
        fields_ << buf;
    }
    void Fields(const TextAttributeRecord& a) {
        fields_ << "codes " << int{a.codeA} << ", " << int{a.codeB} << ", value " << a.value;
    }
    void Fields(const CharacterSizeRecord& cs) {
        fields_ << "width " << cs.width << ", height " << cs.height;
    }
    void Fields(const TextPositionRecord& tp) { fields_ << "x " << tp.x << ", y " << tp.y; }
    void Fields(const TextStringRecord& ts) {
        // The count is of the record's bytes, not of the characters shown: a line feed appears as
        // \x0a and counts as one.
        fields_ << Quoted(ts.text) << " (" << ts.text.size()
                << (ts.text.size() == 1 ? " byte)" : " bytes)");
    }
    // Leaves the buffer empty, which makes List choose the short head.
    void Fields(const EndRecord&) {}

    std::ostream& out_;
    std::ostringstream fields_;
    bool verbose_;
};

json RgbJson(Rgb c) {
    return json::array({c.r, c.g, c.b});
}

// Builds one object per record: the three common keys first, then those of the matching Fields
// overload. dump() is called without an indent, so each object stays on one line.
class JsonLister {
  public:
    JsonLister(std::ostream& out, bool verbose) : out_(out), verbose_(verbose) {}

    void List(const Record& r) {
        json j;
        j["offset"] = r.offset;
        j["opcode"] = Byte(r.opcode);
        j["name"] = RecordName(r.opcode);
        std::visit([this, &j](const auto& body) { Fields(j, body); }, r.body);
        out_ << j.dump() << '\n';
    }

  private:
    void Fields(json& j, const ColourTableRecord& t) {
        json diff = json::array();
        for (const Difference& d : DifferingEntries(t))
            diff.push_back(
                {{"index", d.index}, {"rgb", RgbJson(d.now)}, {"initial", RgbJson(d.initial)}});
        // The size is taken before the array is moved from.
        j["differing_count"] = diff.size();
        j["differing"] = std::move(diff);
    }
    void Fields(json& j, const LineAttributesRecord& la) {
        j["line_end"] = la.lineEnd;
        j["width"] = la.width;
    }
    void Fields(json& j, const ColourPairRecord& cp) {
        j["outline"] = cp.outline;
        j["fill"] = cp.fill;
    }
    void Fields(json& j, const PolygonRecord& p) {
        j["outline"] = p.outline;
        if (p.filled) j["fill"] = p.fill;
        j["point_count"] = p.Count();
        // point_count is set in either case, so a reader can tell a polygon's size without the
        // verbose listing.
        if (!verbose_) return;
        json points = json::array();
        for (size_t i = 0; i < p.Count(); ++i) {
            const Point pt = p.At(i);
            points.push_back({{"x", pt.x}, {"y", pt.y}, {"flag", pt.last ? 1 : 0}});
        }
        j["points"] = std::move(points);
    }
    void Fields(json& j, const ImageRectangleRecord& ir) {
        j["left"] = ir.left;
        j["right"] = ir.right;
        j["top"] = ir.top;
        j["bottom"] = ir.bottom;
    }
    void Fields(json& j, const ImageDataRecord& img) {
        j["rows"] = img.rows;
        j["width"] = img.width;
        j["runs"] = img.runs;
        // Present in every image's object, whereas the text listing mentions unequal rows only
        // when there are some.
        j["uneven_rows"] = img.uneven;
    }
    void Fields(json& j, const TextOrientationRecord& o) {
        j["cos"] = o.cosine;
        j["sin"] = o.sine;
        j["angle_degrees"] = o.Degrees();
    }
    void Fields(json& j, const TextAttributeRecord& a) {
        j["code_a"] = a.codeA;
        j["code_b"] = a.codeB;
        j["value"] = a.value;
    }
    void Fields(json& j, const CharacterSizeRecord& cs) {
        j["width"] = cs.width;
        j["height"] = cs.height;
    }
    void Fields(json& j, const TextPositionRecord& tp) {
        j["x"] = tp.x;
        j["y"] = tp.y;
    }
    void Fields(json& j, const TextStringRecord& ts) {
        // dump() throws on a string that is not valid UTF-8, so the text is converted first. The
        // bytes array keeps the record's own values.
        j["text"] = Latin1AsUtf8(ts.text);
        j["bytes"] = std::vector<uint8_t>(ts.text.begin(), ts.text.end());
    }
    void Fields(json&, const EndRecord&) {}

    std::ostream& out_;
    bool verbose_;
};

// Lists nothing, so that a check takes the same walk through ListAll as the listings do.
struct Checker {
    void List(const Record&) {}
};

// The record is listed before its offset is handed to Passed. That offset is the record's start,
// so only pages before it can be given back, not those of the record itself.
template <typename Lister>
Problem ListAll(Bytes bytes, Lister& lister, std::ostream& out, const FileBytes* source) {
    return EachRecord(bytes, [&](const Record& r) {
        lister.List(r);
        // A listing nobody takes ends here, not after the file's last record.
        if (!out) return false;
        if (source != nullptr) source->Passed(r.offset);
        return true;
    });
}

} // namespace

Problem DumpRecords(Bytes bytes, const DumpOptions& options, std::ostream& out,
                    const FileBytes* source) {
    // The check is tested first, so it wins when JSON is asked for too, and verbose has no effect
    // on it.
    if (options.check) {
        Checker checker;
        return ListAll(bytes, checker, out, source);
    }
    if (options.json) {
        JsonLister lister(out, options.verbose);
        return ListAll(bytes, lister, out, source);
    }
    TextLister lister(out, options.verbose);
    return ListAll(bytes, lister, out, source);
}

} // namespace scodl::inspect

namespace scodl::inspect {

namespace {

// Zero takes the plural, as in "0 texts".
std::string CountOf(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a summary counts, record by record.
struct Summary {
    uint64_t records = 0, polygons = 0, texts = 0, images = 0;
    // One flag for each value of a byte, so a colour index needs no range check and a colour named
    // many times counts once.
    bool used[256] = {};
    // While this is false the four edges below are only zeros, not a box.
    bool any = false;
    int16_t left = 0, bottom = 0, right = 0, top = 0;

    void Extend(int16_t x, int16_t y) {
        // The first point sets all four edges; starting from the zeros would stretch every box to
        // the origin. Points (5, 5) and (9, 2) give 5,2 to 9,5.
        if (!any) {
            left = right = x;
            bottom = top = y;
            any = true;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    // Every record adds to the total, also the kinds that have no branch of their own here.
    void Take(const Record& r) {
        ++records;
        std::visit(
            [this](const auto& b) {
                using T = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<T, ColourPairRecord>) {
                    used[b.outline] = used[b.fill] = true;
                } else if constexpr (std::is_same_v<T, PolygonRecord>) {
                    ++polygons;
                    used[b.outline] = used[b.fill] = true;
                    for (size_t i = 0; i < b.Count(); ++i)
                        Extend(b.At(i).x, b.At(i).y);
                } else if constexpr (std::is_same_v<T, TextStringRecord>) {
                    ++texts;
                } else if constexpr (std::is_same_v<T, TextPositionRecord>) {
                    // The position counts whether or not a text follows it. An image's rectangle
                    // does not widen the box.
                    Extend(b.x, b.y);
                } else if constexpr (std::is_same_v<T, ImageDataRecord>) {
                    ++images;
                }
            },
            r.body);
    }
};

} // namespace

FileSummary Summarize(Bytes bytes) {
    Summary s;
    Reader reader(bytes);
    Record r;
    Reader::Step step;
    // The loop ends on the end of the records or on a fault; step keeps which, for the test
    // further down. What was counted before a fault is kept.
    while ((step = reader.Next(r)) == Reader::Step::Record)
        s.Take(r);
    FileSummary f;
    f.bytes = bytes.size();
    f.records = s.records;
    for (bool u : s.used)
        f.coloursUsed += u ? 1 : 0;
    f.framed = s.any;
    f.left = s.left;
    f.bottom = s.bottom;
    f.right = s.right;
    f.top = s.top;
    f.polygons = s.polygons;
    f.texts = s.texts;
    f.images = s.images;
    // After a clean end the problem keeps its default, which SummaryLine takes for well formed.
    if (step != Reader::Step::Done) f.problem = reader.problem();
    return f;
}

std::string SummaryLine(const std::string& name, Bytes bytes) {
    const FileSummary s = Summarize(bytes);
    std::string line =
        name + ": SCODL, " + CountOf(s.bytes, "byte", "bytes") + ", " +
        CountOf(s.records, "record", "records") + ", " +
        CountOf(static_cast<uint64_t>(s.coloursUsed), "colour used", "colours used") + ", ";
    // Without any point the edges would read as a box at 0,0, so the words "no frame" take their
    // place.
    line += s.framed ? "frame " + std::to_string(s.left) + "," + std::to_string(s.bottom) + " to " +
                           std::to_string(s.right) + "," + std::to_string(s.top)
                     : std::string("no frame");
    line += ", " + CountOf(s.polygons, "polygon", "polygons") + ", " +
            CountOf(s.texts, "text", "texts") + ", " + CountOf(s.images, "image", "images") + ", ";
    if (s.problem.fault == Fault::None) return line + "well formed";
    return line + "malformed at offset " + std::to_string(s.problem.offset) + ": " +
           Describe(s.problem);
}

} // namespace scodl::inspect
