// Texture downloads decode through the render layer, from the web and from file URLs.
#include <gtest/gtest.h>

#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/render/texture2d.h"
#include "http_fixture.h"
#include "temp_dir.h"

using namespace engine;

namespace {

// Fetches textures through WebRequest and checks the three ways a request can end: a decoded
// picture, a processing error when the bytes arrive but are no picture, and a protocol error when
// the server has no such page. The tests encode a tiny red and blue PNG in memory, offer it from
// disk or from a local HTTP server, and block until the request finishes before they read its
// result, texture and error.
std::vector<uint8_t> TwoByOnePng() {
    Texture2D tex(2, 1);
    tex.SetPixel(0, 0, Color(1, 0, 0, 1));
    tex.SetPixel(1, 0, Color(0, 0, 1, 1));
    return tex.EncodeToPNG();
}

}  // namespace

TEST(WebTextureTest, PicturesDecodeFromFileAndWeb) {
    testing_support::TempDir dir;
    std::vector<uint8_t> png = TwoByOnePng();
    ASSERT_FALSE(png.empty());
    ASSERT_TRUE(Files::WriteAllBytes(dir / "Images/cat.png", png));
    ASSERT_TRUE(Files::WriteAllText(dir / "Images/bad.png", "<html>not found</html>"));

    testing_support::LocalHttpServer server;
    server.Serve("cat.png", std::string(png.begin(), png.end()), "image/png");

    auto local = WebRequest::GetTexture("file://" + dir.path() + "/Images/cat.png");
    auto web = WebRequest::GetTexture(server.url("/files/cat.png"));
    // Both requests start before either is waited for, so neither may depend on the other having
    // finished.
    local->Send();
    web->Send();
    for (auto* r : {&local, &web}) {
        (*r)->WaitBlocking();
        ASSERT_EQ((*r)->result(), WebResult::Success) << (*r)->error();
        ASSERT_TRUE((*r)->texture());
        EXPECT_EQ((*r)->texture()->width(), 2);
        EXPECT_EQ((*r)->texture()->height(), 1);
        // Red sits at x 0 and blue at x 1, so a decode that mirrored the row would fail here.
        EXPECT_EQ((*r)->texture()->GetPixel32(1, 0), Color32(0, 0, 255, 255));
        // The name is the last segment of the URL's path, for the file and the web address alike.
        EXPECT_EQ((*r)->texture()->name(), "cat.png");
    }

    auto bad = WebRequest::GetTexture("file://" + dir.path() + "/Images/bad.png");
    // No Send came first, so the wait itself has to start the request.
    bad->WaitBlocking();
    EXPECT_EQ(bad->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(bad->texture());
    EXPECT_FALSE(bad->error().empty());

    auto missing = WebRequest::GetTexture(server.url("/missing"));
    missing->WaitBlocking();
    EXPECT_EQ(missing->result(), WebResult::ProtocolError) << "no decode of an error page";
    EXPECT_FALSE(missing->texture());
}

// A picture may be larger than a server answer (a big photo); its limit is the picture's.
TEST(WebTextureTest, APictureMayBeLargerThanAnAnswer) {
    std::vector<uint8_t> png = TwoByOnePng();
    // Decoders stop at the image's end marker, so trailing bytes only make the file big.
    png.resize(png.size() + WebRequest::kAnswerBodyLimit + 1, 0);
    testing_support::LocalHttpServer server;
    server.Serve("big.png", std::string(png.begin(), png.end()), "image/png");
    auto web = WebRequest::GetTexture(server.url("/files/big.png"));
    web->WaitBlocking();
    ASSERT_EQ(web->result(), WebResult::Success) << web->error();
    EXPECT_EQ(web->texture()->width(), 2);
    // Success above needs this, as the body exceeds the answer limit by the PNG's own size plus
    // one byte.
    EXPECT_GT(web->maxBodyBytes, WebRequest::kAnswerBodyLimit);
}
