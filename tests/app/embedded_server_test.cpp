// The reference server inside the game: started over a temporary data directory, reached by the
// game's own client, kept from one start to the next, replaced by a configured server, and gone
// when the game stops.
#include "app/embedded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "admin.h"
#include "app/app_options.h"
#include "engine/io/json.h"
#include "engine/scene/game_object.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "tests/server/test_support.h"
#include "wallpapers.h"

namespace {

namespace fs = std::filesystem;
using app::EmbeddedServer;
using engine::Json;
using Server::ServerProperties;
using testing_support::RunUntil;
using State = EmbeddedServer::State;

// A screen component following the calling order with its own talker.
class Screen : public engine::Component {
  public:
    Server::ServerTalker talker;
    int answers = 0;
    Json answer;

    engine::Routine Ask(std::string action, Json body) {
        while (talker.isBusy) co_await engine::NextFrame();
        talker.isBusy = true;
        StartCoroutine(talker.PostJson(action, body, 5, true, true));
        while (talker.isBusy) co_await engine::NextFrame();
        answer = talker.resp;
        ++answers;
    }
};

// Whether something on 127.0.0.1 accepts connections on port.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return connected;
}

std::vector<std::string> NamesOf(const Json& categories) {
    std::vector<std::string> names;
    if (!categories.is_object() || !categories["result"].is_array()) return names;
    for (const Json& c : categories["result"]) names.push_back(c.value("name", std::string()));
    return names;
}

// What the install makes on this machine: the wallpaper photographs' groups where the
// collection is installed, else the generated categories.
const std::vector<std::pair<std::string, std::size_t>>& DemoPlan() {
    static const auto plan = gs::Admin::demoPlan(gs::kWallpaperRoot, gs::kWallpaperCopyright);
    return plan;
}
const std::vector<std::string> kDemoCategories = [] {
    std::vector<std::string> names;
    for (const auto& [name, pictures] : DemoPlan()) names.push_back(name);
    return names;
}();

class EmbeddedServerTest : public testing_support::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        serverDir = dataDir + "/" + EmbeddedServer::kFolder;
        screen = engine::GameObject::Create("screen")->AddComponent<Screen>();
    }

    std::unique_ptr<EmbeddedServer> Start() {
        std::string error;
        auto server = EmbeddedServer::Start(dataDir, &error);
        EXPECT_TRUE(server) << error;
        if (server) {
            EXPECT_TRUE(ServerProperties::SetAddress(server->address()));
        }
        return server;
    }

    Json Post(const std::string& action, const Json& body) {
        const int before = screen->answers;
        screen->StartCoroutine(screen->Ask(action, body));
        EXPECT_TRUE(RunUntil([&] { return screen->answers > before; }, 120)) << action;
        return screen->answer;
    }

    Json Categories() {
        return Post(ServerProperties::GetCategoriesAction,
                    Json{{"language", "en"}, {"token", ServerProperties::kGuestToken}});
    }

    // The account actions' outcome, inside the answer's envelope.
    Json Account(const std::string& action, const std::string& password) {
        return Outcome(Post(
            action,
            Json{{"email", "player@tessellar.test"}, {"password", password}, {"language", "en"}}));
    }

    static Json Outcome(const Json& answer) {
        return answer.is_object() ? answer.value("result", Json()) : Json();
    }

    std::string serverDir;
    Screen* screen = nullptr;
};

