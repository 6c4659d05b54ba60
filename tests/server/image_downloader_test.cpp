// The picture store and the picture shown for the next game.
#include "server/image_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/md5.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "server/image_loader.h"
#include "tests/server/test_http_server.h"
#include "tests/server/test_support.h"

namespace {

using Server::ImageDownloader;
using testing_support::Frame;
using testing_support::Reply;
using testing_support::RunFrames;
using testing_support::RunUntil;

std::string pngOf(int width, int height) {
    engine::Texture2D tex(width, height);
    const auto bytes = tex.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

Reply pictureReply(int width = 4, int height = 2) {
    Reply r = Reply::Json(pngOf(width, height));
    r.contentType = "image/png";
    return r;
}

class Host : public engine::Component {};

struct Panel {
    engine::Ref<engine::RawImage> image;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::GameObject> loading;
    bool clickable() const { return button && button->interactable(); }
};

class ImageDownloaderTest : public testing_support::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        server = std::make_unique<testing_support::TestHttpServer>();
        host = engine::GameObject::Create("screen")->AddComponent<Host>();
    }
    void TearDown() override {
        DataDirTest::TearDown();
        server.reset();
    }

    // A catalogue panel as the screens build it: not clickable until its picture is shown.
    Panel MakePanel(bool withLoading = true) {
        auto* go = engine::GameObject::Create("panel");
        Panel p;
        p.image = go->AddComponent<engine::RawImage>();
        p.button = go->AddComponent<engine::Button>();
        p.button->setInteractable(false);
        if (withLoading) p.loading = engine::GameObject::Create("loading", go->transform());
        return p;
    }

    Panel Show(const std::string& url) {
        Panel p = MakePanel();
        host->StartCoroutine(ImageDownloader::ImageDownload(url, p.image));
        EXPECT_TRUE(RunUntil([&] { return p.clickable(); }));
        return p;
    }

    // Every file under the data directory, as a path relative to it.
    std::set<std::string> filesOnDisk() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dataDir))
            if (e.is_regular_file())
                out.insert(std::filesystem::relative(e.path(), dataDir).string());
        return out;
    }

    std::unique_ptr<testing_support::TestHttpServer> server;
    Host* host = nullptr;
};

TEST_F(ImageDownloaderTest, FileNamesComeFromTheLastSegment) {
    EXPECT_EQ(ImageDownloader::FileNameFor("https://cdn.example.com/pics/cat_01.jpg"),
              "cat_01.jpg");
    EXPECT_EQ(ImageDownloader::FileNameFor("cat.png"), "cat.png");
    EXPECT_EQ(ImageDownloader::FileNameFor("https://x/фото.png"), "фото.png");
    EXPECT_EQ(ImageDownloader::LocalPicturePath("https://x/a/b.png"), dataDir + "/Images/b.png");
    EXPECT_EQ(ImageDownloader::LocalPictureUrl("https://x/a/b.png"),
              "file://" + dataDir + "/Images/b.png");
}

TEST_F(ImageDownloaderTest, APictureIsFetchedOnceAndThenShownFromTheStore) {
    server->SetReply(pictureReply(4, 2));
    const std::string url = server->url("/pics/cat.png");
    Panel first = Show(url);
    ASSERT_TRUE(first.image->texture);
    EXPECT_EQ(first.image->texture->width(), 4);
    EXPECT_EQ(first.image->texture->height(), 2);
    EXPECT_FALSE(first.loading->activeSelf());
    EXPECT_TRUE(engine::Files::Exists(dataDir + "/Images/cat.png"));
    EXPECT_EQ(server->requestCount(), 1u);

    // Again, and under another URL with the same last segment: the stored copy, no traffic.
    server->SetReply(pictureReply(8, 8));
    for (const std::string& again : {url, server->url("/other/cat.png")}) {
        Panel p = Show(again);
        ASSERT_TRUE(p.image->texture);
        EXPECT_EQ(p.image->texture->width(), 4);
        EXPECT_FALSE(p.loading->activeSelf());
    }
    EXPECT_EQ(server->requestCount(), 1u);
}

