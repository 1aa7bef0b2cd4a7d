// The picture as PNG: chunks, filtered rows and the deflate stream.
#include "png_writer.h"

#include <cstring>
#include <vector>
#include <zlib.h>

namespace scodl::inspect {

namespace {

// Rows are deflated in bands at zlib's fastest: a band that comes out
// larger than kStoredShare of its bytes (noise, which deflate spends most
// on) sends the next kStoredBands bands out stored, after which one band is
// tried again.
constexpr int kBandRows = 16;
constexpr double kStoredShare = 0.25;
constexpr int kStoredBands = 32;
constexpr size_t kChunkBytes = size_t{1} << 16;
// Work a pixel: filtering it and deflating its bytes at worst, measured on
// noise, on pixels of two colours and on drawings.
constexpr uint64_t kPixelWork = 40;

void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

class Chunks {
  public:
    Chunks(WriteFunc write, void* ctx) : write_(write), ctx_(ctx) {}

    bool Put(const char type[4], const uint8_t* data, size_t size) {
        uint8_t head[8];
        Put32(head, static_cast<uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size != 0) crc = crc32(crc, data, static_cast<uInt>(size));
        uint8_t tail[4];
        Put32(tail, static_cast<uint32_t>(crc));
        return write_(ctx_, head, sizeof head) && (size == 0 || write_(ctx_, data, size)) &&
               write_(ctx_, tail, sizeof tail);
    }
    bool Raw(const uint8_t* data, size_t size) { return write_(ctx_, data, size); }

  private:
    WriteFunc write_;
    void* ctx_;
};

// A row as PNG bytes, filtered by the byte `bpp` to its left (filter 1).
void FilterRow(const uint32_t* src, int width, bool opaque, std::vector<uint8_t>& raw,
               std::vector<uint8_t>& out) {
    const size_t bpp = opaque ? 3 : 4;
    uint8_t* r = raw.data();
    for (int x = 0; x < width; ++x) {
        const uint32_t v = src[x];
        uint8_t a = static_cast<uint8_t>(v >> 24);
        uint8_t red = static_cast<uint8_t>(v >> 16);
        uint8_t green = static_cast<uint8_t>(v >> 8);
        uint8_t blue = static_cast<uint8_t>(v);
        if (!opaque && a != 0 && a != 255) {
            red = static_cast<uint8_t>((red * 255 + a / 2) / a);
            green = static_cast<uint8_t>((green * 255 + a / 2) / a);
            blue = static_cast<uint8_t>((blue * 255 + a / 2) / a);
        }
        *r++ = red;
        *r++ = green;
        *r++ = blue;
        if (!opaque) *r++ = a;
    }
    const size_t n = static_cast<size_t>(width) * bpp;
    out[0] = 1;
    for (size_t i = 0; i < n; ++i)
        out[1 + i] = static_cast<uint8_t>(raw[i] - (i >= bpp ? raw[i - bpp] : 0));
}

} // namespace

uint64_t PngWork(int width, int height) {
    return kPixelWork * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

bool WritePng(const uint8_t* pixels, int width, int height, int stride, bool opaque,
              WriteFunc write, void* ctx) {
    Chunks chunks(write, ctx);
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    uint8_t header[13];
    Put32(header, static_cast<uint32_t>(width));
    Put32(header + 4, static_cast<uint32_t>(height));
    header[8] = 8;               // bits a sample
    header[9] = opaque ? 2 : 6;  // RGB, RGBA
    header[10] = header[11] = 0; // deflate, adaptive filters
    header[12] = 0;              // not interlaced
    if (!chunks.Raw(kSignature, sizeof kSignature) || !chunks.Put("IHDR", header, sizeof header))
        return false;
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    const size_t rowBytes = 1 + static_cast<size_t>(width) * (opaque ? 3 : 4);
    std::vector<uint8_t> raw(rowBytes);
    std::vector<uint8_t> row(rowBytes);
    std::vector<uint8_t> out(kChunkBytes);
    bool ok = true;
    // Sends out what is deflated so far as a chunk.
    const auto emit = [&] {
        if (z.avail_out < out.size())
            ok = ok && chunks.Put("IDAT", out.data(), out.size() - z.avail_out);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
    };
    // Deflates what z holds as input with `flush`, sending out full chunks.
    const auto pump = [&](int flush) {
        do {
            if (z.avail_out == 0) emit();
            if (deflate(&z, flush) == Z_STREAM_ERROR) ok = false;
        } while (ok && (z.avail_in != 0 || z.avail_out == 0));
    };
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    bool stored = false;
    int storedBands = 0;
    uLong bandIn = 0;
    uLong bandOut = 0;
    for (int y = 0; ok && y < height; ++y) {
        if (y > 0 && y % kBandRows == 0) {
            // The band before, deflated to a block's end: what it came to
            // decides how the next is sent.
            pump(Z_BLOCK);
            const double share = static_cast<double>(z.total_out - bandOut) /
                                 static_cast<double>(z.total_in - bandIn);
            const bool next = stored ? ++storedBands < kStoredBands : share > kStoredShare;
            if (next != stored) {
                if (z.avail_out < kChunkBytes / 2) emit(); // room for the switch's block
                stored = next;
                storedBands = 0;
                if (deflateParams(&z, stored ? 0 : 1, Z_DEFAULT_STRATEGY) != Z_OK) ok = false;
            }
            bandIn = z.total_in;
            bandOut = z.total_out;
        }
        FilterRow(reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride),
                  width, opaque, raw, row);
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        pump(Z_NO_FLUSH);
    }
    z.avail_in = 0;
    pump(Z_FINISH);
    emit();
    deflateEnd(&z);
    return ok && chunks.Put("IEND", nullptr, 0);
}

} // namespace scodl::inspect
