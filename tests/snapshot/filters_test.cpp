// The fourteen filters: their list, how each runs its passes and temporaries, and their looks,
// each compared with a reference picture of our own.
//
// The references are written only on request: TESSELLAR_WRITE_SNAPSHOT_REFERENCES=1 ctest -R
// SnapshotLook (then open the PNGs in tests/snapshot/reference/ and look before committing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "content/demo_pictures.h"
#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "snapshot/pixel_work.h"
#include "snapshot/snapshot_filter.h"
#include "snapshot/snapshot_mode.h"
#include "snapshot/snapshot_shaders.h"
#include "tests/support/engine_reset.h"

namespace snapshot {
// Sizes read as 333x233 in a failure, not as raw bytes.
void PrintTo(const ImageSize& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}
}  // namespace snapshot

namespace snapshot::testing {
namespace {

using engine::Color;
using engine::Color32;
using engine::RenderTexture;
using engine::Texture2D;

// Each test works on a filter list of its own, which it may alter: the Game Boy test, for one,
// leaves the probe's name in a material and relies on the list being thrown away.
class FiltersTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        filters_ = SnapshotMode::MakeFilters();
    }
    // The filters go first, with whatever their materials still hold, then the pooled textures,
    // and the engine last.
    void TearDown() override {
        filters_.clear();
        RenderTexture::ClearPool();
        EngineTest::TearDown();
    }
    // ADD_FAILURE marks the test as failed but does not stop it, and a reference must refer to
    // something, so an unknown name goes on with the first filter. The list must not be empty. The
    // reference is good until filters_ is cleared.
    SnapshotFilter& Named(const std::string& name) {
        for (auto& f : filters_)
            if (f->GetName() == name) return *f;
        ADD_FAILURE() << "no filter " << name;
        return *filters_.front();
    }
    std::vector<std::unique_ptr<SnapshotFilter>> filters_;
};

enum class Kind { Base, Blur, Bloom, Neon, Pixel, CRT };

// A dynamic_cast to a pointer gives null when the type does not fit, so a filter drops through to
// the first class it belongs to. Base is the answer for a plain filter and also for a derived
// class that has no test here.
Kind KindOf(const SnapshotFilter& f) {
    // Most derived first: every NeonFilter is a BloomFilter, every CRTFilter a BaseFilter.
    if (dynamic_cast<const NeonFilter*>(&f)) return Kind::Neon;
    if (dynamic_cast<const BloomFilter*>(&f)) return Kind::Bloom;
    if (dynamic_cast<const BlurFilter*>(&f)) return Kind::Blur;
    if (dynamic_cast<const CRTFilter*>(&f)) return Kind::CRT;
    if (dynamic_cast<const PixelFilter*>(&f)) return Kind::Pixel;
    return Kind::Base;
}

