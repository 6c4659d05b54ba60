// Sharing the shown picture: the watermark's columns, the copy that leaves the picture on screen
// alone, one file per share, and "shared" only for an action that worked.
#include "gameplay/share_screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/files.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace gameplay {
namespace {

using engine::Color32;
using engine::Texture2D;
using services::ShareTarget;

std::shared_ptr<Texture2D> Filled(int w, int h, Color32 c) {
    return std::make_shared<Texture2D>(w, h, std::vector<Color32>(static_cast<size_t>(w) * h, c));
}

// A mark whose columns say where they come from: red = its column, half opaque.
std::shared_ptr<Texture2D> ColumnMark(int w, int h) {
    // Green holds the row, as red holds the column, so a mark shifted or flipped either way gives
    // wrong colours. Half opacity lets both picture and mark show in the blend.
    std::vector<Color32> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] =
                Color32{static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256), 255, 128};
    return std::make_shared<Texture2D>(w, h, std::move(px));
}

TEST(Watermark, OnlyTheRightmostColumnsOfTheWholeHeightChangeOnACopy) {
    struct Case {
        const char* name;
        int pictureW, pictureH, markW, markH;
    };
    // In the first case only columns 800 to 999 may change. In the second the mark is 80 columns
    // too wide, so its left part is cut off and picture column 0 takes mark column 80. In the
    // third, rows 40 to 89 take the mark's row 39.
    const Case cases[] = {
        {"1000x800 with a 200-wide mark", 1000, 800, 200, 800},
        {"narrower than the mark", 120, 60, 200, 60},
        {"taller than the mark (its top row repeats)", 300, 90, 100, 40},
    };
    const Color32 grey{40, 40, 40, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = Filled(c.pictureW, c.pictureH, grey);
        const auto mark = ColumnMark(c.markW, c.markH);
        const std::shared_ptr<Texture2D> out = AddWatermark(*picture, *mark);
        ASSERT_NE(out.get(), picture.get());
        EXPECT_EQ(picture->GetPixels32(), Filled(c.pictureW, c.pictureH, grey)->GetPixels32())
            << "the shown picture is not touched";
        // Limited to 0 because the difference is negative for a picture narrower than the mark;
        // then every column is marked.
        const int first = std::max(0, c.pictureW - c.markW);
        int changedOutside = 0, wrong = 0;
        for (int y = 0; y < c.pictureH; ++y)
            for (int x = 0; x < c.pictureW; ++x) {
                const Color32 p = out->GetPixel32(x, y);
                if (x < first) {
                    // Mismatches are counted and checked once after the loops, as an expectation
                    // for each pixel could print 800,000 failures for the largest case.
                    changedOutside += !(p == grey);
                    continue;
                }
                // p + (m - p) * alpha with the mark's column x - (W - w) and row min(y, h - 1).
                const int mx = x - (c.pictureW - c.markW);
                const int my = std::min(y, c.markH - 1);
                const float t = 128 / 255.f;
                auto lerp = [t](int a, int b) {
                    return static_cast<int>(std::lround(a + (b - a) * t));
                };
                // Alpha is blended like the colours: 255 towards 128 gives 191, so a marked pixel
                // of an opaque picture ends up partly clear. Blue goes from 40 towards 255 and
                // gives 148.
                const Color32 want{static_cast<uint8_t>(lerp(40, mx % 256)),
                                   static_cast<uint8_t>(lerp(40, my % 256)),
                                   static_cast<uint8_t>(lerp(40, 255)),
                                   static_cast<uint8_t>(lerp(255, 128))};
                wrong += !(p == want);
            }
        EXPECT_EQ(changedOutside, 0);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Watermark, TheGamesOwnMarkIsAsTallAsThePictureAndLeavesItsMiddleClear) {
    // A height of 1 is the smallest picture there can be; the mark must still be made, at least 8
    // columns wide.
    for (int h : {1, 90, 800}) {
        const auto mark = MakeWatermark(h);
        EXPECT_EQ(mark->height(), h);
        EXPECT_GE(mark->width(), 8);
    }
    const auto mark = MakeWatermark(800);
    // The piece near the bottom is nearly opaque, the top of the strip almost clear on its left.
    int opaque = 0;
    for (const Color32& p : mark->GetPixels32()) opaque += p.a > 200;
    EXPECT_GT(opaque, 100);
    EXPECT_LT(mark->GetPixel32(0, 700).a, 10);
}

// Puts a scripted share sheet in place of the platform's and gives the component a small picture.
// Counters on its two events let the tests compare what was announced with what the sheet was
// asked to do.
class ShareScreenshotTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto sheet = std::make_unique<services::ScriptedShareSheet>();
        sheet->folder = std::filesystem::path(dir_.path()) / "Pictures" / "Tessellar";
        // The raw pointer is taken before ownership moves to ShareSheet on the next line; it is
        // valid only until TearDown replaces the sheet.
        sheet_ = sheet.get();
        services::ShareSheet::Set(std::move(sheet));
        picture_ = Filled(64, 48, Color32{10, 200, 30, 255});
        share_ = engine::GameObject::Create("Finish")->AddComponent<ShareScreenshot>();
        share_->originalTexture = [p = picture_] { return p; };
        // Returns the key itself in brackets, so a test can see which text was looked up without
        // depending on a language.
        share_->say = [](std::string_view key) { return "<" + std::string(key) + ">"; };
        share_->shared.AddListener([this] { ++shared_; });
        share_->actionDone.AddListener(
            [this](ShareTarget, bool worked) { outcomes_.push_back(worked); });
    }
    void TearDown() override {
        // Gives up the scripted sheet before the engine is torn down; sheet_ must not be used
        // after this.
        services::ShareSheet::Set(nullptr);
        EngineTest::TearDown();
    }
    // A share action finishes during later frames, so tests run some before they look at its
    // outcome.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::RunFrame(1.0 / 60, {});
    }

    testsupport::TempDataDir dir_;
    services::ScriptedShareSheet* sheet_ = nullptr;
    std::shared_ptr<Texture2D> picture_;
    ShareScreenshot* share_ = nullptr;
    int shared_ = 0;
    std::vector<bool> outcomes_;
};

