#include "engine/render/image_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs stdio's FILE declared before it, and jerror.h after it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

#include <algorithm>

#include "engine/render/texture2d.h"

namespace engine::image_codec {

namespace {

// Both libraries report a fatal error by calling back, and the callback must not return: it
// jumps back to the stage that started the call. Each stage below is its own function whose
// locals are plain data, so the jump leaves nothing half-destroyed; the texture and the row
// tables are owned by Decode, outside every jump.

constexpr const char* kCancelled = "cancelled";

bool tooLarge(uint64_t w, uint64_t h) {
    return w > Texture2D::kMaxImageSide || h > Texture2D::kMaxImageSide ||
           w * h > uint64_t(Texture2D::kMaxImagePixels);
}

// The largest n of n/8 at which the picture fits the budget (8: as it is).
int scaleEighths(int w, int h, uint64_t pixelBudget) {
    if (pixelBudget == 0 || uint64_t(w) * uint64_t(h) <= pixelBudget) return 8;
    int n = 7;
    for (; n > 1; --n) {
        const uint64_t sw = (uint64_t(w) * n + 7) / 8, sh = (uint64_t(h) * n + 7) / 8;
        if (sw * sh <= pixelBudget) break;
    }
    return n;
}

std::string tooLargeText(uint64_t w, uint64_t h) {
    return "image too large: " + std::to_string(w) + "x" + std::to_string(h);
}

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Rows written per call: enough to keep the decoders' per-call cost small, few enough that a
// cancel is seen within a few milliseconds.
constexpr int kRowBatch = 16;

// A picture averaged down as its rows arrive, top row first: each output pixel is the
// area-weighted mean of the source pixels it covers, so only two output rows of sums are held
// at any time. In source units scaled by the output size, source pixel x spans
// [x * outW, (x + 1) * outW) and output pixel X spans [X * w, (X + 1) * w): the overlaps are
// whole numbers, and a source pixel overlaps at most two output pixels on each axis.
class AreaShrink {
  public:
    AreaShrink(int w, int h, Texture2D& out)
        : w_(w),
          h_(h),
          ow_(out.width()),
          oh_(out.height()),
          bottomRow_(reinterpret_cast<uint8_t*>(out.pixels32().data())),
          to_(static_cast<size_t>(w)),
          split_(static_cast<size_t>(w)),
          across_(static_cast<size_t>(ow_) * 4),
          now_(across_.size()),
          scale_(1.0 / (double(w) * double(h))) {
        for (int x = 0; x < w_; ++x) {
            const uint64_t from = uint64_t(x) * ow_;
            const uint32_t X = static_cast<uint32_t>(from / w_);
            to_[static_cast<size_t>(x)] = X;
            split_[static_cast<size_t>(x)] =
                static_cast<uint32_t>(std::min<uint64_t>(uint64_t(X + 1) * w_, from + ow_) - from);
        }
    }

    void AddRow(const uint8_t* rgba) {
        std::fill(across_.begin(), across_.end(), 0u);
        for (int x = 0; x < w_; ++x, rgba += 4) {
            const size_t X = to_[static_cast<size_t>(x)];
            const uint32_t a = split_[static_cast<size_t>(x)];
            const uint32_t b = static_cast<uint32_t>(ow_) - a;
            uint32_t* s = &across_[X * 4];
            for (int i = 0; i < 4; ++i) s[i] += rgba[i] * a;
            if (b)
                for (int i = 0; i < 4; ++i) s[4 + i] += rgba[i] * b;
        }
        const uint64_t from = uint64_t(y_) * oh_;
        const uint64_t end = uint64_t(outY_ + 1) * h_;
        const uint64_t a = std::min<uint64_t>(end, from + oh_) - from;
        for (size_t i = 0; i < across_.size(); ++i) now_[i] += uint64_t(across_[i]) * a;
        if (from + oh_ >= end) {
            emit();
            const uint64_t b = from + oh_ - end;
            for (size_t i = 0; i < across_.size(); ++i) now_[i] = uint64_t(across_[i]) * b;
        }
        ++y_;
    }

