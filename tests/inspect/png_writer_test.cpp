// The preview's PNG: read back as it was drawn, opaque and transparent,
// deflated or stored, and a writer that refuses bytes.
#include <gtest/gtest.h>

#include <cairo.h>
#include <memory>
#include <random>
#include <string>

#include "inspect/png_writer.h"

namespace scodl::test {
namespace {

// An in-memory PNG that serves both directions: inspect::WritePng appends to bytes through Write,
// then cairo pulls the same bytes back through Read. Both callbacks get the object as an untyped
// pointer, so the caller must pass the address of a Written and keep it alive during the call.
// Since read starts at 0 and is not rewound, one object serves a single reading.
struct Written {
    std::string bytes;
    // A limit on the total bytes held, not on the number of calls; SIZE_MAX accepts everything.
    size_t refuseAfter = SIZE_MAX;
    size_t read = 0;

    static bool Write(void* ctx, const unsigned char* data, size_t size) {
        auto* w = static_cast<Written*>(ctx);
        // Checked before appending, so a refused piece leaves no part of itself in bytes. With a
        // limit of 8 and 8 bytes held, a further piece of 1 byte is refused.
        if (w->bytes.size() + size > w->refuseAfter) return false;
        w->bytes.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    static cairo_status_t Read(void* ctx, unsigned char* data, unsigned int size) {
        auto* w = static_cast<Written*>(ctx);
        // Cairo expects the whole of size or an error, with no way to report a short read, so a
        // request past the end fails outright.
        if (w->read + size > w->bytes.size()) return CAIRO_STATUS_READ_ERROR;
        w->bytes.copy(reinterpret_cast<char*>(data), size, w->read);
        w->read += size;
        return CAIRO_STATUS_SUCCESS;
    }
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A picture of w x h: a red disc over a background, or noise.
Surface Picture(int w, int h, bool opaque, bool noise) {
    // Cairo clears a new image surface, so without a background the pixels outside the disc stay
    // at alpha 0.
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (noise) {
        // The fixed seed gives the same noise on each run, so the size of its PNG does not vary
        // between runs.
        std::mt19937 g(9);
        // Direct access to the pixels needs a flush before it and mark_dirty after it, or cairo
        // may work from stale contents.
        cairo_surface_flush(s.get());
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s.get()) +
                                                    y * cairo_image_surface_get_stride(s.get()));
            for (int x = 0; x < w; ++x)
                row[x] = 0xFF000000u | (g() & 0xFFFFFFu);
        }
        cairo_surface_mark_dirty(s.get());
        return s;
    }
    cairo_t* cr = cairo_create(s.get());
    if (opaque) {
        cairo_set_source_rgb(cr, 0.1, 0.2, 0.3);
        cairo_paint(cr);
    }
    cairo_set_source_rgba(cr, 1, 0, 0, opaque ? 1 : 0.6);
    // The angle 6.3 is just over a full turn, so the disc has no gap; the small overlap does no
    // harm under cairo's default winding rule.
    cairo_arc(cr, w / 2.0, h / 2.0, w / 3.0, 0, 6.3);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s.get());
    return s;
}

// The largest difference of a channel between two pictures of one size.
int Largest(cairo_surface_t* a, cairo_surface_t* b) {
    int worst = 0;
    // The bounds come from a alone, so b must be at least as large; the caller asserts the size of
    // the picture read back before it gets here.
    for (int y = 0; y < cairo_image_surface_get_height(a); ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) +
                                                           y * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) +
                                                           y * cairo_image_surface_get_stride(b));
        for (int x = 0; x < cairo_image_surface_get_width(a); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((ra[x] >> shift) & 0xFF) -
                                                 static_cast<int>((rb[x] >> shift) & 0xFF)));
    }
    return worst;
}

TEST(PngWriter, ReadsBackAsDrawn) {
    const struct {
        const char* name;
        bool opaque;
        bool noise;
        int largest; // difference a channel may show: unpremultiplying rounds
    } cases[] = {
        {"opaque", true, false, 0},
        {"transparent, with edges of every alpha", false, false, 2},
        {"noise, stored", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 x 200 is 60000 pixels, so the size limits below are 180000 bytes for noise and 15000
        // for the drawn pictures.
        const Surface picture = Picture(300, 200, c.opaque, c.noise);
        Written out;
        ASSERT_TRUE(inspect::WritePng(cairo_image_surface_get_data(picture.get()), 300, 200,
                                      cairo_image_surface_get_stride(picture.get()), c.opaque,
                                      &Written::Write, &out));
        const Surface back(cairo_image_surface_create_from_png_stream(&Written::Read, &out));
        ASSERT_EQ(cairo_surface_status(back.get()), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(back.get()), 300);
        ASSERT_EQ(cairo_image_surface_get_height(back.get()), 200);
        EXPECT_LE(Largest(picture.get(), back.get()), c.largest);
        // Noise goes out stored: about its three bytes a pixel.
        if (c.noise)
            EXPECT_GT(out.bytes.size(), 300u * 200u * 3u);
        else
            EXPECT_LT(out.bytes.size(), 300u * 200u / 4u);
    }
}

TEST(PngWriter, AWriterThatRefusesFailsIt) {
    const Surface picture = Picture(64, 64, true, false);
    // 0 refuses the first byte, 8 leaves room for just the PNG signature, and 40 reaches past
    // signature and header chunk (8 + 25 = 33), so the failure is met at different depths of the
    // output.
    for (const size_t after : {size_t{0}, size_t{8}, size_t{40}}) {
        Written out;
        out.refuseAfter = after;
        EXPECT_FALSE(inspect::WritePng(cairo_image_surface_get_data(picture.get()), 64, 64,
                                       cairo_image_surface_get_stride(picture.get()), true,
                                       &Written::Write, &out))
            << after;
    }
}

} // namespace
} // namespace scodl::test
