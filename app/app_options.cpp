/*
 * Turns an argument list into a filled options struct or one error message. A single pass runs
 * left to right, an option that needs a value takes the argument after it, and numbers go through
 * strict parsers before their range checks. The first fault ends the pass and leaves the options
 * read before it in the result, so the error has to be looked at first. A repeated option
 * overwrites the earlier one. Asking for help only sets a flag; the usage text is built
 * separately.
 */
#include "app/app_options.h"

#include <charconv>

namespace app {

namespace {

// The whole string must be a number: "12a" stops at the a, so p is not end and it fails, though
// out already holds 12. Blanks, a leading plus and values beyond int fail too.
bool parseInt(const std::string& s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Ignores the locale, so the decimal sign is a dot, but accepts "inf" and "nan"; callers have to
// check the range.
bool parseFloat(const std::string& s, float& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// The largest window or offscreen screen we accept: beyond it the software target alone would
// take gigabytes.
constexpr int kMaxSide = 16384;

}  // namespace

std::string AppUsage() {
    return "usage: tessellar [options]\n"
           "  --headless          run without a window (offscreen, fixed 1/60 s frames)\n"
           "  --frames N          stop after N frames (headless default: 120)\n"
           "  --screenshot FILE   save the last frame as a PNG file\n"
           "  --data-dir DIR      where the game keeps its files\n"
           "  --size WxH          screen size in pixels, e.g. 2400x1080\n"
           "  --dpi N             dots per inch, e.g. 400\n"
           "  --scene NAME        scene to start\n"
           "  --software          draw in software even when a GPU is available\n"
           "  --touch             headless: act as a touch screen device\n"
           "  --picture FILE      play a puzzle of this picture file (PNG or JPEG)\n"
           "  --server URL        game server endpoint: https://..., or http:// on this machine\n"
#ifdef TESSELLAR_EMBEDDED_SERVER
           "                      (also TESSELLAR_SERVER). With none, the game runs its own\n"
           "                      server on 127.0.0.1, its data in DATA_DIR/server, with a\n"
           "                      demo catalogue; it cannot send mail (no password recovery)\n"
           "  --no-embedded-server  play offline instead of running the game's own server\n"
#else
           "                      (also TESSELLAR_SERVER)\n"
#endif
           "  --help              this text\n";
}

// Expects args without the program's name, which would be refused as an unknown option.
ParseResult ParseAppOptions(const std::vector<std::string>& args) {
    ParseResult r;
    AppOptions& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index onto the value, so the next round starts after it. The value
        // is taken whatever it looks like: "--frames -1" gets as far as the range check.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--software") {
            o.software = true;
        } else if (a == "--touch") {
            o.touch = true;
        } else if (a == "--no-embedded-server") {
            // Accepted in every build, though the usage text lists it only when the embedded
            // server is compiled in.
            o.noEmbeddedServer = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            int n = 0;
            if (!parseInt(v, n) || n < 0) {
                r.error = "--frames needs a whole number of frames, not \"" + v + "\"";
                return r;
            }
            o.frames = n;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return r;
            if (o.screenshot.empty()) {
                r.error = "--screenshot needs a file name";
                return r;
            }
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return r;
            if (o.dataDir.empty()) {
                r.error = "--data-dir needs a directory";
                return r;
            }
        } else if (a == "--size") {
            if (!value(v)) return r;
            // "2400x1080" splits into 2400 and 1080; a second x, as in "2400x1080x2", stays in the
            // height and makes parseInt fail.
            const size_t x = v.find_first_of("xX");
            int w = 0, h = 0;
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) ||
                !parseInt(v.substr(x + 1), h) || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
                r.error =
                    "--size needs WIDTHxHEIGHT in pixels (1 to 16384 each), not \"" + v + "\"";
                return r;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--dpi") {
            if (!value(v)) return r;
            float d = 0;
            // Written as !(d > 0) so that nan fails too; the upper limit stops inf.
            if (!parseFloat(v, d) || !(d > 0) || d > 10000) {
                r.error = "--dpi needs a positive number, not \"" + v + "\"";
                return r;
            }
            o.dpi = d;
        } else if (a == "--scene") {
            if (!value(o.scene)) return r;
        } else if (a == "--picture") {
            if (!value(o.picture)) return r;
            if (o.picture.empty()) {
                r.error = "--picture needs a picture file";
                return r;
            }
        } else if (a == "--server") {
            if (!value(o.server)) return r;
            // Empty is the struct's mark for an option not given, so an explicit empty value would
            // otherwise pass unnoticed.
            if (o.server.empty()) {
                r.error = "--server needs the server's URL";
                return r;
            }
        } else {
            r.error = "unknown option \"" + a + "\"";
            return r;
        }
    }
    return r;
}

}  // namespace app