// The order matters as much as the contents, since other code picks filters by position:
// SnapshotLook takes its filter by index, and stepping through the list in snapshot mode shows the
// names in this order.
TEST_F(FiltersTest, TheListInItsOrderWithItsShadersColoursAndInnerFilters) {
    struct Row {
        const char* name;
        Kind kind;
        const char* shader;
        Color color;
        const char* inner;  // the inner filter's shader, "" for none
    };
    const Row rows[] = {
        {"None", Kind::Base, "Snapshot/Base", Color::white(), ""},
        {"Greyscale", Kind::Base, "Snapshot/Greyscale", Color::white(), ""},
        {"Sepia Tone", Kind::Base, "Snapshot/Sepia", {1, 1, 0.79f}, ""},
        {"Blur (Full)", Kind::Blur, "Snapshot/GaussianBlur", Color::white(), ""},
        {"Blur (Edge)", Kind::Blur, "Snapshot/EdgeBlur", Color::white(), ""},
        {"Silhouette", Kind::Base, "Snapshot/Silhouette", {0.89f, 0.71f, 0.56f}, ""},
        {"Outlines", Kind::Base, "Snapshot/EdgeDetect", Color::white(), ""},
        {"Neon", Kind::Neon, "Snapshot/Bloom", {0, 1, 1}, "Snapshot/Neon"},
        {"Bloom", Kind::Bloom, "Snapshot/Bloom", Color::white(), ""},
        {"NES", Kind::CRT, "Snapshot/CRTScreen", {0.66f, 1, 1}, "Snapshot/PixelNES"},
        {"SNES", Kind::CRT, "Snapshot/CRTScreen", {0.8f, 1, 1}, "Snapshot/PixelSNES"},
        {"Game Boy", Kind::Pixel, "Snapshot/PixelGB", {0.61f, 0.73f, 0.06f}, ""},
        {"Painting", Kind::Base, "Snapshot/Painting", Color::white(), ""},
        {"Pride", Kind::Base, "Snapshot/Pride", Color::white(), ""},
    };
    // An ASSERT, because the loop indexes filters_ by row and a shorter list would be read past
    // its end.
    ASSERT_EQ(filters_.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const SnapshotFilter& f = *filters_[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(f.GetName(), r.name);
        EXPECT_EQ(KindOf(f), r.kind);
        EXPECT_EQ(f.mainMaterial->shaderName, r.shader);
        EXPECT_EQ(f.GetColor(), r.color);
        // The right name on the material is not enough; a shader must also be registered under it.
        EXPECT_TRUE(engine::Shader::Exists(r.shader));
        // Only the neon and CRT filters are asked for a second filter. For the others this stays
        // null and is compared as an empty name.
        const SnapshotFilter* inner = nullptr;
        if (auto* n = dynamic_cast<const NeonFilter*>(&f)) inner = n->neonFilter.get();
        if (auto* c = dynamic_cast<const CRTFilter*>(&f)) inner = c->pixelFilter.get();
        EXPECT_EQ(inner ? inner->mainMaterial->shaderName : "", r.inner);
        if (inner) {
            // The name and the tint belong to the outer filter; the inner one is nameless and
            // white.
            EXPECT_EQ(inner->GetName(), "");
            EXPECT_EQ(inner->GetColor(), Color::white());
        }
    }
}

TEST_F(FiltersTest, ParametersAreSetAtConstructionOnMaterialsOfTheirOwn) {
    SnapshotFilter& neon = Named("Neon");
    SnapshotFilter& bloom = Named("Bloom");
    // This compares the pointers, so two materials with equal contents still pass as different.
    EXPECT_NE(neon.mainMaterial, bloom.mainMaterial);
    // The two blurs and the two blooms share one kernel size.
    for (SnapshotFilter* f : {&Named("Blur (Full)"), &Named("Blur (Edge)"), &neon, &bloom})
        EXPECT_EQ(f->mainMaterial->GetFloat("_KernelSize"), 21) << f->GetName();
    EXPECT_EQ(neon.mainMaterial->GetFloat("_Spread"), 5);
    EXPECT_EQ(bloom.mainMaterial->GetFloat("_Spread"), 5);
    for (SnapshotFilter* f : {&Named("NES"), &Named("SNES")}) {
        EXPECT_FLOAT_EQ(f->mainMaterial->GetFloat("_Brightness"), 27) << f->GetName();
        EXPECT_FLOAT_EQ(f->mainMaterial->GetFloat("_Contrast"), 2.1f) << f->GetName();
    }
    // A change to one filter's material leaves the other's look alone.
    bloom.mainMaterial->SetFloat("_Spread", 1);
    EXPECT_EQ(neon.mainMaterial->GetFloat("_Spread"), 5);
}

// A shader of the test's own that notes what each pass was given.
struct Seen {
    int width, height;
    engine::FilterMode filter;
    int pass;
};

// Stands in for a real shader under a fixed name. The registered function holds this object's
// address, so the probe must stay where it was made, and the destructor takes the name back before
// that address goes stale. As the name is shared, only one probe should live at a time.
class ProbeShader {
  public:
    explicit ProbeShader(int passes = 1) {
        engine::Shader::Register(
            kName,
            [this](const Texture2D& src, RenderTexture& dst, const engine::Material&, int pass) {
                // Noted during the call, because a filter may give its temporary back to the pool
                // as soon as the pass is done.
                seen.push_back({src.width(), src.height(), src.filterMode, pass});
                // The picture is passed on unchanged, so a later pass has something defined to
                // read.
                engine::Graphics::Blit(src, dst);
            },
            passes);
    }
    ~ProbeShader() { engine::Shader::Unregister(kName); }
    static constexpr const char* kName = "Test/Probe";
    std::vector<Seen> seen;
};

// The small size is each side divided by 3 with the remainder dropped, then raised to at least 1:
// 1000 x 700 gives 333 x 233, and 2 x 5 gives 0 x 1, which becomes 1 x 1. The probe notes its
// source, so these checks show that the picture is already small when the shader reads it.
TEST_F(FiltersTest, PixelFilterReducesToAThirdWithNearestSamplingAndNeverBelowOnePixel) {
    struct Case {
        int w, h, smallW, smallH;
    };
    const Case cases[] = {
        {1000, 700, 333, 233},  // integer division
        {9, 6, 3, 2},
        {2, 5, 1, 1},  // narrower than the pixel size
        {1, 1, 1, 1},
    };
    ProbeShader probe;
    PixelFilter gameBoyLike("probe", Color::white(), ProbeShader::kName);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The probe outlives the cases, so the last case's notes must go before the count is
        // checked.
        probe.seen.clear();
        EXPECT_EQ(PixelFilter::IntermediateSize(c.w, c.h), (ImageSize{c.smallW, c.smallH}));
        auto src = RenderTexture::GetTemporary(c.w, c.h);
        auto dst = RenderTexture::GetTemporary(c.w, c.h);
        gameBoyLike.OnRenderImage(*src, *dst);
        // One entry means that the filter's shader ran once; a further pass at full size would
        // show up here as a second entry.
        ASSERT_EQ(probe.seen.size(), 1u);
        EXPECT_EQ(probe.seen[0].width, c.smallW);
        EXPECT_EQ(probe.seen[0].height, c.smallH);
        // Nearest sampling keeps each small pixel a hard-edged block when it is drawn large again.
        EXPECT_EQ(probe.seen[0].filter, engine::FilterMode::Point);
        RenderTexture::ReleaseTemporary(src);
        RenderTexture::ReleaseTemporary(dst);
    }
}

