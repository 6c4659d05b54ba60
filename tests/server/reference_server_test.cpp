// The game's client against the real reference server (tessellar-server), started on loopback
// with a demo catalogue in a temporary data directory: the answers carry what the screens read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "content/coin_count_updater.h"
#include "content/money_manager.h"
#include "content/picture_panel.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "server/image_downloader.h"
#include "server/json_values.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "tests/server/test_support.h"
#include "tests/support/game_statics.h"

// Declared at global scope because inside the unnamed namespace below it would name a different
// variable, with internal linkage, and not the C library's environment.
extern char** environ;

namespace {

using content::CoinCountUpdater;
using content::MoneyManager;
using engine::Json;
using Server::ReadInt;
using Server::ReadString;
using Server::ServerProperties;
using Server::ServerTalker;
using testing_support::RunUntil;

// Runs the server binary with arguments; the child's output goes to the given files.
class ServerProcess {
  public:
    // Builds the argument and environment arrays for posix_spawn, whose char pointers point into
    // owned and env. Both vectors outlive the call, which is long enough because the child works
    // on its own copy.
    ServerProcess(const std::vector<std::string>& args, const std::string& stdoutPath,
                  const std::string& stderrPath) {
        std::vector<char*> argv;
        std::vector<std::string> owned = args;
        owned.insert(owned.begin(), TESSELLAR_SERVER_BINARY);
        for (auto& a : owned) argv.push_back(a.data());
        argv.push_back(nullptr);

        // The server must accept the app token this client build sends.
        std::vector<std::string> env;
        // An inherited token entry is left out first, since two entries of one name would leave it
        // open which one the child reads.
        for (char** e = environ; *e; ++e)
            if (!std::string(*e).starts_with("TESSELLAR_APP_TOKEN=")) env.emplace_back(*e);
        env.push_back("TESSELLAR_APP_TOKEN=" + ServerProperties::token());
        // Pointers are gathered after the last push_back, because growing env moves its strings
        // and a short string carries its characters along.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // posix_spawn does not search PATH, so the binary is given by path. An error comes back as
        // the return value; pid_ is then reset, as its content is not defined after a failure.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { Stop(); }

    bool started() const { return pid_ > 0; }

    // Exit status, waiting at most `seconds`; nothing while it still runs.
    std::optional<int> Wait(double seconds) {
        // Polls every 10 ms without blocking. The child is asked before the deadline is tested, so
        // Wait(0) still makes a check. A child ended by a signal reports 128 plus the signal
        // number, as shells do: SIGTERM, 15, gives 143.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                // Once the child is reaped, its id may be given to another process, so it is
                // dropped and a later Stop does nothing.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            usleep(10000);
        }
        return std::nullopt;
    }

    // Asks with SIGTERM, then forces the end after 10 seconds; the second Wait reaps the killed
    // child. May be called repeatedly, as TearDown and the destructor both do.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!Wait(10)) {
            kill(pid_, SIGKILL);
            Wait(10);
        }
    }

  private:
    pid_t pid_ = -1;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A screen component following the calling order with its own talker.
class Screen : public engine::Component {
  public:
    ServerTalker talker;
    int answers = 0;
    Json answer;

    // Takes action and body by value because they must live in the coroutine frame across the
    // waits. Claiming isBusy before the request starts keeps a second Ask from slipping in. The
    // routine then waits for the flag to be released, and answers goes up after answer is filled,
    // so a poller that sees the new count finds the new answer.
    engine::Routine Ask(std::string action, Json body, int timelimit) {
        while (talker.isBusy) co_await engine::NextFrame();
        talker.isBusy = true;
        StartCoroutine(talker.PostJson(action, body, timelimit, true, true));
        while (talker.isBusy) co_await engine::NextFrame();
        answer = talker.resp;
        ++answers;
    }
};