  private:
    void emit() {
        if (outY_ >= oh_) return;
        uint8_t* row = bottomRow_ + static_cast<size_t>(oh_ - 1 - outY_) * ow_ * 4;
        for (size_t i = 0; i < now_.size(); ++i)
            row[i] = static_cast<uint8_t>(std::min(255.0, double(now_[i]) * scale_ + 0.5));
        ++outY_;
    }

    const int w_, h_, ow_, oh_;
    uint8_t* bottomRow_;
    std::vector<uint32_t> to_;      // the output column a source column starts in
    std::vector<uint32_t> split_;   // how much of it lies there; the rest lies in the next
    std::vector<uint32_t> across_;  // one source row's sums per output column
    std::vector<uint64_t> now_;     // the output row being summed
    const double scale_;
    int y_ = 0;
    int outY_ = 0;
};

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool cutShort;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings do not stop the decode; running out of data does not either (the decoder fills the
// rest grey), so that one is remembered: a picture with rows missing is refused.
void onJpegMessage(j_common_ptr c, int level) {
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError*>(c->err)->cutShort = true;
}

// Creating the decoder allocates, and can fail like any later call.
bool jpegHeader(jpeg_decompress_struct* c, JpegError* e, const uint8_t* bytes, size_t size) {
    if (setjmp(e->jump)) return false;
    jpeg_create_decompress(c);
    jpeg_mem_src(c, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(c, TRUE);
    return true;
}

// CMYK ink values to RGBA in place: each colour is what its ink and the black ink leave of
// white. Adobe's files store 255 - ink.
void cmykToRgba(uint8_t* px, int width, bool inverted) {
    for (int x = 0; x < width; ++x, px += 4) {
        auto left = [&](int i) { return inverted ? int(px[i]) : 255 - int(px[i]); };
        const int k = left(3);
        const int c = left(0), m = left(1), y = left(2);
        px[0] = static_cast<uint8_t>((c * k + 127) / 255);
        px[1] = static_cast<uint8_t>((m * k + 127) / 255);
        px[2] = static_cast<uint8_t>((y * k + 127) / 255);
        px[3] = 255;
    }
}

enum class Stage { Done, Failed, Cancelled };

// What a decode ended with: the texture it filled, or null with `error` saying why.
template <class Failed>
std::shared_ptr<Texture2D> Outcome(Stage stage, std::shared_ptr<Texture2D> tex, std::string& error,
                                   Failed failed) {
    switch (stage) {
        case Stage::Failed:
            return failed();
        case Stage::Cancelled:
            error = kCancelled;
            return nullptr;
        case Stage::Done:
            break;
    }
    return tex;
}

// `rowOf(i)` is where the picture's i-th row from the top goes: textures keep the bottom row
// first, so that is the texture's row height - 1 - i.
Stage jpegPixels(jpeg_decompress_struct* c, JpegError* e, uint8_t* bottomRow, size_t stride,
                 JDIMENSION height, const std::atomic<bool>* cancel) {
    if (setjmp(e->jump)) return Stage::Failed;
    const bool cmyk = c->out_color_space == JCS_CMYK;
    const bool inverted = c->saw_Adobe_marker;
    jpeg_start_decompress(c);
    // The rows go into a texture of the size worked out before the start.
    if (size_t(c->output_width) * 4 != stride || c->output_height != height)
        ERREXIT(c, JERR_BAD_DCTSIZE);
    const JDIMENSION h = c->output_height;
    JSAMPROW rows[kRowBatch];
    while (c->output_scanline < h) {
        if (cancelled(cancel)) return Stage::Cancelled;
        const JDIMENSION first = c->output_scanline;
        const int n = static_cast<int>(std::min<JDIMENSION>(kRowBatch, h - first));
        for (int i = 0; i < n; ++i)
            rows[i] = bottomRow + (h - 1 - (first + static_cast<JDIMENSION>(i))) * stride;
        const JDIMENSION got = jpeg_read_scanlines(c, rows, static_cast<JDIMENSION>(n));
        if (cmyk)
            for (JDIMENSION i = 0; i < got; ++i)
                cmykToRgba(rows[i], static_cast<int>(c->output_width), inverted);
        if (got == 0) break;
    }
    jpeg_finish_decompress(c);
    return Stage::Done;
}

// Only the output size is worked out here; it can fail like any other call.
bool jpegScale(jpeg_decompress_struct* c, JpegError* e, unsigned num) {
    if (setjmp(e->jump)) return false;
    c->scale_num = num;
    c->scale_denom = 8;
    jpeg_calc_output_dimensions(c);
    return true;
}

std::shared_ptr<Texture2D> decodeJpeg(const uint8_t* bytes, size_t size, std::string& error,
                                      const std::atomic<bool>* cancel, uint64_t pixelBudget) {
    jpeg_decompress_struct c{};
    JpegError e{};
    c.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = onJpegError;
    e.mgr.emit_message = onJpegMessage;
    // Safe on a decoder that was never created: it has no memory yet.
    struct Destroy {
        jpeg_decompress_struct* c;
        ~Destroy() { jpeg_destroy_decompress(c); }
    } destroy{&c};

    auto failed = [&]() -> std::shared_ptr<Texture2D> {
        error = e.cutShort ? "the JPEG picture is cut short"
                           : std::string("image does not decode: ") + e.message;
        return nullptr;
    };
    if (!jpegHeader(&c, &e, bytes, size)) return failed();
    if (tooLarge(c.image_width, c.image_height)) {
        error = tooLargeText(c.image_width, c.image_height);
        return nullptr;
    }
    const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    c.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    const int fullW = static_cast<int>(c.image_width);
    const int fullH = static_cast<int>(c.image_height);
    // The decoder scales inside its inverse DCT, by n/8; a picture that fits is left as it was.
    const int eighths = scaleEighths(fullW, fullH, pixelBudget);
    if (eighths < 8 && !jpegScale(&c, &e, static_cast<unsigned>(eighths))) return failed();
    const int w = eighths < 8 ? static_cast<int>(c.output_width) : fullW;
    const int h = eighths < 8 ? static_cast<int>(c.output_height) : fullH;
    auto tex = std::make_shared<Texture2D>(w, h);
    const size_t stride = static_cast<size_t>(w) * 4;
    auto* base = reinterpret_cast<uint8_t*>(tex->pixels32().data());
    const Stage stage = jpegPixels(&c, &e, base, stride, static_cast<JDIMENSION>(h), cancel);
    if (stage == Stage::Done && e.cutShort) return failed();
    return Outcome(stage, std::move(tex), error, failed);
}

// ---- PNG ----

struct PngSource {
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

struct PngFailure {
    char message[256];
};

void onPngError(png_structp p, png_const_charp message) {
    auto* f = static_cast<PngFailure*>(png_get_error_ptr(p));
    std::snprintf(f->message, sizeof f->message, "%s", message ? message : "PNG error");
    png_longjmp(p, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp p, png_bytep out, size_t n) {
    auto* s = static_cast<PngSource*>(png_get_io_ptr(p));
    if (n > s->size - s->at) png_error(p, "the PNG picture is cut short");
    std::memcpy(out, s->bytes + s->at, n);
    s->at += n;
}

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    bool interlaced;
    int passes;
};

bool pngHeader(png_structp p, png_infop info, PngHeader* out) {
    if (setjmp(png_jmpbuf(p))) return false;
    png_read_info(p, info);
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(p, info, &out->width, &out->height, &depth, &type, &interlace, nullptr, nullptr);
    out->interlaced = interlace != PNG_INTERLACE_NONE;
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(p);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(p);
    const bool trns = png_get_valid(p, info, PNG_INFO_tRNS) != 0;
    if (trns) png_set_tRNS_to_alpha(p);
    if (depth == 16) png_set_strip_16(p);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(p);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
    // An interlaced picture comes in seven passes over every row. libpng sizes its row work
    // when the info is updated: asked for the passes any later, it reads them as whole rows and
    // refuses every interlaced file.
    out->passes = png_set_interlace_handling(p);
    png_read_update_info(p, info);
    if (png_get_rowbytes(p, info) != static_cast<size_t>(out->width) * 4)
        png_error(p, "unexpected row layout");
    return true;
}

// `rows` holds a pointer per picture row, top row first (into the texture's rows, flipped).
Stage pngPixels(png_structp p, png_bytepp rows, png_uint_32 height, int passes,
                const std::atomic<bool>* cancel) {
    if (setjmp(png_jmpbuf(p))) return Stage::Failed;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; y += kRowBatch) {
            if (cancelled(cancel)) return Stage::Cancelled;
            const png_uint_32 n = std::min<png_uint_32>(kRowBatch, height - y);
            png_read_rows(p, rows + y, nullptr, n);
        }
    return Stage::Done;
}

// A picture over the budget, not interlaced: each batch of rows is read into `batch` (room for
// kRowBatch rows) and averaged into the smaller picture at once.
Stage pngPixelsShrunk(png_structp p, uint8_t* batch, size_t stride, png_uint_32 height,
                      AreaShrink* shrink, const std::atomic<bool>* cancel) {
    if (setjmp(png_jmpbuf(p))) return Stage::Failed;
    png_bytep rows[kRowBatch];
    for (png_uint_32 y = 0; y < height; y += kRowBatch) {
        if (cancelled(cancel)) return Stage::Cancelled;
        const png_uint_32 n = std::min<png_uint_32>(kRowBatch, height - y);
        for (png_uint_32 i = 0; i < n; ++i) rows[i] = batch + i * stride;
        png_read_rows(p, rows, nullptr, n);
        for (png_uint_32 i = 0; i < n; ++i) shrink->AddRow(rows[i]);
    }
    return Stage::Done;
}

std::shared_ptr<Texture2D> decodePng(const uint8_t* bytes, size_t size, std::string& error,
                                     const std::atomic<bool>* cancel, uint64_t pixelBudget) {
    // The header's size, read where every PNG keeps it, before libpng sees the picture: its own
    // limits would refuse with other words, or not at all below a million pixels a side.
    if (size >= 24 && std::memcmp(bytes + 12, "IHDR", 4) == 0) {
        auto be32 = [&](size_t at) {
            return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                   uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
        };
        if (tooLarge(be32(16), be32(20))) {
            error = tooLargeText(be32(16), be32(20));
            return nullptr;
        }
    }
    PngFailure failure{};
    png_structp p =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (!p) {
        error = "image does not decode: out of memory";
        return nullptr;
    }
    png_infop info = png_create_info_struct(p);
    struct Destroy {
        png_structp* p;
        png_infop* info;
        ~Destroy() { png_destroy_read_struct(p, info, nullptr); }
    } destroy{&p, &info};
    if (!info) {
        error = "image does not decode: out of memory";
        return nullptr;
    }
    PngSource source{bytes, size, 0};
    png_set_read_fn(p, &source, pngRead);
    // Text and profile chunks are inflated whole; a few hundred bytes can claim gigabytes.
    png_set_chunk_malloc_max(p, 8u << 20);
    auto failed = [&]() -> std::shared_ptr<Texture2D> {
        error = std::string("image does not decode: ") + failure.message;
        return nullptr;
    };
    PngHeader header{};
    if (!pngHeader(p, info, &header)) return failed();
    if (tooLarge(header.width, header.height)) {
        error = tooLargeText(header.width, header.height);
        return nullptr;
    }
    const int w = static_cast<int>(header.width);
    const int h = static_cast<int>(header.height);
    const size_t stride = static_cast<size_t>(w) * 4;
    const Size out = ScaledSize(w, h, pixelBudget);
    if (out.width == w && out.height == h) {
        auto tex = std::make_shared<Texture2D>(w, h);
        auto* base = reinterpret_cast<uint8_t*>(tex->pixels32().data());
        std::vector<png_bytep> rows(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            rows[static_cast<size_t>(y)] = base + static_cast<size_t>(h - 1 - y) * stride;
        return Outcome(pngPixels(p, rows.data(), header.height, header.passes, cancel),
                       std::move(tex), error, failed);
    }
    auto tex = std::make_shared<Texture2D>(out.width, out.height);
    AreaShrink shrink(w, h, *tex);
    if (!header.interlaced) {
        std::vector<uint8_t> batch(stride * kRowBatch);
        return Outcome(pngPixelsShrunk(p, batch.data(), stride, header.height, &shrink, cancel),
                       std::move(tex), error, failed);
    }
    // Seven passes each leave a part of every row: the whole picture is read before any row is
    // complete.
    std::vector<uint8_t> whole(stride * static_cast<size_t>(h));
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = whole.data() + y * stride;
    const Stage stage = pngPixels(p, rows.data(), header.height, header.passes, cancel);
    if (stage == Stage::Done)
        for (int y = 0; y < h; ++y) shrink.AddRow(rows[static_cast<size_t>(y)]);
    return Outcome(stage, std::move(tex), error, failed);
}

void pngWrite(png_structp p, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
    out->insert(out->end(), data, data + n);
}

void pngFlush(png_structp) {}

bool pngEncode(png_structp p, png_infop info, png_bytepp rows, png_uint_32 w, png_uint_32 h) {
    if (setjmp(png_jmpbuf(p))) return false;
    png_set_IHDR(p, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    png_write_image(p, rows);
    png_write_end(p, nullptr);
    return true;
}

bool jpegEncode(jpeg_compress_struct* c, JpegError* e, unsigned char** mem, unsigned long* memSize,
                const uint8_t* bottomRow, int width, int height, int quality) {
    const size_t stride = static_cast<size_t>(width) * 4;
    if (setjmp(e->jump)) return false;
    jpeg_create_compress(c);
    jpeg_mem_dest(c, mem, memSize);
    c->image_width = static_cast<JDIMENSION>(width);
    c->image_height = static_cast<JDIMENSION>(height);
    c->input_components = 4;
    c->in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, quality, TRUE);
    jpeg_start_compress(c, TRUE);
    const JDIMENSION h = c->image_height;
    while (c->next_scanline < h) {
        // The library reads rows it is given; it never writes them.
        JSAMPROW row = const_cast<uint8_t*>(bottomRow + (h - 1 - c->next_scanline) * stride);
        jpeg_write_scanlines(c, &row, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

}  // namespace

Size ScaledSize(int width, int height, uint64_t pixelBudget) {
    const int n = scaleEighths(width, height, pixelBudget);
    if (n == 8) return {width, height};
    return {static_cast<int>((int64_t(width) * n + 7) / 8),
            static_cast<int>((int64_t(height) * n + 7) / 8)};
}

std::shared_ptr<Texture2D> Decode(const uint8_t* bytes, size_t size, std::string& error,
                                  const std::atomic<bool>* cancel, uint64_t pixelBudget) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    error.clear();
    if (!bytes || size == 0) {
        error = "no image data";
        return nullptr;
    }
    if (size >= 8 && std::memcmp(bytes, kPng, 8) == 0)
        return decodePng(bytes, size, error, cancel, pixelBudget);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return decodeJpeg(bytes, size, error, cancel, pixelBudget);
    // Only the two formats the game's pictures come in are decoded: every other decoder is one
    // more way for a few bytes to claim gigabytes.
    error = "image does not decode: Unsupported image format";
    return nullptr;
}

std::vector<uint8_t> EncodePng(const Texture2D& texture) {
    std::vector<uint8_t> out;
    const int w = texture.width();
    const int h = texture.height();
    if (w == 0 || h == 0) return out;
    PngFailure failure{};
    png_structp p =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (!p) return out;
    png_infop info = png_create_info_struct(p);
    struct Destroy {
        png_structp* p;
        png_infop* info;
        ~Destroy() { png_destroy_write_struct(p, info); }
    } destroy{&p, &info};
    if (!info) return out;
    // Files keep the top row first.
    auto* base =
        const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(texture.GetPixels32().data()));
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] = base + static_cast<size_t>(h - 1 - y) * w * 4;
    png_set_write_fn(p, &out, pngWrite, pngFlush);
    if (!pngEncode(p, info, rows.data(), static_cast<png_uint_32>(w), static_cast<png_uint_32>(h)))
        out.clear();
    return out;
}

std::vector<uint8_t> EncodeJpeg(const Texture2D& texture, int quality) {
    std::vector<uint8_t> out;
    if (texture.width() == 0 || texture.height() == 0) return out;
    jpeg_compress_struct c{};
    JpegError e{};
    c.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = onJpegError;
    e.mgr.emit_message = onJpegMessage;
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    const auto* base = reinterpret_cast<const uint8_t*>(texture.GetPixels32().data());
    if (jpegEncode(&c, &e, &mem, &memSize, base, texture.width(), texture.height(),
                   std::clamp(quality, 1, 100)))
        out.assign(mem, mem + memSize);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

}  // namespace engine::image_codec