// The same sum as above, but through the filter from the real list, which shows that it is built
// as a pixel filter and keeps the usual pixel size.
TEST_F(FiltersTest, GameBoyOnAThousandBySevenHundredUsesThreeThirtyThreeByTwoThirtyThree) {
    SnapshotFilter& gameBoy = Named("Game Boy");
    ProbeShader probe;
    // The shader is looked up by the material's name when the filter runs, so changing the name is
    // enough to put the probe in its place.
    gameBoy.mainMaterial->shaderName = ProbeShader::kName;
    auto src = RenderTexture::GetTemporary(1000, 700);
    auto dst = RenderTexture::GetTemporary(1000, 700);
    gameBoy.OnRenderImage(*src, *dst);
    ASSERT_EQ(probe.seen.size(), 1u);
    EXPECT_EQ(probe.seen[0].width, 333);
    EXPECT_EQ(probe.seen[0].height, 233);
    RenderTexture::ReleaseTemporary(src);
    RenderTexture::ReleaseTemporary(dst);
}

// The probe replaces the shader of the filter's main material, so it sees that material's passes
// and no others. The order of its notes is the order in which the filter ran them.
TEST_F(FiltersTest, PassesRunInTheirOrderAndTemporariesGoBack) {
    struct Case {
        const char* filter;
        int passes;              // of the probe
        std::vector<int> order;  // passes the probe saw
    };
    const Case cases[] = {
        {"None", 1, {0}},
        {"Blur (Full)", 2, {0, 1}},
        {"Bloom", 4, {0, 1, 2, 3}},
        {"NES", 1, {0}},  // the screen look; the inner pixel filter keeps its own shader
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Made anew for each case, because the number of passes is fixed when the shader is
        // registered.
        ProbeShader probe(c.passes);
        SnapshotFilter& f = Named(c.filter);
        // Put back at the end of the case: once the probe is destroyed, its name leads to no
        // shader.
        const std::string shader = f.mainMaterial->shaderName;
        f.mainMaterial->shaderName = ProbeShader::kName;
        auto src = RenderTexture::GetTemporary(40, 30);
        auto dst = RenderTexture::GetTemporary(40, 30);
        f.OnRenderImage(*src, *dst);
        std::vector<int> order;
        for (const Seen& s : probe.seen) {
            order.push_back(s.pass);
            // This holds for NES too: its inner filter works at 40 / 3 = 13 by 30 / 3 = 10, but
            // the screen look is handed a picture of full size again.
            EXPECT_EQ(s.width, 40);  // every temporary has the frame's size
            EXPECT_EQ(s.height, 30);
        }
        EXPECT_EQ(order, c.order);
        RenderTexture::ReleaseTemporary(src);
        RenderTexture::ReleaseTemporary(dst);
        // The test's own two textures are back by now, so anything still counted is a temporary
        // that the filter kept.
        EXPECT_EQ(RenderTexture::pooledInUseCount(), 0);
        f.mainMaterial->shaderName = shader;
    }
}

