// A routine that awaits a web request across frames, the way every server-backed screen does.
#include <gtest/gtest.h>

#include "engine/io/web_request.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "http_fixture.h"
#include "tests/support/engine_reset.h"

using namespace engine;

namespace {

// Records when its routine started and resumed, using the test's own frame counter. A frame of -1
// means that the point was not reached.
class Fetcher : public Component {
  public:
    std::string url;
    std::string answer;
    int startedAtFrame = -1;
    int resumedAtFrame = -1;
    // Points at the test's counter and must be set before the routine starts, since Fetch reads
    // through it right after sending.
    int* frame = nullptr;

    // Runs without a break up to co_await, then gives control back until the request is done. The
    // request is a local of the routine, so it stays alive across the frames in between.
    Routine Fetch() {
        auto request = WebRequest::Get(url);
        request->Send();
        startedAtFrame = *frame;
        co_await *request;
        resumedAtFrame = *frame;
        answer = request->result() == WebResult::Success ? request->text() : request->error();
    }
};

}  // namespace

TEST(WebRequestRoutineTest, ARoutineResumesInTheFrameAfterTheAnswerArrived) {
    testing_support::LocalHttpServer server;
    testsupport::ResetEngine();
    int frame = 0;
    GameObject* go = GameObject::Create("Fetcher");
    auto* fetcher = go->AddComponent<Fetcher>();
    fetcher->url = server.url("/held");
    fetcher->frame = &frame;
    fetcher->StartCoroutine(fetcher->Fetch());
    EXPECT_EQ(fetcher->startedAtFrame, 0) << "starting runs up to the first wait";

    FrameHooks hooks;
    // Answers are only taken in by a pump, so without this hook the routine would wait for good.
    hooks.gatherInput = [] { WebRequest::PumpAll(); };
    for (frame = 1; frame <= 5; ++frame) World::RunFrame(1.0 / 60, hooks);
    EXPECT_EQ(fetcher->resumedAtFrame, -1) << "still waiting while the server holds the answer";

    server.Release();
    // Carries on from frame 6, where the loop above stopped. The bound ends the test if no answer
    // comes, and the short sleep leaves the server time to send it.
    for (; frame < 5000 && fetcher->resumedAtFrame < 0; ++frame) {
        World::RunFrame(1.0 / 60, hooks);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(fetcher->resumedAtFrame, 5);
    EXPECT_EQ(fetcher->answer, "finally");
    testsupport::ResetEngine();
}

TEST(WebRequestRoutineTest, ARoutineOfADestroyedOwnerNeverResumes) {
    testing_support::LocalHttpServer server;
    testsupport::ResetEngine();
    int frame = 0;
    GameObject* go = GameObject::Create("Fetcher");
    auto* fetcher = go->AddComponent<Fetcher>();
    fetcher->url = server.url("/hello");
    fetcher->frame = &frame;
    fetcher->StartCoroutine(fetcher->Fetch());
    // The routine has started and its request is under way when its owner goes. From here on the
    // test must not use go or fetcher.
    Destroy(go);
    FrameHooks hooks;
    hooks.gatherInput = [] { WebRequest::PumpAll(); };
    World::RunFrame(1.0 / 60, hooks);
    // The request still finishes on its own; nobody is left to resume.
    for (int i = 0; i < 2000 && WebRequest::inFlight() > 0; ++i) {
        World::RunFrame(1.0 / 60, hooks);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(WebRequest::inFlight(), 0);
    testsupport::ResetEngine();
}
