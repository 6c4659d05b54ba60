/*
 * Finds font faces, opens them, measures glyphs and renders them to alpha bitmaps. One
 * process-wide Library holds the state the static methods share: chains by request, open fonts by
 * face, size and style, and faces that would not open. Chain or ChainForFile gives the candidates,
 * FaceFor picks one for a character, and Open yields the Font that Metrics, Kerning and
 * RenderGlyph take. A call that opens a face can empty the font cache, so no Font pointer may be
 * kept across one.
 */
#include "engine/ui/font_library.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "engine/core/log.h"
#include "engine/ui/utf8.h"

namespace engine {

// Plain wrapper with no destructor: deleting it does not close ttf, which is left to
// Library::closeAll.
class Font {
  public:
    explicit Font(TTF_Font* f) : ttf(f) {}
    TTF_Font* ttf;
};

namespace {

// Style is part of the key because Open sets it on the TTF_Font itself, so plain and synthetic
// bold text from one file need separate handles.
struct FontKey {
    std::string file;
    int index;
    int size;
    int style;
    bool operator<(const FontKey& o) const {
        return std::tie(file, index, size, style) < std::tie(o.file, o.index, o.size, o.style);
    }
};

struct Library {
    bool triedInit = false;
    bool ok = false;
    // Entries are never erased and map nodes do not move, so the references Chain hands out stay
    // valid as the map grows.
    std::map<std::string, std::vector<FontFace>> chains;
    std::map<FontKey, std::unique_ptr<Font>> fonts;
    // Keyed without the size: one failure stops later attempts to open that face at any size, and
    // closeAll does not forget it.
    std::map<std::pair<std::string, int>, bool> failedOpen;

