// The picture chosen for the next game, shown at the width of its canvas.
#include "content/image_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/server/picture_fixture.h"

namespace {

using testing_support::PictureReply;
using testing_support::PngOf;
using testing_support::Reply;
using testing_support::RunFrames;
using testing_support::RunUntil;

// Puts one loader at a time under a canvas of chosen width and steps frames until it has acted.
// The address travels through the "Path" preference, so a test that wants a picture stores it
// before calling MakeLoader. Success is read from loader->image, failure from the log and from a
// busy mark that stays up.
class ImageLoaderTest : public testing_support::PictureServerTest {
  protected:
    content::ImageLoader* MakeLoader(float canvasWidth) {
        auto* canvasGo = engine::GameObject::Create("canvas");
        auto* canvasRect = engine::RectTransform::Of(canvasGo);
        canvasRect->setSizeDelta({canvasWidth, 800});
        auto* go = engine::GameObject::Create("picture", canvasGo->transform());
        engine::RectTransform::Of(go);
        go->AddComponent<engine::RawImage>();
        auto* loader = go->AddComponent<content::ImageLoader>();
        // The canvas and the busy mark are assigned after AddComponent; that is early enough
        // because MakeLoader runs no frame in between.
        loader->canvas = canvasRect;
        auto* mark = engine::GameObject::Create("busy");
        // The mark starts hidden, so finding it active later proves that the loader switched it
        // on.
        mark->SetActive(false);
        loader->loading = mark;
        return loader;
    }
};

TEST_F(ImageLoaderTest, ShowsThePathPictureAtTheCanvasWidth) {
    ASSERT_TRUE(engine::Files::CreateDirectory(dataDir + "/Images"));
    const std::string png = PngOf(200, 100);
    ASSERT_TRUE(engine::Files::WriteAllBytes(dataDir + "/Images/wide.png",
                                             std::vector<uint8_t>(png.begin(), png.end())));
    engine::Prefs::SetString("Path", "file://" + dataDir + "/Images/wide.png");
    content::ImageLoader* loader = MakeLoader(1000);
    ASSERT_TRUE(RunUntil([&] { return loader->image != nullptr; }));
    EXPECT_EQ(loader->path, "file://" + dataDir + "/Images/wide.png");
    const auto size = engine::RectTransform::Of(loader->gameObject())->rect().size();
    EXPECT_FLOAT_EQ(size.x, 1000);
    // The 200x100 picture grows five times to reach the width of 1000, which makes it 500 high;
    // the canvas height of 800 plays no part.
    EXPECT_FLOAT_EQ(size.y, 500);
    EXPECT_FALSE(loader->loading->activeSelf());
    EXPECT_EQ(loader->GetComponent<engine::RawImage>()->texture, loader->image);
}

TEST_F(ImageLoaderTest, AWebPictureIsAskedForAsADefaultBrowser) {
    server->SetReply(PictureReply(10, 10));
    engine::Prefs::SetString("Path", server->url("/pics/square.png"));
    content::ImageLoader* loader = MakeLoader(600);
    ASSERT_TRUE(RunUntil([&] { return loader->image != nullptr; }));
    EXPECT_EQ(server->requests()[0].userAgent, "DefaultBrowser");
    EXPECT_FLOAT_EQ(engine::RectTransform::Of(loader->gameObject())->rect().height, 600);
}

TEST_F(ImageLoaderTest, MissingOrBrokenPathLeavesTheBusyMarkUp) {
    // No "Path" is stored at this point, so the loader has nothing to ask for and the mark stays
    // up.
    content::ImageLoader* idle = MakeLoader(1000);
    RunFrames(5);
    EXPECT_TRUE(idle->loading->activeSelf());
    EXPECT_FALSE(idle->image);
    EXPECT_EQ(server->requestCount(), 0u);

    server->SetReply(Reply::Status(404, "gone"));
    engine::Prefs::SetString("Path", server->url("/pics/gone.png"));
    // Capturing starts before the second loader exists, so its message cannot be missed.
    engine::LogCapture log;
    content::ImageLoader* broken = MakeLoader(1000);
    ASSERT_TRUE(RunUntil([&] { return log.Contains("Probably this is wrong external source: "); }));
    EXPECT_TRUE(
        log.Contains("DON'T FORGET: the path should starts from 'http://'(for online "
                     "image) or from 'file://'(for local)"));
    // A few frames after the message give the loader time to hide the mark, if it were going to.
    RunFrames(3);
    EXPECT_TRUE(broken->loading->activeSelf());
    EXPECT_FALSE(broken->image);
}

}  // namespace
