// The picture store: downloads, file names, and what the caller is handed.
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
#include "tests/server/picture_fixture.h"

namespace {

using Server::ImageDownloader;
using testing_support::Frame;
using testing_support::PictureReply;
using testing_support::PngOf;
using testing_support::Reply;
using testing_support::RunFrames;
using testing_support::RunUntil;

// What one ImageDownload handed to its caller.
struct Shown {
    bool told = false;
    // Counted apart from told, so a callback that ran twice for one download shows up as 2.
    int times = 0;
    engine::TexturePtr picture;
};

class ImageDownloaderTest : public testing_support::PictureServerTest {
  protected:
    // The record is shared with the callback, which may run frames after this returns; a local
    // captured by reference would be gone by then.
    std::shared_ptr<Shown> Start(const std::string& url) {
        auto shown = std::make_shared<Shown>();
        host->StartCoroutine(ImageDownloader::ImageDownload(url, [shown](engine::TexturePtr t) {
            shown->told = true;
            ++shown->times;
            shown->picture = std::move(t);
        }));
        return shown;
    }

    // Runs frames until the callback has come, then two more, so that a second callback would
    // still be counted in times. On a timeout the expectation fails, but the record is returned as
    // it stands, with no picture.
    Shown Show(const std::string& url) {
        auto shown = Start(url);
        EXPECT_TRUE(RunUntil([&] { return shown->told; }));
        RunFrames(2);
        return *shown;
    }

    // Every file under the data directory, as a path relative to it.
    std::set<std::string> filesOnDisk() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dataDir))
            if (e.is_regular_file())
                out.insert(std::filesystem::relative(e.path(), dataDir).string());
        return out;
    }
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
    server->SetReply(PictureReply(4, 2));
    const std::string url = server->url("/pics/cat.png");
    Shown first = Show(url);
    ASSERT_TRUE(first.picture);
    EXPECT_EQ(first.times, 1);
    EXPECT_EQ(first.picture->width(), 4);
    EXPECT_EQ(first.picture->height(), 2);
    EXPECT_TRUE(engine::Files::Exists(dataDir + "/Images/cat.png"));
    EXPECT_EQ(server->requestCount(), 1u);

    // Again, and under another URL with the same last segment: the stored copy, no traffic.
    server->SetReply(PictureReply(8, 8));
    // The server now offers 8x8, so a width of 4 can come from nothing but the copy stored by the
    // first download.
    for (const std::string& again : {url, server->url("/other/cat.png")}) {
        Shown p = Show(again);
        ASSERT_TRUE(p.picture);
        EXPECT_EQ(p.picture->width(), 4);
    }
    EXPECT_EQ(server->requestCount(), 1u);
}

TEST_F(ImageDownloaderTest, AFailedDownloadIsToldAsNoPictureAndIsTriedAgain) {
    struct Case {
        const char* name;
        Reply reply;
    };
    // The failures come at three stages: an error status, a connection that breaks, and a reply
    // that arrives but cannot be read as a picture. None may leave a file behind, as that file
    // would be taken for the stored copy on the next try.
    const Case cases[] = {
        {"not-found", Reply::Status(404, "missing")},
        {"connection-dropped", Reply::Dropped()},
        {"not-a-picture", Reply::Json("<html>login</html>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name goes into the file name, so a picture stored by one case cannot answer the
        // request of the next.
        const std::string url = server->url(std::string("/pics/") + c.name + ".png");
        server->SetReply(c.reply);
        server->ClearRequests();
        engine::LogCapture log;
        Shown p = Show(url);
        EXPECT_EQ(p.times, 1);
        EXPECT_FALSE(p.picture);
        EXPECT_GE(log.Count(engine::LogLevel::Error), 1);
        EXPECT_FALSE(engine::Files::Exists(ImageDownloader::LocalPicturePath(url)));
        EXPECT_EQ(server->requestCount(), 1u);

        // The request list is not cleared here, so the count of 2 below is the failed request plus
        // the retry.
        server->SetReply(PictureReply());
        Shown later = Show(url);
        EXPECT_TRUE(later.picture);
        EXPECT_EQ(server->requestCount(), 2u);
        EXPECT_TRUE(engine::Files::Exists(ImageDownloader::LocalPicturePath(url)));
    }
}

TEST_F(ImageDownloaderTest, AHostileLastSegmentCannotEscapeTheStore) {
    server->SetReply(PictureReply());
    const std::string base = server->url("");
    struct Case {
        std::string url;
        bool fetchable;  // curl refuses a URL with a control character
    };
    // None of these last segments may serve as a file name: dot names, an empty one, backslashes,
    // a query, a fragment, 304 characters, a NUL byte, a tab. Each falls back to the MD5 of the
    // URL.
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
        // The hash covers the whole URL and not just the segment, so two URLs that both end in an
        // empty segment or in .. still get separate files.
        EXPECT_EQ(name, engine::Md5Text(c.url));
        Shown p = Show(c.url);
        EXPECT_EQ(static_cast<bool>(p.picture), c.fetchable);
        EXPECT_EQ(engine::Files::Exists(dataDir + "/Images/" + name), c.fetchable);
    }
    for (const std::string& f : filesOnDisk()) {
        if (before.contains(f)) continue;
        EXPECT_TRUE(f.starts_with("Images/")) << f;
        // Images/ is 7 characters long, so the search starts right after it: Images/abc passes,
        // while Images/x/abc would be caught by its second slash.
        EXPECT_EQ(f.find('/', 7), std::string::npos) << f;
    }
    EXPECT_EQ(std::filesystem::path(dataDir + "/Images").parent_path(), dataDir);
}

// Escapes in a picture's name are part of its name in the store: when the download fails, the
// name must not be decoded into a path to a picture elsewhere (here one beside the store).
TEST_F(ImageDownloaderTest, AnEscapedNameNeverShowsAPictureOutsideTheStore) {
    // Decoded, these names would read ../secret.png and lead from Images up to this file. It is a
    // valid picture, so following that path would visibly hand one over.
    const std::string outside = PngOf(3, 3);
    ASSERT_TRUE(engine::Files::WriteAllBytes(dataDir + "/secret.png",
                                             std::vector<uint8_t>(outside.begin(), outside.end())));
    const std::string names[] = {"%2E%2E%2Fsecret.png", "%2e%2e%2fsecret.png", "..%2Fsecret.png"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string url = server->url("/pics/" + name);
        EXPECT_EQ(ImageDownloader::FileNameFor(url), name);
        // The 404 keeps the store empty for this name, so a picture here would have to come from a
        // wrongly resolved path.
        server->SetReply(Reply::Status(404, "missing"));
        EXPECT_FALSE(Show(url).picture);

        // Once downloaded, the stored copy under the name as written is the one shown.
        server->SetReply(PictureReply(4, 2));
        Shown stored = Show(url);
        ASSERT_TRUE(stored.picture);
        // Width 4 tells the downloaded picture from the 3x3 one outside the store.
        EXPECT_EQ(stored.picture->width(), 4);
        EXPECT_TRUE(engine::Files::Exists(dataDir + "/Images/" + name));
    }
}

}  // namespace
