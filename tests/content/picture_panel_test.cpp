// Picture panels filled through the picture store: clickable once the download is over, with or
// without a picture, and safe when the panel goes away first.
#include "content/picture_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "tests/server/picture_fixture.h"

namespace {

using content::PicturePanel;
using testing_support::PictureReply;
using testing_support::PngOf;
using testing_support::Reply;
using testing_support::RunFrames;
using testing_support::RunUntil;

struct Panel {
    engine::Ref<engine::RawImage> image;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::GameObject> loading;
    bool clickable() const { return button && button->interactable(); }
};

class PicturePanelTest : public testing_support::PictureServerTest {
  protected:
    // A panel as the screens build it: not clickable until its picture is shown.
    Panel MakePanel(bool withLoading = true) {
        auto* go = engine::GameObject::Create("panel");
        Panel p;
        p.image = go->AddComponent<engine::RawImage>();
        p.button = go->AddComponent<engine::Button>();
        p.button->setInteractable(false);
        if (withLoading) p.loading = engine::GameObject::Create("loading", go->transform());
        return p;
    }

    Panel Show(const std::string& url, bool withLoading = true) {
        Panel p = MakePanel(withLoading);
        host->StartCoroutine(PicturePanel::Fill(url, p.image));
        EXPECT_TRUE(RunUntil([&] { return p.clickable(); }));
        return p;
    }
};

TEST_F(PicturePanelTest, ThePictureIsShownAndTheBusyMarkGoes) {
    server->SetReply(PictureReply(4, 2));
    const std::string url = server->url("/pics/cat.png");
    Panel first = Show(url);
    ASSERT_TRUE(first.image->texture);
    EXPECT_EQ(first.image->texture->width(), 4);
    EXPECT_FALSE(first.loading->activeSelf());

    // The second display comes from the store.
    server->SetReply(PictureReply(8, 8));
    Panel again = Show(url);
    ASSERT_TRUE(again.image->texture);
    EXPECT_EQ(again.image->texture->width(), 4);
    EXPECT_EQ(server->requestCount(), 1u);
}

TEST_F(PicturePanelTest, NoPictureStillMakesThePanelClickable) {
    server->SetReply(Reply::Status(404, "missing"));
    engine::LogCapture log;
    Panel p = Show(server->url("/pics/missing.png"));
    EXPECT_FALSE(p.loading->activeSelf());
    EXPECT_FALSE(p.image->texture);
    EXPECT_GE(log.Count(engine::LogLevel::Error), 1);
}

TEST_F(PicturePanelTest, PanelWithoutBusyMarkOrGoneMidwayIsHandled) {
    server->SetReply(PictureReply(2, 2));
    engine::LogCapture log;
    Panel bare = Show(server->url("/a.png"), /*withLoading=*/false);
    EXPECT_TRUE(bare.image->texture);
    EXPECT_TRUE(log.Contains("has no child \"loading\""));

    // The download goes on and is stored; the panel is simply not there to fill.
    server->SetReply(Reply::Slow(0.3, PngOf(2, 2)));
    Panel gone = MakePanel();
    host->StartCoroutine(PicturePanel::Fill(server->url("/b.png"), gone.image));
    RunFrames(2);
    engine::Destroy(gone.image->gameObject());
    ASSERT_TRUE(RunUntil([&] { return engine::Files::Exists(dataDir + "/Images/b.png"); }));
    RunFrames(5);
    EXPECT_FALSE(gone.image);
}

}  // namespace