TEST_F(ShareScreenshotTest, TwoSharesWriteTwoWatermarkedFilesAndLeaveTheShownPictureAlone) {
    // A copy of the pixels, not a reference, since a change made in place would otherwise go
    // unnoticed.
    const std::vector<Color32> before = picture_->GetPixels32();
    ASSERT_TRUE(share_->SendScreenshot());
    const std::string first = share_->currentPath;
    ASSERT_TRUE(share_->SendScreenshot());
    const std::string second = share_->currentPath;
    // Two saves in the same frame must still get different names, or the second would replace the
    // file of the first.
    EXPECT_NE(first, second);
    EXPECT_EQ(std::filesystem::path(first).extension(), ".png");
    EXPECT_EQ(std::filesystem::path(first).parent_path(), sheet_->folder);
    EXPECT_EQ(picture_->GetPixels32(), before) << "the picture on screen is unchanged";

    // Both files hold the picture with the mark blended in once, the same each time.
    const auto expected = AddWatermark(*picture_, *MakeWatermark(picture_->height()));
    // If the first share had marked the shown picture itself, the second file would carry the mark
    // twice and differ. PNG is lossless, so the pixels can be compared exactly.
    for (const std::string& f : {first, second}) {
        const auto bytes = engine::Files::ReadAllBytes(f);
        ASSERT_TRUE(bytes.has_value()) << f;
        const auto saved = Texture2D::LoadImage(*bytes);
        ASSERT_NE(saved, nullptr) << f;
        EXPECT_EQ(saved->GetPixels32(), expected->GetPixels32()) << f;
    }
    EXPECT_NE(expected->GetPixels32(), before) << "the mark shows in the copy";
}

TEST_F(ShareScreenshotTest, SharedIsRaisedOnlyWhenTheChosenActionWorked) {
    sheet_->worked[static_cast<int>(ShareTarget::Email)] = false;
    // The action stays unfinished for a while, which leaves room to try a second one; the three
    // frames run below are enough to end it.
    sheet_->pollsBeforeDone = 2;

    // True means only that the action has started. Whether it worked is told later through the
    // events.
    EXPECT_TRUE(share_->ShareTo(ShareTarget::CopyImage));  // saves first: nothing saved yet
    EXPECT_FALSE(share_->currentPath.empty());
    // The refused call leaves no trace: further down there are just two requests and two outcomes,
    // both from the actions that were started.
    EXPECT_FALSE(share_->ShareTo(ShareTarget::Email)) << "one action at a time";
    EXPECT_EQ(shared_, 0) << "still running";
    Frames(3);
    EXPECT_EQ(shared_, 1);

    ASSERT_TRUE(share_->ShareTo(ShareTarget::Email));
    Frames(3);
    EXPECT_EQ(shared_, 1) << "the mail did not open";
    // actionDone reports failures as well, while shared counted only the copy that worked.
    EXPECT_EQ(outcomes_, (std::vector<bool>{true, false}));

    ASSERT_EQ(sheet_->requests.size(), 2u);
    EXPECT_EQ(sheet_->requests[1].content.subject, "<Share.Subject>");
    EXPECT_EQ(sheet_->requests[1].content.text, "<Share.Text>");
    // currentPath is read after both actions, so the match shows that the mail used the file saved
    // for the copy and did not write another.
    EXPECT_EQ(sheet_->requests[0].content.file, share_->currentPath) << "both on one file";

    // Nothing shown: nothing saved, and the action reports the failure.
    share_->originalTexture = [] { return std::shared_ptr<Texture2D>(); };
    // With the path cleared, the action has to save again and cannot fall back on the earlier
    // file.
    share_->currentPath.clear();
    EXPECT_FALSE(share_->ShareTo(ShareTarget::CopyImage));
    // No frame runs in between, so this failure is reported within the call itself, and the sheet
    // is never asked.
    EXPECT_EQ(outcomes_.back(), false);
    EXPECT_EQ(sheet_->requests.size(), 2u);
}

}  // namespace
}  // namespace gameplay