// The first start installs the demo catalogue; a request sent before the server serves waits
// for it instead of failing; the folder is its owner's alone; recovery owns up to having no
// mail; the second start serves the same data on the same port without installing again; each
// stop closes the port.
TEST_F(EmbeddedServerTest,
       FirstStartInstallsAndServesTheSecondKeepsTheDataAndEachStopClosesThePort) {
    // Holding the install lock keeps the first start from serving for as long as the test likes.
    fs::create_directories(serverDir);
    const int lockFd = ::open((serverDir + "/install.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);

    auto first = Start();
    ASSERT_TRUE(first);
    const int port = first->port();
    EXPECT_GT(port, 0);
    EXPECT_EQ(first->address(), "http://127.0.0.1:" + std::to_string(port) + "/api/Api.php");
    EXPECT_EQ(first->state(), State::Starting);

    const int before = screen->answers;
    screen->StartCoroutine(screen->Ask(ServerProperties::GetCategoriesAction,
                                       Json{{"language", "en"}, {"token", "token"}}));
    for (int i = 0; i < 30; ++i) testing_support::Frame();
    EXPECT_EQ(screen->answers, before) << "answered before the server served: " << screen->answer;
    ::close(lockFd);  // releases the lock
    ASSERT_TRUE(RunUntil([&] { return screen->answers > before; }, 120));
    EXPECT_EQ(NamesOf(screen->answer), kDemoCategories) << screen->answer;
    EXPECT_EQ(first->WaitUntilSettled(std::chrono::seconds(60)), State::Serving);
    EXPECT_TRUE(first->installedDemo());

    struct stat folder {};
    ASSERT_EQ(::stat(serverDir.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 077, 0u) << std::oct << folder.st_mode;

    const Json registered = Account(ServerProperties::authRegAction, "correct horse");
    ASSERT_EQ(registered.value("result", Json()), true) << registered;
    const Json recovery =
        Outcome(Post(ServerProperties::authForgotEmailAction,
                     Json{{"email", "player@tessellar.test"}, {"language", "en"}}));
    EXPECT_EQ(recovery.value("result", Json()), false) << recovery;
    EXPECT_EQ(recovery.value("errorType", Json()), "mail_not_sent") << recovery;
    EXPECT_NE(recovery.value("message", std::string()).find("cannot send e-mail"),
              std::string::npos)
        << recovery;

    first.reset();
    EXPECT_FALSE(Accepts(port));

    // A new run of the game on the same data directory.
    NewRun();
    auto second = Start();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->port(), port);
    ASSERT_EQ(second->WaitUntilSettled(std::chrono::seconds(60)), State::Serving);
    EXPECT_FALSE(second->installedDemo());
    EXPECT_EQ(NamesOf(Categories()), kDemoCategories);
    const Json signedIn = Account(ServerProperties::authLoginAction, "correct horse");
    EXPECT_EQ(signedIn.value("result", Json()), true) << signedIn;
    second.reset();
    EXPECT_FALSE(Accepts(port));
}

// A game quit during its first start's install leaves no half catalogue: the next start
// installs the whole of it.
TEST_F(EmbeddedServerTest, AStopDuringTheFirstInstallLeavesNothingHalfDone) {
    auto first = Start();
    ASSERT_TRUE(first);
    const int port = first->port();
    // Wait until the install has written its first picture, then stop in the middle of it.
    auto somePicture = [&] {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(serverDir, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->path().extension() == ".png" || it->path().extension() == ".jpg") return true;
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!somePicture() && first->state() == State::Starting &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(first->state(), State::Starting) << "the install ended before the test could stop it";
    first.reset();
    EXPECT_FALSE(Accepts(port));
    EXPECT_FALSE(fs::exists(fs::path(serverDir) / "gameserver.db"));

    NewRun();
    auto second = Start();
    ASSERT_TRUE(second);
    ASSERT_EQ(second->WaitUntilSettled(std::chrono::seconds(120)), State::Serving);
    EXPECT_TRUE(second->installedDemo());
    const Json categories = Categories();
    ASSERT_EQ(NamesOf(categories), kDemoCategories);
    for (std::size_t i = 0; i < DemoPlan().size(); ++i) {
        const Json& c = categories["result"][i];
        const Json pictures = Post(ServerProperties::GetImagesFromCatalogAction,
                                   Json{{"catalogs_id", c["id"]}, {"token", "token"}});
        ASSERT_TRUE(pictures.value("result", Json()).is_array()) << pictures;
        EXPECT_EQ(pictures["result"].size(), DemoPlan()[i].second) << c;
    }
}

// A database the server cannot use is left as it is, and the socket closes at once: a request
// already waiting is refused and the client falls back to its cache instead of waiting forever.
TEST_F(EmbeddedServerTest, AnUnusableDatabaseIsKeptAndTheClientIsNotLeftWaiting) {
    fs::create_directories(serverDir);
    const std::string database = serverDir + "/gameserver.db";
    const std::string garbage(4096, 'x');
    std::ofstream(database, std::ios::binary) << garbage;

    auto server = Start();
    ASSERT_TRUE(server);
    const Json answer = Categories();
    EXPECT_TRUE(answer.is_null()) << answer;
    EXPECT_EQ(server->WaitUntilSettled(std::chrono::seconds(60)), State::Failed);
    EXPECT_FALSE(Accepts(server->port()));
    std::ifstream in(database, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

// The port of the last start is tried first; one taken since then by another program is left
// to it and the server listens on another.
TEST_F(EmbeddedServerTest, APortTakenSinceTheLastStartIsLeftToItsOwner) {
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(other, 4), 0);
    socklen_t length = sizeof a;
    ASSERT_EQ(::getsockname(other, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const int taken = ntohs(a.sin_port);
    fs::create_directories(serverDir);
    std::ofstream(serverDir + "/port") << taken << "\n";

    auto server = Start();
    ASSERT_TRUE(server);
    EXPECT_NE(server->port(), taken);
    EXPECT_TRUE(Accepts(server->port()));
    std::ifstream remembered(serverDir + "/port");
    int written = 0;
    remembered >> written;
    EXPECT_EQ(written, server->port());
    server.reset();
    EXPECT_TRUE(Accepts(taken)) << "the other program's socket was touched";
    ::close(other);
}

// Any configured server means no embedded one.
TEST_F(EmbeddedServerTest, OnlyARunWithNoServerConfiguredWantsIt) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* environment;  // TESSELLAR_SERVER, or null
        bool wanted;
    };
    const Case cases[] = {
        {"nothing configured", {}, nullptr, true},
        {"an empty variable", {}, "", true},
        {"--server", {"--server", "https://puzzles.example.org/api"}, nullptr, false},
        {"TESSELLAR_SERVER", {}, "https://puzzles.example.org/api", false},
        {"a refused TESSELLAR_SERVER", {}, "http://puzzles.example.org/api", false},
        {"--no-embedded-server", {"--no-embedded-server"}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.environment)
            ::setenv("TESSELLAR_SERVER", c.environment, 1);
        else
            ::unsetenv("TESSELLAR_SERVER");
        ServerProperties::ResetAddress();
        const app::ParseResult parsed = app::ParseAppOptions(c.args);
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        if (!parsed.options.server.empty()) {
            ASSERT_TRUE(ServerProperties::SetAddress(parsed.options.server));
        }
        EXPECT_EQ(app::WantsEmbeddedServer(parsed.options), c.wanted);
    }
    ::unsetenv("TESSELLAR_SERVER");
}

// The executable as a player starts it: its own server by default, with the address in the log;
// none at all with a server named on the command line.
TEST(EmbeddedServerApp, TheGameStartsItsOwnServerUnlessOneIsConfigured) {
    testsupport::TempDir tmp;
    auto run = [&](const std::string& dataDir, const std::string& extra, std::string* err) {
        const std::string errFile = tmp / "stderr.txt";
        const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                                std::string(TESSELLAR_APP_PATH) +
                                "' --headless --frames 2 --data-dir '" + dataDir + "' " + extra +
                                " 2>'" + errFile + "' >/dev/null";
        const int status = std::system(cmd.c_str());
        std::ifstream in(errFile);
        err->assign(std::istreambuf_iterator<char>(in), {});
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string err;
    const std::string own = tmp / "own";
    fs::create_directories(own);
    ASSERT_EQ(run(own, "", &err), 0) << err;
    EXPECT_NE(err.find("Game server inside the game at http://127.0.0.1:"), std::string::npos)
        << err;
    EXPECT_TRUE(fs::is_directory(own + "/server"));

    const std::string configured = tmp / "configured";
    fs::create_directories(configured);
    ASSERT_EQ(run(configured, "--server https://puzzles.example.org/api", &err), 0) << err;
    EXPECT_EQ(err.find("Game server inside the game"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(configured + "/server"));

    EXPECT_NE(app::AppUsage().find("--no-embedded-server"), std::string::npos);
}

}  // namespace