TEST_F(FiltersTest, BloomAddsTheBlurredBrightPartsToItsSourceAndLetsGoOfIt) {
    // A dark frame with one white square: the glow spreads round the square, the dark far
    // corner stays dark, and the material holds no frame once the call is over.
    auto src = RenderTexture::GetTemporary(64, 64);
    auto dst = RenderTexture::GetTemporary(64, 64);
    // The square is 8 x 8, columns and rows 28 to 35, on a grey of 20.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            src->pixels32()[y * 64 + x] = (x >= 28 && x < 36 && y >= 28 && y < 36)
                                              ? Color32{255, 255, 255, 255}
                                              : Color32{20, 20, 20, 255};
    SnapshotFilter& bloom = Named("Bloom");
    bloom.OnRenderImage(*src, *dst);
    const auto at = [&](int x, int y) { return dst->GetPixels32()[y * 64 + x]; };
    // The source is already at 255 here, so the added glow must stop at the top of the range and
    // not wrap round.
    EXPECT_EQ(at(32, 32), (Color32{255, 255, 255, 255}));
    // Column 40 is five beyond the last white one and was 20 in the source; whatever is above that
    // came from the blur.
    EXPECT_GT(at(40, 32).r, 30);  // glow beside the square
    // The corner is 28 pixels from the square both ways. It must be exactly 20, so the grey itself
    // may add nothing: only the bright parts are blurred and added.
    EXPECT_EQ(at(0, 63), (Color32{20, 20, 20, 255}));
    // The source goes back to the pool just below and may be handed out again, so a pointer left
    // in the material would show some other picture.
    EXPECT_EQ(bloom.mainMaterial->GetTexture("_SrcTex"), nullptr);
    RenderTexture::ReleaseTemporary(src);
    RenderTexture::ReleaseTemporary(dst);
}

TEST_F(FiltersTest, BlursKeepAFlatPictureFlatAtEverySpacing) {
    // The weights sum to exactly 256 and the averaged samples to their mean: any rounding
    // slip shows as a frame that darkens or brightens.
    for (int spacing : {1, 2, 4, 7}) {
        for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
            SCOPED_TRACE(spacing);
            const int w = 37, h = 23;
            // The top of the range, its middle and a value near zero: 255 would show a sum that
            // overflows, 3 one that loses its fraction.
            std::vector<Color32> src(w * h, Color32{255, 128, 3, 255}), dst(w * h);
            std::vector<Color32> scratch(static_cast<size_t>(w) * BlurScratchRows(h, spacing));
            // A kernel of 21 reaches 10 samples each way, which at spacing 7 is 70 pixels, past
            // both sides of a 37 x 23 picture. What is taken for the samples beyond the edge must
            // keep the colour flat as well.
            Blur(src.data(), dst.data(), w, h, axis, 21, spacing, scratch.data());
            EXPECT_EQ(dst, src);
        }
    }
}

