// The banner row's highlight and the fitting and saving of a picture in its frame.
#include "content/banners.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/server/test_support.h"

namespace {

using content::AdsBannerManager;
using content::BannerFill;
using engine::GameObject;
using engine::Prefs;
using engine::RectTransform;
using engine::Texture2D;
using engine::Vector2;
using testing_support::RunFrames;

using BannersTest = testing_support::DataDirTest;

// A null parent makes the object a root, so a test can build a frame on its own and hang the
// picture beneath it. The tests read the size given here back through rect().size().
GameObject* Sized(const std::string& name, GameObject* parent, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
    RectTransform* rt = RectTransform::Of(go);
    rt->setSizeDelta(size);
    return go;
}

TEST_F(BannersTest, ClickHighlightsOneBannerDrawsItInFrontAndShowsOnlyItsCompanion) {
    GameObject* row = Sized("content", nullptr, {900, 300});
    std::vector<engine::Ref<GameObject>> scripts;
    for (int k = 0; k < 3; ++k) {
        // The banners are named "0", "1" and "2" because a click changes their order under the
        // row; the name still tells which banner is which afterwards.
        Sized(std::to_string(k), row, {280, 300});
        scripts.emplace_back(GameObject::Create("script" + std::to_string(k)));
    }
    auto* manager = GameObject::Create("banners")->AddComponent<AdsBannerManager>();
    manager->content = row->transform();
    manager->scripts = scripts;
    RunFrames(40);  // the start's Click(1), twice, settled
    EXPECT_EQ(manager->highlighted(), 1);
    // The last of three siblings is drawn over the others, so the highlighted banner has to have
    // moved to child 2.
    EXPECT_EQ(row->transform()->GetChild(2)->gameObject()->name(), "1");

    manager->Click(2);
    RunFrames(40);
    for (int k = 0; k < 3; ++k) {
        // Looked up by name, since child k is no longer banner k once a highlighted banner has
        // been moved to the end.
        GameObject* banner = row->transform()->Find(std::to_string(k))->gameObject();
        EXPECT_FLOAT_EQ(banner->transform()->localScale().x, k == 2 ? 1.f : 0.9f) << k;
        EXPECT_FLOAT_EQ(banner->transform()->localScale().y, k == 2 ? 1.f : 0.9f) << k;
        EXPECT_EQ(scripts[k]->activeSelf(), k == 2) << k;
    }
    EXPECT_EQ(row->transform()->GetChild(2)->gameObject()->name(), "2") << "drawn in front";

    // A banner that is not there changes nothing.
    manager->Click(7);
    RunFrames(30);
    EXPECT_EQ(manager->highlighted(), 2);
    EXPECT_TRUE(scripts[2]->activeSelf());
}

TEST_F(BannersTest, TheScalingEasesFromWhereItIsAndEndsExactlyOnTheTarget) {
    GameObject* go = Sized("b", nullptr, {10, 10});
    // The manager only lends its component to run the coroutine; its content and scripts stay
    // unset.
    auto* host = GameObject::Create("host")->AddComponent<AdsBannerManager>();
    host->StartCoroutine(content::ScaleBanner(go->transform(), 0.9f, 0.3f));
    RunFrames(3);
    // A new object has scale 1, so a value strictly between 0.9 and 1 after three frames shows
    // that the scale neither jumped to its target nor stood still.
    const float partWay = go->transform()->localScale().x;
    EXPECT_LT(partWay, 1.f);
    EXPECT_GT(partWay, 0.9f);
    RunFrames(30);
    // EXPECT_FLOAT_EQ allows only a few units in the last place, so an easing that merely stops
    // close to 0.9 fails here.
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 0.9f);
}

// One picture and frame with the size expected from each of the three components. Keeping the
// frame's height gives width = height * texW / texH, keeping its width gives height = width * texH
// / texW, and BannerFill takes whichever of the two leaves no gap. For 400x200 in 300x300 these
// are 600x300 and 300x150, so BannerFill must give 600x300.
struct FitCase {
    int texW, texH;
    Vector2 frame;
    Vector2 fill, heightFill, widthFill;  // BannerFill, BannerImageFill, BannerPrunaFill
};