TEST_F(ImageDownloaderTest, AFailedDownloadStillMakesThePanelClickableAndIsTriedAgain) {
    struct Case {
        const char* name;
        Reply reply;
    };
    const Case cases[] = {
        {"not-found", Reply::Status(404, "missing")},
        {"connection-dropped", Reply::Dropped()},
        {"not-a-picture", Reply::Json("<html>login</html>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = server->url(std::string("/pics/") + c.name + ".png");
        server->SetReply(c.reply);
        server->ClearRequests();
        engine::LogCapture log;
        Panel p = Show(url);
        EXPECT_FALSE(p.loading->activeSelf());
        EXPECT_FALSE(p.image->texture);
        EXPECT_GE(log.Count(engine::LogLevel::Error), 1);
        EXPECT_FALSE(engine::Files::Exists(ImageDownloader::LocalPicturePath(url)));
        EXPECT_EQ(server->requestCount(), 1u);

        server->SetReply(pictureReply());
        Panel later = Show(url);
        EXPECT_TRUE(later.image->texture);
        EXPECT_EQ(server->requestCount(), 2u);
        EXPECT_TRUE(engine::Files::Exists(ImageDownloader::LocalPicturePath(url)));
    }
}

TEST_F(ImageDownloaderTest, AHostileLastSegmentCannotEscapeTheStore) {
    server->SetReply(pictureReply());
    const std::string base = server->url("");
    struct Case {
        std::string url;
        bool fetchable;  // curl refuses a URL with a control character
    };
    const Case cases[] = {
        {base + "/pics/..", true},
        {base + "/pics/.", true},
        {base + "/pics/", true},
        {base + "/pics/..\\..\\..\\evil.png", true},
        {base + "/pics/a.png?v=2", true},
        {base + "/pics/a.png#top", true},
        {base + "/pics/" + std::string(300, 'x') + ".png", true},
        {base + "/pics/a" + std::string(1, '\0') + "b.png", true},
        {base + "/pics/tab\tname.png", false},
    };
    const std::set<std::string> before = filesOnDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string name = ImageDownloader::FileNameFor(c.url);
        EXPECT_TRUE(ImageDownloader::IsPlainFileName(name));
        EXPECT_EQ(name, engine::Md5Text(c.url));
        Panel p = Show(c.url);
        EXPECT_EQ(static_cast<bool>(p.image->texture), c.fetchable);
        EXPECT_EQ(engine::Files::Exists(dataDir + "/Images/" + name), c.fetchable);
    }
    for (const std::string& f : filesOnDisk()) {
        if (before.contains(f)) continue;
        EXPECT_TRUE(f.starts_with("Images/")) << f;
        EXPECT_EQ(f.find('/', 7), std::string::npos) << f;
    }
    EXPECT_EQ(std::filesystem::path(dataDir + "/Images").parent_path(), dataDir);
}

// Escapes in a picture's name are part of its name in the store: when the download fails, the
// name must not be decoded into a path to a picture elsewhere (here one beside the store).
TEST_F(ImageDownloaderTest, AnEscapedNameNeverShowsAPictureOutsideTheStore) {
    const std::string outside = pngOf(3, 3);
    ASSERT_TRUE(engine::Files::WriteAllBytes(dataDir + "/secret.png",
                                             std::vector<uint8_t>(outside.begin(), outside.end())));
    const std::string names[] = {"%2E%2E%2Fsecret.png", "%2e%2e%2fsecret.png", "..%2Fsecret.png"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string url = server->url("/pics/" + name);
        EXPECT_EQ(ImageDownloader::FileNameFor(url), name);
        server->SetReply(Reply::Status(404, "missing"));
        Panel missing = Show(url);
        EXPECT_FALSE(missing.image->texture);

        // Once downloaded, the stored copy under the name as written is the one shown.
        server->SetReply(pictureReply(4, 2));
        Panel stored = Show(url);
        ASSERT_TRUE(stored.image->texture);
        EXPECT_EQ(stored.image->texture->width(), 4);
        EXPECT_TRUE(engine::Files::Exists(dataDir + "/Images/" + name));
    }
}

TEST_F(ImageDownloaderTest, PanelWithoutBusyMarkOrGoneMidwayIsHandled) {
    server->SetReply(pictureReply());
    engine::LogCapture log;
    Panel bare = MakePanel(/*withLoading=*/false);
    host->StartCoroutine(ImageDownloader::ImageDownload(server->url("/a.png"), bare.image));
    ASSERT_TRUE(RunUntil([&] { return bare.clickable(); }));
    EXPECT_TRUE(bare.image->texture);
    EXPECT_TRUE(log.Contains("has no child \"loading\""));

    server->SetReply(Reply::Slow(0.3, pngOf(2, 2)));
    Panel gone = MakePanel();
    host->StartCoroutine(ImageDownloader::ImageDownload(server->url("/b.png"), gone.image));
    RunFrames(2);
    engine::Destroy(gone.image->gameObject());
    ASSERT_TRUE(RunUntil([&] { return engine::Files::Exists(dataDir + "/Images/b.png"); }));
    RunFrames(5);
}

class ImageLoaderTest : public ImageDownloaderTest {
  protected:
    Server::ImageLoader* MakeLoader(float canvasWidth) {
        auto* canvasGo = engine::GameObject::Create("canvas");
        auto* canvasRect = engine::RectTransform::Of(canvasGo);
        canvasRect->setSizeDelta({canvasWidth, 800});
        auto* go = engine::GameObject::Create("picture", canvasGo->transform());
        engine::RectTransform::Of(go);
        go->AddComponent<engine::RawImage>();
        auto* loader = go->AddComponent<Server::ImageLoader>();
        loader->canvas = canvasRect;
        auto* mark = engine::GameObject::Create("busy");
        mark->SetActive(false);
        loader->loading = mark;
        return loader;
    }
};

TEST_F(ImageLoaderTest, ShowsThePathPictureAtTheCanvasWidth) {
    ASSERT_TRUE(engine::Files::CreateDirectory(dataDir + "/Images"));
    const std::string png = pngOf(200, 100);
    ASSERT_TRUE(engine::Files::WriteAllBytes(dataDir + "/Images/wide.png",
                                             std::vector<uint8_t>(png.begin(), png.end())));
    engine::Prefs::SetString("Path", "file://" + dataDir + "/Images/wide.png");
    Server::ImageLoader* loader = MakeLoader(1000);
    ASSERT_TRUE(RunUntil([&] { return loader->image != nullptr; }));
    EXPECT_EQ(loader->path, "file://" + dataDir + "/Images/wide.png");
    const auto size = engine::RectTransform::Of(loader->gameObject())->rect().size();
    EXPECT_FLOAT_EQ(size.x, 1000);
    EXPECT_FLOAT_EQ(size.y, 500);
    EXPECT_FALSE(loader->loading->activeSelf());
    EXPECT_EQ(loader->GetComponent<engine::RawImage>()->texture, loader->image);
}

TEST_F(ImageLoaderTest, AWebPictureIsAskedForAsADefaultBrowser) {
    server->SetReply(pictureReply(10, 10));
    engine::Prefs::SetString("Path", server->url("/pics/square.png"));
    Server::ImageLoader* loader = MakeLoader(600);
    ASSERT_TRUE(RunUntil([&] { return loader->image != nullptr; }));
    EXPECT_EQ(server->requests()[0].userAgent, "DefaultBrowser");
    EXPECT_FLOAT_EQ(engine::RectTransform::Of(loader->gameObject())->rect().height, 600);
}

TEST_F(ImageLoaderTest, MissingOrBrokenPathLeavesTheBusyMarkUp) {
    Server::ImageLoader* idle = MakeLoader(1000);
    RunFrames(5);
    EXPECT_TRUE(idle->loading->activeSelf());
    EXPECT_FALSE(idle->image);
    EXPECT_EQ(server->requestCount(), 0u);

    server->SetReply(Reply::Status(404, "gone"));
    engine::Prefs::SetString("Path", server->url("/pics/gone.png"));
    engine::LogCapture log;
    Server::ImageLoader* broken = MakeLoader(1000);
    ASSERT_TRUE(RunUntil([&] { return log.Contains("Probably this is wrong external source: "); }));
    EXPECT_TRUE(
        log.Contains("DON'T FORGET: the path should starts from 'http://'(for online "
                     "image) or from 'file://'(for local)"));
    RunFrames(3);
    EXPECT_TRUE(broken->loading->activeSelf());
    EXPECT_FALSE(broken->image);
}

}  // namespace