TEST_F(FiltersTest, AHorizontalBlurIsTheVerticalBlurOfThePictureTurned) {
    // The two axes average and blur by separate code; on a picture and its transpose they
    // must agree byte for byte, channels kept apart, also for samples wider than 256 pixels.
    for (int spacing : {1, 3, 4, 300}) {
        SCOPED_TRACE(spacing);
        // At spacing 300 the row is 700 pixels long, so that it still holds more than one whole
        // sample.
        const int w = spacing > 256 ? 700 : 61, h = 9;
        std::vector<Color32> src(static_cast<size_t>(w) * h), turned(src.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The casts keep the low eight bits, so the values jump: at x = 40, y = 0 red is
                // 280 - 256 = 24. Each channel follows a rule of its own, alpha included, so
                // channels that are mixed up do not match.
                const Color32 c{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(255 - x * 3),
                                static_cast<uint8_t>((x * x + y * 31) & 255),
                                static_cast<uint8_t>(x % 2 ? 255 : 90)};
                // The turned picture is h wide and w high, so pixel (x, y) moves to column y of
                // row x.
                src[static_cast<size_t>(y) * w + x] = c;
                turned[static_cast<size_t>(x) * h + y] = c;
            }
        std::vector<Color32> across(src.size()), down(src.size());
        // Sized for the turned picture, whose rows are h pixels long and whose height is w. The
        // horizontal blur takes no scratch and is given null.
        std::vector<Color32> scratch(static_cast<size_t>(h) * BlurScratchRows(w, spacing));
        Blur(src.data(), across.data(), w, h, Axis::Horizontal, 21, spacing, nullptr);
        Blur(turned.data(), down.data(), h, w, Axis::Vertical, 21, spacing, scratch.data());
        // ASSERT stops at the first pixel that differs; one slip could otherwise print thousands
        // of lines.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(across[static_cast<size_t>(y) * w + x],
                          down[static_cast<size_t>(x) * h + y])
                    << x << "," << y;
    }
}

TEST_F(FiltersTest, EveryFilterWritesEveryPixelOfTinyAndOddSizes) {
    // Sizes below a blur's reach, the pixel size and the Sobel reach, and odd ones; a filter
    // that leaves a pixel unwritten leaves the marker colour there.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 5}, {5, 2}, {3, 3}, {7, 4}};
    for (auto& f : filters_)
        for (auto [w, h] : sizes) {
            SCOPED_TRACE(f->GetName() + " " + std::to_string(w) + "x" + std::to_string(h));
            auto src = RenderTexture::GetTemporary(w, h);
            auto dst = RenderTexture::GetTemporary(w, h);
            // The red value wraps after a few pixels (7 * 40 = 280 becomes 24), which does no harm
            // as only alpha is checked.
            for (int i = 0; i < w * h; ++i)
                src->pixels32()[i] = {static_cast<uint8_t>(40 * i), 120, 200, 255};
            // A pooled texture may still hold the last filter's picture with its alpha of 255, and
            // a skipped pixel would then pass. The marker's alpha of 4 rules that out.
            std::fill(dst->pixels32().begin(), dst->pixels32().end(), Color32{1, 2, 3, 4});
            f->OnRenderImage(*src, *dst);
            for (const Color32& p : dst->GetPixels32()) EXPECT_EQ(p.a, 255);
            RenderTexture::ReleaseTemporary(src);
            RenderTexture::ReleaseTemporary(dst);
            EXPECT_EQ(RenderTexture::pooledInUseCount(), 0);
        }
}

// ---- looks ------------------------------------------------------------------------------------

// Big enough that the filters run in bands on the worker pool, small enough to check in.
constexpr int kLookWidth = 240;
// Changing either number means writing all the references again, since their size is asserted.
constexpr int kLookHeight = 160;

