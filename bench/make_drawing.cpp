// Writes a large host metafile for the throughput benchmark, one command a
// line:
//   lines  the mix of a drawing program's paths (70 % lines, 15 % curves,
//          5 % each of moves, paints and named fill colours), in a box of
//          2,000 units: the drawing of the first benchmark;
//   mix    every command word in proportions like a real drawing's: mostly
//          lines and curves, then rectangles, colour changes with names and
//          tints, texts at a few hundred angles, line widths, bitmaps whose
//          palettes repeat, and some coordinates outside the header's box;
//   m, l, c, uF, uO, r, wd, t, b8
//          one command kind each, its arguments as the mix has them (the
//          paths' moves and paints, a bitmap's palette and rows, around);
//   drawing
//          a drawing as a host writes one, in a box of 40,000 by 30,000
//          units, so that most coordinates have five digits and a sign:
//          shapes anywhere in it, each a path of lines and curves around
//          its place with colours and often a width of its own, then
//          rectangles, labels with their font, strokes, now and then an
//          image;
//   strokes
//          the outline on, and a short stroke after every width;
//   rects  rectangles, the fill colour changed before every other one;
//   texts  labels in groups, each group after its font and size.
//   scodl_make_drawing BYTES FILE [KIND]
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

class Maker {
  public:
    explicit Maker(std::FILE* f) : f_(f) {}

