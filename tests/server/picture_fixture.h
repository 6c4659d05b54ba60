#pragma once
// The picture store's tests and the panels' above it: pictures as a test server serves them,
// and a fixture with that server and a screen object to run the routines on.
#include <memory>
#include <string>

#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "tests/server/test_http_server.h"
#include "tests/server/test_support.h"

namespace testing_support {

inline std::string PngOf(int width, int height) {
    engine::Texture2D tex(width, height);
    const auto bytes = tex.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

inline Reply PictureReply(int width = 4, int height = 2) {
    Reply r = Reply::Json(PngOf(width, height));
    r.contentType = "image/png";
    return r;
}

class PictureServerTest : public DataDirTest {
  protected:
    class Host : public engine::Component {};

    void SetUp() override {
        DataDirTest::SetUp();
        server = std::make_unique<TestHttpServer>();
        host = engine::GameObject::Create("screen")->AddComponent<Host>();
    }
    void TearDown() override {
        DataDirTest::TearDown();
        server.reset();
    }

    std::unique_ptr<TestHttpServer> server;
    Host* host = nullptr;  // runs the routines, as a screen would
};

}  // namespace testing_support