class ReferenceServerTest : public testing_support::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        serverDir = dataDir + "/reference-server";
        std::filesystem::create_directories(serverDir);
        {
            // The demo command fills the directory and must end before serve uses it. A timeout
            // gives no value, which compares unequal to 0 and fails just like a bad exit status.
            ServerProcess demo({"demo", "--data-dir", serverDir}, serverDir + "/demo.out",
                               serverDir + "/demo.err");
            ASSERT_TRUE(demo.started());
            ASSERT_EQ(demo.Wait(120), 0) << readFile(serverDir + "/demo.err");
        }
        // Port 0 lets the system choose a free port, so parallel runs do not collide; the number
        // has to be read from the output.
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"serve", "--data-dir", serverDir, "--host", "127.0.0.1",
                                     "--port", "0", "--threads", "4"},
            serverDir + "/serve.out", serverDir + "/serve.err");
        ASSERT_TRUE(server->started());
        // "listening on 127.0.0.1 port N (...)"
        const std::regex listening(R"(listening on \S+ port (\d+))");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::smatch m;
        // The match holds iterators into out, so out must stay unchanged until the port has been
        // taken from it; the loop leaves right after a match.
        std::string out;
        while (true) {
            out = readFile(serverDir + "/serve.out");
            if (std::regex_search(out, m, listening)) break;
            ASSERT_FALSE(server->Wait(0).has_value())
                << "the server stopped: " << readFile(serverDir + "/serve.err");
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "no port in: " << out;
            usleep(20000);
        }
        port = std::stoi(m[1].str());
        ASSERT_TRUE(ServerProperties::SetAddress("http://127.0.0.1:" + std::to_string(port) +
                                                 "/api/Api.php"));
        screen = engine::GameObject::Create("screen")->AddComponent<Screen>();
    }

    void TearDown() override {
        // Runs even when SetUp failed early, so server may be null. The server is stopped before
        // its log is read and before the base fixture's own teardown, as its files lie in that
        // data directory.
        if (server) server->Stop();
        if (HasFailure()) std::cerr << "server log:\n" << readFile(serverDir + "/serve.err");
        DataDirTest::TearDown();
    }

    Json Post(const std::string& action, const Json& body, int timelimit = -1) {
        // Waiting for the count to grow works for repeated calls, where a flag would need
        // resetting. On a timeout the previous answer is returned, and the failed expectation
        // tells which action it was.
        const int before = screen->answers;
        screen->StartCoroutine(screen->Ask(action, body, timelimit));
        EXPECT_TRUE(RunUntil([&] { return screen->answers > before; }, 60)) << action;
        EXPECT_FALSE(screen->talker.isBusy);
        return screen->answer;
    }

    std::string serverDir;
    int port = 0;
    std::unique_ptr<ServerProcess> server;
    Screen* screen = nullptr;
};

TEST_F(ReferenceServerTest, CatalogueAnswersCarryWhatTheScreensReadAndThePicturesDownload) {
    const Json categories = Post(ServerProperties::GetCategoriesAction,
                                 Json{{"language", "en"}, {"token", "token"}}, 5);
    ASSERT_TRUE(categories.is_object()) << categories;
    ASSERT_TRUE(categories["result"].is_array()) << categories;
    ASSERT_FALSE(categories["result"].empty());
    std::string openCategory;
    bool someForSale = false;
    for (const Json& c : categories["result"]) {
        SCOPED_TRACE(c.dump());
        ASSERT_TRUE(c.is_object());
        const auto id = ReadString(c.value("id", Json()));
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(c["name"].is_string());
        EXPECT_TRUE(c["image"].is_string());
        const auto price = ReadInt(c.value("price", Json()));
        ASSERT_TRUE(price.has_value());
        ASSERT_TRUE(c["isBuy"].is_boolean());
        // A guest owns nothing on the server; only free categories come open.
        EXPECT_EQ(c["isBuy"].get<bool>(), *price == 0);
        if (c["isBuy"].get<bool>() && openCategory.empty()) openCategory = *id;
        someForSale = someForSale || !c["isBuy"].get<bool>();
    }
    // Without a priced category the isBuy check above would have been tried with free ones alone.
    EXPECT_TRUE(someForSale);
    ASSERT_FALSE(openCategory.empty());

    // The same catalogue again in this run: from the cache file, without asking.
    engine::LogCapture log;
    // The capture starts after the first request, so the message looked for below can come just
    // from this one.
    EXPECT_EQ(Post(ServerProperties::GetCategoriesAction,
                   Json{{"language", "en"}, {"token", "token"}}, 5),
              categories);
    EXPECT_TRUE(log.Contains("Skipping request because cached one is available"));

    const Json pictures = Post(ServerProperties::GetImagesFromCatalogAction,
                               Json{{"catalogs_id", openCategory}, {"token", "token"}}, 5);
    ASSERT_TRUE(pictures.is_object()) << pictures;
    ASSERT_TRUE(pictures["result"].is_array()) << pictures;
    ASSERT_FALSE(pictures["result"].empty());
    for (const Json& p : pictures["result"]) {
        SCOPED_TRACE(p.dump());
        EXPECT_TRUE(p["id"].is_number_integer());
        EXPECT_TRUE(p["image"].is_string());
        EXPECT_TRUE(p["name"].is_string());
        ASSERT_TRUE(p["unlocked"].is_boolean());
        EXPECT_TRUE(p["unlocked"].get<bool>());  // the category is open
    }

    // The picture link of the answer is a file the store can fetch and show.
    const std::string url = pictures["result"][0]["image"].get<std::string>();
    auto* panelObject = engine::GameObject::Create("panel");
    auto* image = panelObject->AddComponent<engine::RawImage>();
    auto* button = panelObject->AddComponent<engine::Button>();
    // The button starts disabled so that its becoming usable marks the end of Fill.
    button->setInteractable(false);
    engine::GameObject::Create("loading", panelObject->transform());
    screen->StartCoroutine(content::PicturePanel::Fill(url, image));
    ASSERT_TRUE(RunUntil([&] { return button->interactable(); }, 60));
    ASSERT_TRUE(image->texture) << url;
    EXPECT_GT(image->texture->width(), 0);
    EXPECT_TRUE(engine::Files::Exists(Server::ImageDownloader::LocalPicturePath(url)));
}

