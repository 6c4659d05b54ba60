/*
 * Reads the size of PNG and JPEG pictures, decodes them to RGB, shrinks them and writes JPEG.
 * pictureSize walks the header bytes itself, without the libraries, so it is cheap but says
 * nothing about the pixels behind them. decodePicture picks the decoder by the leading bytes and
 * may return more than minWidth, so shrinkToWidth does the last step down to an exact width before
 * encodeJpeg. Both JPEG paths share one error scheme: libjpeg reports a fatal error by calling
 * onJpegError, which jumps back into the function that called setjmp.
 */
#include "picture_codec.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

namespace gs {
namespace {

bool isPng(const std::string& b) {
    return b.size() > 8 && b.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0;
}
bool isJpeg(const std::string& b) {
    return b.size() > 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
           static_cast<unsigned char>(b[1]) == 0xD8;
}
// char may be signed: without this cast a byte such as 0xFF would become -1 and spoil the shifts
// and comparisons built on it.
unsigned byteAt(const std::string& b, std::size_t i) {
    return static_cast<unsigned char>(b[i]);
}

// libjpeg's default error handler ends the process; a damaged file must only fail its import.
struct JpegError {
    // Must stay the first member: libjpeg only knows a pointer to mgr, and onJpegError casts that
    // pointer back to the whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
[[noreturn]] void onJpegError(j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}
// Warnings (corrupt data, a file cut short) are counted, not printed: the decoder papers over
// them with grey, which a check of the file must not take for a picture.
void quietJpeg(j_common_ptr c, int level) {
    // Warnings come with a negative level; trace messages, at zero or above, are dropped.
    // decodeJpeg reads the count at the end.
    if (level < 0) ++c->err->num_warnings;
}

bool decodeJpeg(const std::string& bytes, int minWidth, Pixels& out) {
    jpeg_decompress_struct c{};
    JpegError e{};
    c.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = onJpegError;
    e.mgr.emit_message = quietJpeg;
    // Set before the first libjpeg call that can fail, because the handler has nowhere to jump
    // until then. setjmp returns 0 on the way in and 1 when an error comes back here.
    if (setjmp(e.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&c, TRUE);
    // Set after the header is read, since reading it fills in default output settings. A file
    // libjpeg cannot convert to RGB, such as a CMYK one, fails through the error handler.
    c.out_color_space = JCS_RGB;
    // The DCT can hand out 1/2, 1/4 or 1/8 of the size for a fraction of the work.
    c.scale_num = 1;
    c.scale_denom = 1;
    // Tries the strongest reduction first and rounds up as libjpeg does. For an image 4000 wide
    // and minWidth 900, 1/8 gives 500, too narrow, and 1/4 gives 1000, so 4 is chosen. If none
    // fits, the full size stays.
    for (unsigned d : {8u, 4u, 2u}) {
        if (minWidth > 0 && (c.image_width + d - 1) / d >= static_cast<unsigned>(minWidth)) {
            c.scale_denom = d;
            break;
        }
    }
    jpeg_start_decompress(&c);
    out.width = static_cast<int>(c.output_width);
    out.height = static_cast<int>(c.output_height);
    out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(c.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    // Read after the finish call, which reads on to the end marker and can still add warnings. One
    // warning is enough to reject the picture.
    const bool clean = e.mgr.num_warnings == 0;
    jpeg_destroy_decompress(&c);
    return clean;
}

bool decodePng(const std::string& bytes, Pixels& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // Set after the begin call, which stores the file's own format here. libpng then converts
    // palette, grey and 16-bit images to 8-bit RGB, and the buffer size below depends on this
    // choice.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // Transparent parts show on white, as a picture on a page would.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace

std::optional<PictureSize> pictureSize(const std::string& b) {
    if (isPng(b)) {
        // The signature takes 8 bytes, the chunk length 4 and the chunk name 4, so the width
        // starts at 16, the height at 20, and 24 bytes are needed.
        if (b.size() < 24) return std::nullopt;
        auto be32 = [&](std::size_t i) {
            return static_cast<int>((byteAt(b, i) << 24) | (byteAt(b, i + 1) << 16) |
                                    (byteAt(b, i + 2) << 8) | byteAt(b, i + 3));
        };
        return PictureSize{be32(16), be32(20)};
    }
    if (!isJpeg(b)) return std::nullopt;
    // Starts after the two opening bytes and hops from segment to segment until a frame header
    // gives the size.
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (byteAt(b, i) != 0xFF) return std::nullopt;
        unsigned marker = byteAt(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone, with no length after them, so only their two bytes are
        // skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        std::size_t length = (byteAt(b, i + 2) << 8) | byteAt(b, i + 3);
        // Frame headers use 0xC0 to 0xCF, except three codes in that range that mark other
        // segments, such as 0xC4 for Huffman tables.
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 9 > b.size()) return std::nullopt;
            int height = static_cast<int>((byteAt(b, i + 5) << 8) | byteAt(b, i + 6));
            int width = static_cast<int>((byteAt(b, i + 7) << 8) | byteAt(b, i + 8));
            return PictureSize{width, height};
        }
        if (length < 2) return std::nullopt;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next one at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

// minWidth only affects JPEG; a PNG is decoded at full size.
std::optional<Pixels> decodePicture(const std::string& bytes, int minWidth) {
    Pixels out;
    bool ok =
        isPng(bytes) ? decodePng(bytes, out) : isJpeg(bytes) && decodeJpeg(bytes, minWidth, out);
    if (!ok || out.width <= 0 || out.height <= 0) return std::nullopt;
    return out;
}

Pixels shrinkToWidth(const Pixels& in, int maxWidth) {
    if (in.width <= maxWidth || maxWidth <= 0) return in;
    Pixels out;
    out.width = maxWidth;
    // Multiplied in 64 bits so large pictures do not overflow, and kept at 1 or more so a very
    // flat picture does not vanish. 4000x3000 at maxWidth 1000 gives 750.
    out.height =
        std::max(1, static_cast<int>(static_cast<long long>(in.height) * maxWidth / in.width));
    out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
    // Each output pixel averages the block of source pixels it covers, so fine detail (leaves,
    // ripples) turns into its mean colour rather than into aliasing.
    for (int y = 0; y < out.height; ++y) {
        int y0 = static_cast<int>(static_cast<long long>(y) * in.height / out.height);
        int y1 = std::max(y0 + 1,
                          static_cast<int>(static_cast<long long>(y + 1) * in.height / out.height));
        for (int x = 0; x < out.width; ++x) {
            // Blocks meet without gap or overlap even when the ratio is not whole: 5 columns
            // shrunk to 2 are split into 0-1 and 2-4.
            int x0 = static_cast<int>(static_cast<long long>(x) * in.width / out.width);
            int x1 = std::max(
                x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * in.width / out.width));
            unsigned long sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* p =
                    in.rgb.data() + (static_cast<std::size_t>(sy) * in.width + x0) * 3;
                for (int sx = x0; sx < x1; ++sx, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            unsigned long n =
                static_cast<unsigned long>(y1 - y0) * static_cast<unsigned long>(x1 - x0);
            std::uint8_t* q = out.rgb.data() + (static_cast<std::size_t>(y) * out.width + x) * 3;
            // Adding half of n rounds to the nearest value: a sum of 10 over 4 pixels gives 3, not
            // 2.
            for (int k = 0; k < 3; ++k) q[k] = static_cast<std::uint8_t>((sum[k] + n / 2) / n);
        }
    }
    return out;
}

// Returns an empty string when libjpeg reports an error, so callers must check for it.
std::string encodeJpeg(const Pixels& pixels, int quality) {
    jpeg_compress_struct c{};
    JpegError e{};
    c.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = onJpegError;
    e.mgr.emit_message = quietJpeg;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(e.jump)) {
        jpeg_destroy_compress(&c);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(pixels.width);
    c.image_height = static_cast<JDIMENSION>(pixels.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it has to be set first; the quality comes after,
    // as the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            pixels.rgb.data() + static_cast<std::size_t>(c.next_scanline) * pixels.width * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // Copied only after the finish call, which flushes the last bytes and settles buffer and size.
    // libjpeg leaves the buffer to the caller, hence the separate free.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

}  // namespace gs