// Makes a name fit for a file and for a GoogleTest case: letters and digits in lower case, each
// run of other characters as one underscore, none at either end. "Blur (Full)" becomes
// "blur_full". Two filters whose names differ only in case or punctuation would share one
// reference file.
std::string Slug(const std::string& name) {
    std::string s;
    for (char c : name) {
        // isalnum is undefined for a negative value, and a plain char may be negative, hence the
        // cast.
        if (std::isalnum(static_cast<unsigned char>(c)))
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!s.empty() && s.back() != '_')
            s += '_';
    }
    while (!s.empty() && s.back() == '_') s.pop_back();
    return s;
}

// Taken from the source tree, so the result does not depend on the directory the test is run from.
std::filesystem::path ReferenceDir() {
    return std::filesystem::path(TESSELLAR_SOURCE_DIR) / "tests/snapshot/reference";
}

// Only the exact value 1 turns writing on; unset, empty, "0" or "true" leave the references alone.
bool WritingReferences() {
    const char* v = std::getenv("TESSELLAR_WRITE_SNAPSHOT_REFERENCES");
    return v && std::string(v) == "1";
}

// The parameter is the filter's position in the list, so each filter passes or fails as a test of
// its own.
class SnapshotLook : public FiltersTest, public ::testing::WithParamInterface<int> {};

TEST_P(SnapshotLook, MatchesItsReferencePicture) {
    SnapshotFilter& f = *filters_[static_cast<size_t>(GetParam())];
    const auto picture =
        content::MakeDemoPicture(kLookWidth, kLookHeight, content::DemoPattern::Mixed, 5, "look");
    // A copy, not a reference: it has to keep the old pixels to show whether Apply touched its
    // source.
    const std::vector<Color32> before = picture->GetPixels32();
    // The import screen's way in: a picture of its own, filtered into a new one.
    const auto out = f.Apply(*picture);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(picture->GetPixels32(), before) << "the source picture was written";
    ASSERT_EQ(out->width(), kLookWidth);
    ASSERT_EQ(out->height(), kLookHeight);

    const std::filesystem::path file = ReferenceDir() / (Slug(f.GetName()) + ".png");
    // Writing comes after the size checks, so a picture of the wrong size is never stored. The run
    // ends as skipped rather than passed, because nothing was compared.
    if (WritingReferences()) {
        std::filesystem::create_directories(file.parent_path());
        const std::vector<uint8_t> png = out->EncodeToPNG();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        GTEST_SKIP() << "wrote " << file;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "no reference " << file
                    << "; write it with TESSELLAR_WRITE_SNAPSHOT_REFERENCES=1 and look at it";
    // The extra parentheses round the first iterator keep this from being read as the declaration
    // of a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const auto reference = Texture2D::LoadImage(bytes);
    ASSERT_NE(reference, nullptr) << file;
    // Both sizes are asserted because the loop uses one index for both pictures.
    ASSERT_EQ(reference->width(), kLookWidth);
    ASSERT_EQ(reference->height(), kLookHeight);
    // Builds differ only in the last bit of a float here and there; a changed look moves far
    // more than one level.
    int worst = 0, off = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const Color32 a = out->GetPixels32()[i], b = reference->GetPixels32()[i];
        // The channels widen to int before the subtraction, so 3 - 5 is -2 and counts as 2. A
        // pixel's difference is that of its worst channel.
        const int d = std::max(
            {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
        worst = std::max(worst, d);
        off += d > 0;
    }
    // The limit is on the worst pixel alone: one pixel off by 3 fails, while any number off by 2
    // pass. The count only helps to read a failure.
    EXPECT_LE(worst, 2) << off << " pixels differ from " << file;
}

// The range gives 0 to 13 and must follow the length of the list; a fifteenth filter would get no
// look test until it is raised.
INSTANTIATE_TEST_SUITE_P(Snapshot, SnapshotLook, ::testing::Range(0, 14),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest asks for the names while it registers the tests, when no
                             // fixture exists, so a separate list is made here, once for all the
                             // names.
                             static const auto filters = SnapshotMode::MakeFilters();
                             std::string name =
                                 Slug(filters[static_cast<size_t>(info.param)]->GetName());
                             return name;
                         });

}  // namespace
}  // namespace snapshot::testing