TEST_F(BannersTest, EachFillSizesTheImageToItsFrameKeepingTheTexturesProportions) {
    const FitCase cases[] = {
        // A wide picture in a square frame: covering takes the height.
        {400, 200, {300, 300}, {600, 300}, {600, 300}, {300, 150}},
        // A tall picture in a wide frame: covering takes the width.
        {100, 400, {400, 200}, {400, 1600}, {50, 200}, {400, 1600}},
        // The same proportions: exactly the frame.
        {800, 400, {600, 300}, {600, 300}, {600, 300}, {600, 300}},
    };
    for (const FitCase& c : cases) {
        GameObject* frame = Sized("frame", nullptr, c.frame);
        // The image starts at 10x10, a size no case expects, so a matching size can only come from
        // the component under test.
        GameObject* image = Sized("image", frame, {10, 10});
        auto* raw = image->AddComponent<engine::RawImage>();
        raw->texture = std::make_shared<Texture2D>(c.texW, c.texH);
        auto* fill = frame->AddComponent<BannerFill>();
        fill->rawImage = raw;
        fill->mask = RectTransform::Of(frame);
        RunFrames(1);
        EXPECT_EQ(RectTransform::Of(image)->rect().size(), c.fill) << c.texW << "x" << c.texH;
        // Each component is switched off before the next is added. All three size the same image,
        // and two enabled at once would compete for it.
        fill->setEnabled(false);

        auto* byHeight = frame->AddComponent<content::BannerImageFill>();
        byHeight->rawImage = raw;
        byHeight->parent = RectTransform::Of(frame);
        RunFrames(1);
        EXPECT_EQ(RectTransform::Of(image)->rect().size(), c.heightFill) << c.texW << "x" << c.texH;
        byHeight->setEnabled(false);

        auto* byWidth = frame->AddComponent<content::BannerPrunaFill>();
        byWidth->rawImage = raw;
        byWidth->parent = RectTransform::Of(frame);
        RunFrames(1);
        EXPECT_EQ(RectTransform::Of(image)->rect().size(), c.widthFill) << c.texW << "x" << c.texH;
        engine::DestroyImmediate(frame);
    }
}

// Frame() sets the picture up and fills the three fields, a save call then moves "Path" to its new
// file, and Saved() reads that file back. Saved() therefore only makes sense after a save that
// succeeded.
class BannerSaveTest : public BannersTest {
  protected:
    // A picture of `w` x `h` shown at `shown` behind a mask of `maskSize`; "Path" names a
    // downloaded picture of its own.
    BannerFill* Frame(int w, int h, Vector2 shown, Vector2 maskSize) {
        GameObject* mask = Sized("mask", nullptr, maskSize);
        GameObject* image = Sized("image", mask, shown);
        raw = image->AddComponent<engine::RawImage>();
        raw->texture = std::make_shared<Texture2D>(w, h);
        auto* fill = mask->AddComponent<BannerFill>();
        fill->rawImage = raw;
        fill->mask = RectTransform::Of(mask);
        fill->setEnabled(false);  // the sizes stay as set
        engine::Files::CreateDirectory(dataDir + "/Images");
        downloaded = dataDir + "/Images/shared.png";
        // The file on disk is a square 8x8 picture unlike the texture on screen. A save that
        // worked from the file instead of the texture would show in the saved proportions.
        original = Texture2D(8, 8).EncodeToPNG();
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(engine::Files::WriteAllBytes(downloaded, original));
        Prefs::SetString("Path", "file://" + downloaded);
        return fill;
    }
    std::shared_ptr<Texture2D> Saved() {
        const std::string path = Prefs::GetString("Path");
        // rfind with start position 0 can match only at the very beginning, so this checks that
        // the address starts with the Crops directory.
        EXPECT_EQ(path.rfind("file://" + dataDir + "/Crops/", 0), 0u) << path;
        auto bytes = engine::Files::ReadAllBytes(path.substr(7));
        // A file that cannot be read gives null, which the tests check before they use the
        // picture.
        return bytes ? Texture2D::LoadImage(*bytes) : nullptr;
    }
    // Points into the objects of the latest Frame() call and dangles once that mask is destroyed,
    // so a loop has to call Frame() again before using it.
    engine::RawImage* raw = nullptr;
    std::string downloaded;
    std::vector<uint8_t> original;
};