TEST_F(ReferenceServerTest, SignedInCoinsFollowTheServersBalance) {
    const std::string email = "player@tessellar.test";
    const std::string password = "correct horse 42";
    const Json reg = Post(ServerProperties::authRegAction,
                          Json{{"email", email}, {"password", password}, {"languages", "en"}});
    ASSERT_TRUE(reg.is_object() && reg["result"].is_object()) << reg;
    // The outer result wraps the answer and the inner one is the success flag, so an answer that
    // arrives may still be a refusal, as with the wrong password below.
    EXPECT_EQ(reg["result"]["result"], true) << reg;

    const Json wrong = Post(ServerProperties::authLoginAction,
                            Json{{"email", email}, {"password", "wrong"}, {"languages", "en"}});
    ASSERT_TRUE(wrong.is_object() && wrong["result"].is_object()) << wrong;
    EXPECT_EQ(wrong["result"]["result"], false);
    EXPECT_TRUE(wrong["result"]["message"].is_string()) << wrong;

    const Json login = Post(ServerProperties::authLoginAction,
                            Json{{"email", email}, {"password", password}, {"languages", "en"}});
    ASSERT_TRUE(login.is_object() && login["result"].is_object()) << login;
    ASSERT_EQ(login["result"]["result"], true) << login;
    ASSERT_TRUE(login["result"]["value"].is_string()) << login;
    const std::string token = login["result"]["value"].get<std::string>();
    ASSERT_FALSE(token.empty());
    // "token" is what the catalogue requests above send for a guest; an account must get something
    // else.
    ASSERT_NE(token, "token");
    // Set before the coin components exist, so that their first balance request already speaks for
    // the account.
    ServerProperties::setAuthToken(token);

    // A coin screen: the label shows the account's balance from "getInfoTokenGlobal".
    auto* go = engine::GameObject::Create("coins");
    auto* money = go->AddComponent<MoneyManager>();
    auto* label = go->AddComponent<engine::Text>();
    go->AddComponent<CoinCountUpdater>()->money = money;
    // A balance below 0 stands for not loaded yet; without this wait, start could be read too
    // early.
    ASSERT_TRUE(RunUntil([&] { return MoneyManager::Money() >= 0; }, 60));
    const int start = MoneyManager::Money();
    ASSERT_TRUE(RunUntil([&] { return label->text == std::to_string(start); }, 5));

    // The label follows only balances the server confirmed (moneyUpdated), so waiting for it
    // waits for the answer to "addMoney".
    auto settle = [&](int expected) {
        // For a change of 0 the label already shows the expected number and this wait ends at
        // once; the isBusy wait and the three extra frames then give the request time to finish
        // before the balance is compared.
        EXPECT_TRUE(RunUntil([&] { return label->text == std::to_string(expected); }, 60))
            << "label " << label->text << ", expected " << expected;
        EXPECT_TRUE(RunUntil([&] { return !money->serv.isBusy; }, 60));
        testing_support::RunFrames(3);
        EXPECT_EQ(MoneyManager::Money(), expected);
    };

    // Finishing a 24-piece puzzle, then a 294-piece one: "add" and the server's new balance.
    money->IncrementMoney(ServerProperties::WinPrice.at(24));
    // WinPrice gives 6 coins for 24 pieces and 50 for 294, so the totals are start + 6 and start +
    // 56; taking 30 away leaves start + 26.
    settle(start + 6);
    money->IncrementMoney(ServerProperties::WinPrice.at(294));
    settle(start + 56);

    // Spending, and a change of 0 ("remove" 0), answer the balance after the change.
    money->SetMoney(MoneyManager::Money() - 30);
    settle(start + 26);
    money->SetMoney(MoneyManager::Money());
    settle(start + 26);
    EXPECT_FALSE(money->moneyUpdated);

    // Another screen of a later run loads the same balance from the server.
    ServerTalker::invalidateAll();
    // Cached answers and the static balance are both dropped; otherwise the old number would meet
    // the wait below without a request.
    testsupport::ForgetGameStatics();
    auto* other = engine::GameObject::Create("coins2")->AddComponent<MoneyManager>();
    ASSERT_TRUE(RunUntil([&] { return MoneyManager::Money() >= 0 && !other->serv.isBusy; }, 60));
    EXPECT_EQ(MoneyManager::Money(), start + 26);
}

}  // namespace