    ~Library() {
        closeAll();
        // Fontconfig keeps its parsed configuration until told to let go; at exit that is the
        // only thing left of it (and a leak checker would report it otherwise).
        if (ok) FcFini();
    }
    void closeAll() {
        // After someone else shut SDL_ttf down its faces are gone already.
        if (TTF_WasInit())
            for (auto& [k, f] : fonts)
                if (f) TTF_CloseFont(f->ttf);
        fonts.clear();
    }
    // Tries once and remembers the outcome, so a failed start is logged a single time and later
    // calls just return false.
    bool init() {
        if (triedInit) return ok;
        triedInit = true;
        if (!TTF_WasInit() && TTF_Init() != 0) {
            Log::Error(std::string("Fonts: SDL_ttf did not start: ") + TTF_GetError());
            return false;
        }
        if (!FcInit()) {
            Log::Error("Fonts: fontconfig did not start");
            return false;
        }
        ok = true;
        return true;
    }
};

Library& lib() {
    static Library l;
    return l;
}

// Collections can hold dozens of faces; a chain this long already covers every script we draw.
constexpr size_t kMaxChain = 12;
constexpr size_t kMaxOpenFonts = 64;

std::vector<FontFace> queryChain(const std::string& family, const std::string& lang, bool bold,
                                 bool italic) {
    std::vector<FontFace> out;
    FcPattern* pat = FcPatternCreate();
    if (!pat) return out;
    FcPatternAddString(
        pat, FC_FAMILY,
        reinterpret_cast<const FcChar8*>(family.empty() ? "sans-serif" : family.c_str()));
    if (!lang.empty())
        FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions must run before the sort: they apply the configuration's rules and fill
    // in properties the pattern leaves unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    // FcTrue trims the list: a font adding no characters beyond those before it is dropped, which
    // saves places under kMaxChain for new coverage.
    FcFontSet* set = FcFontSort(nullptr, pat, FcTrue, nullptr, &res);
    if (set) {
        for (int i = 0; i < set->nfont && out.size() < kMaxChain; ++i) {
            FcPattern* f = set->fonts[i];
            FcChar8* file = nullptr;
            if (FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            FcBool scalable = FcTrue;
            FcPatternGetBool(f, FC_SCALABLE, 0, &scalable);
            // Scalable was only a preference in the pattern, so bitmap fonts can still turn up in
            // the result.
            if (!scalable) continue;
            FontFace face;
            face.file = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(f, FC_INDEX, 0, &face.index);
            FcChar8* fam = nullptr;
            if (FcPatternGetString(f, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
                face.family = reinterpret_cast<const char*>(fam);
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(f, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(f, FC_SLANT, 0, &slant);
            // The sort returns near matches too, so the face's own weight decides: for a bold
            // request, one at FC_WEIGHT_REGULAR is emboldened and one at FC_WEIGHT_BOLD is left
            // alone. Oblique faces count as slanted already.
            face.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
            face.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
            bool dup = false;
            for (auto& o : out) dup = dup || (o.file == face.file && o.index == face.index);
            if (!dup) out.push_back(std::move(face));
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pat);
    return out;
}

}  // namespace

bool FontLibrary::Available() {
    return lib().init();
}

const std::vector<FontFace>& FontLibrary::Chain(const std::string& family, const std::string& lang,
                                                bool bold, bool italic) {
    static const std::vector<FontFace> empty;
    Library& l = lib();
    if (!l.init()) return empty;
    std::string key = family + "|" + lang + "|" + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = l.chains.find(key);
    if (it != l.chains.end()) return it->second;
    auto chain = queryChain(family, lang, bold, italic);
    if (chain.empty()) Log::Warning("Fonts: no font found for '" + family + "' lang=" + lang);
    // An empty chain is cached as well, so its warning comes once per key.
    return l.chains.emplace(key, std::move(chain)).first->second;
}

const std::vector<FontFace>& FontLibrary::ChainForFile(const std::string& file,
                                                       const std::string& lang, bool bold,
                                                       bool italic) {
    Library& l = lib();
    // The "file:" prefix keeps these keys apart from the family keys in the same map.
    std::string key = "file:" + file + "|" + lang + "|" + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = l.chains.find(key);
    if (it != l.chains.end()) return it->second;
    std::vector<FontFace> chain;
    FontFace own;
    own.file = file;
    // The file's own weight and slant are not read, so the requested styles are always synthesised
    // for it.
    own.syntheticBold = bold;
    own.syntheticItalic = italic;
    chain.push_back(own);
    for (const FontFace& f : Chain("", lang, bold, italic)) chain.push_back(f);
    return l.chains.emplace(key, std::move(chain)).first->second;
}

Font* FontLibrary::Open(const FontFace& face, int pixelSize) {
    Library& l = lib();
    if (!l.init()) return nullptr;
    pixelSize = std::max(1, std::min(pixelSize, 1000));
    int style =
        (face.syntheticBold ? TTF_STYLE_BOLD : 0) | (face.syntheticItalic ? TTF_STYLE_ITALIC : 0);
    FontKey key{face.file, face.index, pixelSize, style};
    auto it = l.fonts.find(key);
    if (it != l.fonts.end()) return it->second.get();
    if (l.failedOpen.count({face.file, face.index})) return nullptr;
    // No order of use is recorded, so a full cache is emptied whole: with 64 fonts open, the next
    // new one closes them all and earlier Font pointers dangle. Hits return above and evict
    // nothing.
    if (l.fonts.size() >= kMaxOpenFonts) l.closeAll();
    TTF_Font* f = TTF_OpenFontIndex(face.file.c_str(), pixelSize, face.index);
    if (!f) {
        Log::Warning("Fonts: cannot open " + face.file + ": " + TTF_GetError());
        l.failedOpen[{face.file, face.index}] = true;
        return nullptr;
    }
    TTF_SetFontStyle(f, style);
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    return (l.fonts[key] = std::make_unique<Font>(f)).get();
}

int FontLibrary::LineSkip(const Font& font) {
    return TTF_FontLineSkip(font.ttf);
}

int FontLibrary::Ascent(const Font& font) {
    return TTF_FontAscent(font.ttf);
}

std::optional<GlyphMetrics> FontLibrary::Metrics(const Font& font, char32_t cp) {
    GlyphMetrics m;
    if (TTF_GlyphMetrics32(font.ttf, static_cast<Uint32>(cp), &m.minX, &m.maxX, &m.minY, &m.maxY,
                           &m.advance) != 0)
        return std::nullopt;
    return m;
}

int FontLibrary::Kerning(const Font& font, char32_t prev, char32_t next) {
    return TTF_GetFontKerningSizeGlyphs32(font.ttf, static_cast<Uint32>(prev),
                                          static_cast<Uint32>(next));
}

// On failure out keeps its previous contents, since the surface is checked before the first write.
bool FontLibrary::RenderGlyph(const Font& font, char32_t cp, GlyphBitmap& out) {
    SDL_Surface* surf =
        TTF_RenderGlyph32_Blended(font.ttf, static_cast<Uint32>(cp), SDL_Color{255, 255, 255, 255});
    if (!surf) return false;
    out.width = surf->w;
    out.height = surf->h;
    out.alpha.assign(static_cast<size_t>(surf->w) * surf->h, 0);
    // ARGB8888 keeps alpha in the top byte, so a pixel 0x80FFFFFF gives 0x80, or 128. Other
    // formats are decoded by SDL_GetRGBA.
    const bool fast = surf->format->format == SDL_PIXELFORMAT_ARGB8888;
    SDL_LockSurface(surf);
    for (int y = 0; y < surf->h; ++y) {
        // Surface rows are pitch bytes apart, which can exceed the pixels' own bytes, while the
        // output is packed at one byte per pixel.
        const uint8_t* row = static_cast<const uint8_t*>(surf->pixels) + y * surf->pitch;
        uint8_t* dst = out.alpha.data() + static_cast<size_t>(y) * surf->w;
        for (int x = 0; x < surf->w; ++x) {
            uint32_t px = 0;
            if (fast) {
                std::memcpy(&px, row + x * 4, 4);
                dst[x] = static_cast<uint8_t>(px >> 24);
            } else {
                Uint8 r, g, b, a;
                std::memcpy(&px, row + x * surf->format->BytesPerPixel,
                            surf->format->BytesPerPixel);
                SDL_GetRGBA(px, surf->format, &r, &g, &b, &a);
                dst[x] = a;
            }
        }
    }
    SDL_UnlockSurface(surf);
    SDL_FreeSurface(surf);
    return true;
}

// Faces that do not open are skipped. The 16-pixel fonts go into the shared cache and may evict
// others, so call this before opening the font to draw with, not after.
int FontLibrary::FaceFor(const std::vector<FontFace>& chain, char32_t cp) {
    // Coverage does not depend on the size: ask at one small size.
    for (size_t i = 0; i < chain.size(); ++i) {
        Font* f = Open(chain[i], 16);
        if (f && TTF_GlyphIsProvided32(f->ttf, static_cast<Uint32>(cp))) return static_cast<int>(i);
    }
    return -1;
}

// A character is added at each occurrence, so repeats stay in the result. With an empty chain,
// every counted character is missing.
std::u32string FontLibrary::MissingGlyphs(const std::string& text, const std::string& lang,
                                          const std::string& family) {
    const auto& chain = Chain(family, lang, false, false);
    std::u32string missing;
    for (char32_t c : utf8::Decode(text)) {
        if (c < 0x20 || utf8::IsSpace(c)) continue;
        if (FaceFor(chain, c) < 0) missing.push_back(c);
    }
    return missing;
}

// Chains and the record of failed faces survive this; every Font pointer still held becomes
// invalid.
void FontLibrary::ClearCache() {
    lib().closeAll();
}

}  // namespace engine