TEST_F(BannerSaveTest, ACropIsEnlargedToTheSmallestKeptSizeAndSavedAsANewFile) {
    struct Case {
        int w, h;
        int savedW, savedH;
    };
    // A crop must be at least 1080 wide and 720 high, and one factor scales both sides. 700x500
    // needs 1080/700 = 1.543 for the width and 720/500 = 1.44 for the height; the larger gives
    // 1080x771. For 300x100 the height decides: 7.2 gives 2160x720. 1500x1000 is already large
    // enough and keeps its size.
    const Case cases[] = {{700, 500, 1080, 771},
                          {1200, 600, 1440, 720},
                          {1500, 1000, 1500, 1000},
                          {300, 100, 2160, 720}};
    for (const Case& c : cases) {
        const Vector2 size{static_cast<float>(c.w), static_cast<float>(c.h)};
        // Picture, shown size and mask are all equal, so nothing is cut off and only the
        // enlargement is measured.
        BannerFill* fill = Frame(c.w, c.h, size, size);
        ASSERT_TRUE(fill->SaveCropedTexture()) << c.w << "x" << c.h;
        auto saved = Saved();
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->width(), c.savedW) << c.w << "x" << c.h;
        EXPECT_EQ(saved->height(), c.savedH) << c.w << "x" << c.h;
        EXPECT_EQ(engine::Files::ReadAllBytes(downloaded), original)
            << "the downloaded picture other screens share is left as it was";
        // Saving must not resize the picture on screen.
        EXPECT_EQ(RectTransform::Of(raw->gameObject())->rect().size(), size);
        engine::DestroyImmediate(fill->gameObject());
    }
}

TEST_F(BannerSaveTest, TheCropIsTheCentreTheMaskShows) {
    // Shown at twice the mask's size: the middle half of each side, a red square on green.
    BannerFill* fill = Frame(1600, 1200, {800, 600}, {400, 300});
    // Taken by reference, so the loop paints the texture itself and not a copy.
    std::vector<engine::Color32>& px = raw->texture->pixels32();
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            px[static_cast<size_t>(y) * 1600 + x] = (x >= 400 && x < 1200 && y >= 300 && y < 900)
                                                        ? engine::Color32{255, 0, 0, 255}
                                                        : engine::Color32{0, 255, 0, 255};
    ASSERT_TRUE(fill->SaveCropedTexture());
    auto saved = Saved();
    ASSERT_NE(saved, nullptr);
    // The 800x600 crop is scaled by 1080/800 = 1.35, which makes it 1080x810.
    ASSERT_EQ(saved->width(), 1080);
    EXPECT_EQ(saved->height(), 810);
    // Three corners and the centre. A crop shifted or too large would bring green, whose red value
    // is 0, into at least one corner.
    for (auto [x, y] : {std::pair{0, 0}, {1079, 809}, {540, 405}, {0, 809}})
        EXPECT_EQ(saved->GetPixel32(x, y).r, 255) << x << "," << y;
}

TEST_F(BannerSaveTest, APathThatIsNotALocalFileOrAMissingPictureIsRefusedAndNothingChanges) {
    BannerFill* fill = Frame(700, 500, {700, 500}, {700, 500});
    // A web address, a local address with no file behind it, and an empty one: both ways of saving
    // must refuse each and leave "Path" as it was.
    for (const std::string& path : {std::string("https://example.com/a.png"),
                                    "file://" + dataDir + "/Images/gone.png", std::string("")}) {
        Prefs::SetString("Path", path);
        EXPECT_FALSE(fill->SaveCropedTexture()) << path;
        EXPECT_FALSE(fill->SaveTexture()) << path;
        EXPECT_EQ(Prefs::GetString("Path"), path);
    }
    // The refusal has to come before anything is written, so not even the directory for the crops
    // may exist.
    EXPECT_FALSE(engine::Files::DirectoryExists(dataDir + "/Crops"));

    // "Path" is made valid again so that the missing texture is the only reason left to refuse.
    Prefs::SetString("Path", "file://" + downloaded);
    raw->texture = nullptr;
    EXPECT_FALSE(fill->SaveCropedTexture());
    EXPECT_EQ(Prefs::GetString("Path"), "file://" + downloaded);
}

TEST_F(BannerSaveTest, SaveTextureKeepsTheWholePictureAsItIs) {
    // The picture is smaller than the least size of a crop and larger than its mask, so 640x480 in
    // the result shows that it was neither enlarged nor cut.
    BannerFill* fill = Frame(640, 480, {320, 240}, {100, 100});
    ASSERT_TRUE(fill->SaveTexture());
    auto saved = Saved();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->width(), 640);
    EXPECT_EQ(saved->height(), 480);
}

}  // namespace