    long long total = 0;

    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        const int n = std::vfprintf(f_, format, args);
        va_end(args);
        if (n > 0) total += n;
    }
    double Share() { return share_(rng_); }
    int Coord() { return coord_(rng_); }
    // Now and then past the box's edge, as real drawings are.
    int LooseCoord() { return Share() < 0.02 ? coord_(rng_) * 11 / 10 : coord_(rng_); }
    int Level() { return level_(rng_); }
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    // n coordinates, made in order (the arguments of a call are not).
    std::string Coords(int n, bool loose = false) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (i > 0) s += ' ';
            s += std::to_string(loose ? LooseCoord() : Coord());
        }
        return s;
    }

    void Lines() {
        const double x = Share();
        if (x < 0.05) {
            const int c = Level(), m = Level(), y = Level();
            Line("@uF %d %d %d %d \"Red\" 100\n", c, m, y, 0);
        } else if (x < 0.1) {
            Line("@m %s\n", Coords(2).c_str());
        } else if (x < 0.15) {
            Line("@p\n");
        } else if (x < 0.3) {
            Line("@c %s\n", Coords(6).c_str());
        } else {
            Line("@l %s\n", Coords(2).c_str());
        }
    }

    // A path of a few lines and curves, closed or not.
    void Path() {
        Line("@m %s\n", Coords(2, true).c_str());
        const int n = 2 + Pick(10);
        for (int i = 0; i < n; ++i) {
            if (Pick(4) == 0)
                Line("@c %s\n", Coords(6, true).c_str());
            else
                Line("@l %s\n", Coords(2, true).c_str());
        }
        if (Pick(3) == 0) Line("@cl\n");
        Line("@p\n");
    }
    // A drawing's colours come from a set of a few hundred, used again and
    // again.
    void Colour(const char* word) {
        static const char* const kNames[] = {"Red", "Sky Blue", "Forest", "Ochre", "Slate"};
        const bool named = Pick(3) != 0;
        const int chosen = Pick(kColours);
        const int c = (chosen * 37) % 256, m = (chosen * 91) % 256, y = (chosen * 53) % 256,
                  k = (chosen * 17) % 64;
        if (!named) {
            Line("%s %d %d %d %d\n", word, c, m, y, k);
            return;
        }
        const int name = Pick(5), tint = 10 * (1 + Pick(10));
        Line("%s %d %d %d %d \"%s\" %d\n", word, c, m, y, k, kNames[name], tint);
    }
    void Rectangle() {
        const std::string centre = Coords(2);
        const int w = 10 + Pick(800), h = 10 + Pick(600);
        Line("@r %s %d %d 0 0\n@p\n", centre.c_str(), w, h);
    }
    void Width() { Line("@wd %d\n", Pick(40)); }
    void Text() {
        static const char* const kTexts[] = {"Label",       "North wall", "1:50",
                                             "Section A-A", "Drawn by",   "Scale 1:100 at A3"};
        // A few hundred angles, as labels along a drawing's lines have.
        const std::string at = Coords(2);
        const int size = 20 + Pick(60), angle = 10 * Pick(360) - 1800, code = Pick(5),
                  attr = Pick(30), text = Pick(6);
        Line("@t %s %d %d %d %d 0 0 \"%s\"\n", at.c_str(), size, angle, code, attr, kTexts[text]);
    }
    void Bitmap() {
        // Palettes repeat: a drawing's images share a few.
        const std::string at = Coords(2);
        const int w = 8 << Pick(3), h = 8 << Pick(2);
        Line("@b8 %s 0 0 %d %d 0\n<", at.c_str(), w, h);
        const int palette = Pick(4);
        for (int i = 0; i < 256; ++i)
            Line("%02x%02x%02x", (i * 7 + palette * 40) & 0xFF, (i * 13) & 0xFF,
                 (i * 29 + palette) & 0xFF);
        Line(">\n<");
        const int rowBytes = (w + 3) / 4 * 4;
        for (int r = 0; r < h; ++r) {
            for (int i = 0; i < rowBytes; ++i)
                Line("%02x", (r * 3 + i / 4) & 0xFF);
            Line("\n");
        }
        Line(">\n");
    }

    void Mix() {
        const double x = Share();
        if (x < 0.55) {
            Path();
        } else if (x < 0.67) {
            Colour("@uF");
        } else if (x < 0.73) {
            Colour("@uO");
        } else if (x < 0.80) {
            Rectangle();
        } else if (x < 0.85) {
            Width();
        } else if (x < 0.95) {
            Text();
        } else if (x < 0.96) {
            const std::string at = Coords(2);
            const int angle = 10 * Pick(360), code = 65 + Pick(26);
            Line("@ch %s 30 %d %d\n", at.c_str(), angle, code);
        } else if (x < 0.97) {
            Line("@tb %s 0 %d 0 0 \"Along\"\n", Coords(4).c_str(), Coord());
        } else if (x < 0.98) {
            Line(Pick(2) == 0 ? "@xO\n" : "@xF\n");
        } else if (x < 0.985) {
            const int cap = Pick(2), a = Pick(20), b = Pick(20);
            Line("@lc %d\n@dt 2 %d %d\n", cap, a, b);
        } else if (x < 0.99) {
            Line("@f \"Helvetica\" 0 0 0\n");
        } else {
            Bitmap();
        }
    }

    // Shapes of a drawing, placed anywhere in its box of 40,000 by 30,000
    // units; a shape's points lie around its place.
    static constexpr int kHalfWidth = 20000, kHalfHeight = 15000;
    int Around(int centre, int spread, int half) {
        const int v = centre + Pick(2 * spread + 1) - spread;
        return v < -half ? -half : v > half ? half : v;
    }
    std::string Place(int cx, int cy, int spread) {
        return std::to_string(Around(cx, spread, kHalfWidth)) + ' ' +
               std::to_string(Around(cy, spread, kHalfHeight));
    }
    std::string AnyPlace() { return Place(0, 0, kHalfWidth); }

    // A path of lines and curves in its own colours, often with a width.
    void Shape() {
        if (Pick(10) < 7) Colour("@uF");
        const int outline = Pick(10);
        if (outline < 3)
            Colour("@uO");
        else if (outline == 3)
            Line("@xO\n");
        if (Pick(10) < 4) Line("@wd %d\n", 1 + Pick(120));
        const int cx = Around(0, kHalfWidth, kHalfWidth), cy = Around(0, kHalfHeight, kHalfHeight);
        const int spread = 200 + Pick(4000);
        Line("@m %s\n", Place(cx, cy, spread).c_str());
        const int n = 3 + Pick(25);
        for (int i = 0; i < n; ++i) {
            if (Pick(4) == 0) {
                const std::string a = Place(cx, cy, spread), b = Place(cx, cy, spread),
                                  c = Place(cx, cy, spread);
                Line("@c %s %s %s\n", a.c_str(), b.c_str(), c.c_str());
            } else {
                Line("@l %s\n", Place(cx, cy, spread).c_str());
            }
        }
        if (Pick(10) < 6) Line("@cl\n");
        Line("@p\n");
    }
    void Box() {
        const std::string centre = AnyPlace();
        const int w = 50 + Pick(6000), h = 50 + Pick(4000);
        Line("@r %s %d %d 0 0\n@p\n", centre.c_str(), w, h);
    }
    void Label() {
        static const char* const kTexts[] = {"Label",       "North wall", "1:50",
                                             "Section A-A", "Drawn by",   "Scale 1:100 at A3"};
        const std::string at = AnyPlace();
        const int size = 100 + Pick(900), angle = Pick(10) < 7 ? 0 : 10 * Pick(360) - 1800;
        Line("@t %s %d %d %d %d 0 0 \"%s\"\n", at.c_str(), size, angle, Pick(5), Pick(30),
             kTexts[Pick(6)]);
    }
    void Font() {
        static const char* const kFonts[] = {"Helvetica", "Times-Roman", "Courier", "Futura"};
        Line("@f \"%s\" %d 0 0\n", kFonts[Pick(4)], 100 + Pick(900));
    }
    void Stroke(int cx, int cy, int spread) {
        Line("@wd %d\n@m %s\n", 1 + Pick(120), Place(cx, cy, spread).c_str());
        const int n = 1 + Pick(3);
        for (int i = 0; i < n; ++i)
            Line("@l %s\n", Place(cx, cy, spread).c_str());
        Line("@p\n");
    }

    void Drawing() {
        const double x = Share();
        if (x < 0.60) {
            Shape();
        } else if (x < 0.75) {
            if (Pick(2) == 0) Colour("@uF");
            Box();
        } else if (x < 0.87) {
            if (Pick(3) == 0) Font();
            Label();
        } else if (x < 0.95) {
            Stroke(Around(0, kHalfWidth, kHalfWidth), Around(0, kHalfHeight, kHalfHeight), 1500);
        } else if (x < 0.97) {
            Line("@lc %d\n@dt 2 %d %d\n", Pick(2), 10 + Pick(300), 10 + Pick(300));
        } else if (x < 0.99) {
            Line(Pick(2) == 0 ? "@xO\n" : "@xF\n");
        } else if (x < 0.997) {
            const std::string at = AnyPlace();
            Line("@ch %s 300 %d %d\n", at.c_str(), 10 * Pick(360), 65 + Pick(26));
        } else {
            Bitmap();
        }
    }

    // One kind of command, with what it needs around it.
    bool Kind(const char* kind) {
        const std::string k = kind;
        if (k == "m") {
            Line("@m %s\n", Coords(2).c_str());
        } else if (k == "l") {
            // A paint after every seven lines.
            Line("@m %s\n", Coords(2).c_str());
            for (int i = 0; i < 7; ++i)
                Line("@l %s\n", Coords(2).c_str());
            Line("@p\n");
        } else if (k == "c") {
            Line("@m %s\n", Coords(2).c_str());
            for (int i = 0; i < 7; ++i)
                Line("@c %s\n", Coords(6).c_str());
            Line("@p\n");
        } else if (k == "uF" || k == "uO") {
            Colour(("@" + k).c_str());
        } else if (k == "r") {
            Rectangle();
        } else if (k == "wd") {
            Width();
        } else if (k == "t") {
            Text();
        } else if (k == "b8") {
            Bitmap();
        } else if (k == "strokes") {
            if (total == 0) Line("@uO 0 0 0 255\n");
            Stroke(Coord() / 2, Coord() / 2, 300);
        } else if (k == "rects") {
            if (Pick(2) == 0) Colour("@uF");
            Rectangle();
        } else if (k == "texts") {
            Line("@f \"Helvetica\" %d 0 0\n", 20 + Pick(60));
            for (int i = 1 + Pick(4); i > 0; --i)
                Text();
        } else {
            return false;
        }
        return true;
    }

  private:
    static constexpr int kColours = 300;
    std::FILE* f_;
    std::mt19937 rng_{1};
    std::uniform_real_distribution<double> share_{0.0, 1.0};
    std::uniform_int_distribution<int> coord_{-1000, 1000};
    std::uniform_int_distribution<int> level_{0, 255};
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: scodl_make_drawing BYTES FILE "
                             "[lines|mix|drawing|m|l|c|uF|uO|r|wd|t|b8|strokes|rects|texts]\n");
        return 2;
    }
    const long long size = std::atoll(argv[1]);
    const char* kind = argc == 4 ? argv[3] : "lines";
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr) return 2;
    const bool lines = std::strcmp(kind, "lines") == 0;
    const bool mix = std::strcmp(kind, "mix") == 0;
    const bool drawing = std::strcmp(kind, "drawing") == 0;
    // The header is not counted, as it never was.
    std::fputs(drawing ? "{ @TavixMF 0 -20000 15000 20000 -15000\n"
                       : "{ @TavixMF 0 -1000 1000 1000 -1000\n",
               f);
    Maker m(f);
    while (m.total < size) {
        if (lines)
            m.Lines();
        else if (mix)
            m.Mix();
        else if (drawing)
            m.Drawing();
        else if (!m.Kind(kind)) {
            std::fprintf(stderr, "scodl_make_drawing: unknown kind '%s'\n", kind);
            return 2;
        }
    }
    // The lines drawing ends as it always has; the others paint what is left.
    m.Line(lines ? "}\n" : "@p\n}\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
