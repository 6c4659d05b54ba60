// The push service: registration, topics, the long poll, and the operator's push command.
#include <chrono>
#include <future>
#include <thread>

#include "admin_maintenance.h"
#include "pg_cluster.h"
#include "server_fixture.h"
#include "server_process.h"

namespace gstest {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The helpers wrap the four push requests and the operator's send. Messages sent through admin
// carry the test's own clock, so their expiry is under the test's control.
class Push : public ServerFixture {
  protected:
    std::string device(const std::string& authToken = "token") {
        Reply r = post("pushRegister", {{"token", authToken}});
        EXPECT_EQ(r.result()["result"], true) << r.body;
        return r.result().value("value", "");
    }
    // The arguments are Json, not strings, so that tests can also send a number or null where a
    // text belongs.
    Reply join(const Json& dev, const Json& topic = "pushEnabled") {
        return post("pushSubscribe", {{"device", dev}, {"topic", topic}});
    }
    Reply leave(const Json& dev, const Json& topic = "pushEnabled") {
        return post("pushUnsubscribe", {{"device", dev}, {"topic", topic}});
    }
    // after is the acknowledgement: the id of the last message the device has seen. With a wait of
    // 0 the answer comes at once, empty or not.
    Reply poll(const std::string& dev, std::int64_t after = 0, int wait = 0) {
        return post("pushPoll", {{"device", dev}, {"after", after}, {"wait", wait}});
    }
    // The texts a poll answered, in order.
    std::vector<std::string> texts(const Reply& r) {
        std::vector<std::string> out;
        EXPECT_EQ(r.result()["result"], true) << r.body;
        for (const auto& m : r.result()["messages"]) out.push_back(m["text"]);
        return out;
    }
    std::int64_t send(const std::string& text, const std::string& topic = "pushEnabled") {
        return admin->pushMessage(topic, text, 3600, clock).id;
    }
    using Texts = std::vector<std::string>;
};

TEST_F(Push, MessagesReachTheDevicesInTheTopicFromTheirJoiningOn) {
    std::string early = device();
    ASSERT_EQ(early.size(), 64u);
    ASSERT_EQ(join(early).result()["result"], true);
    send("before the others joined");
    std::string member = device(), outsider = device(), quitter = device();
    EXPECT_NE(member, outsider);
    join(member);
    join(quitter);
    join(quitter);  // joining twice is joining once
    join(member, "news");
    // early, member and quitter are in the topic at this point and outsider is not. quitter leaves
    // before its first poll, so this message must be withheld at the poll, not just at sending.
    std::int64_t hello = send("hello");
    send("only news", "news");
    ASSERT_EQ(leave(quitter).result()["result"], true);

    Reply got = poll(member);
    EXPECT_EQ(texts(got), (Texts{"hello", "only news"}));
    EXPECT_EQ(got.result()["messages"][0]["topic"], "pushEnabled");
    EXPECT_EQ(got.result()["messages"][0]["id"], hello);
    EXPECT_EQ(texts(poll(early)), (Texts{"before the others joined", "hello"}));
    EXPECT_TRUE(texts(poll(outsider)).empty());
    EXPECT_TRUE(texts(poll(quitter)).empty()) << "a device that left gets nothing more";

    // What a device acknowledged is not sent again, even when it later asks from the start.
    std::int64_t last = got.result()["messages"][1]["id"];
    // The id of the second message acknowledges the first as well, since both ids are not above
    // it.
    EXPECT_TRUE(texts(poll(member, last)).empty());
    // Going back to 0 must not bring the messages back: the server remembers the furthest
    // acknowledgement itself.
    EXPECT_TRUE(texts(poll(member, 0)).empty());
    send("later");
    EXPECT_EQ(texts(poll(member, 0)), (Texts{"later"}));
    // Asking past the newest message does not skip messages not sent yet.
    poll(early, 1000000);
    // Had the 1000000 been stored as it came, this message with its lower id would count as
    // already seen and be lost.
    send("after a bad ack");
    EXPECT_EQ(texts(poll(early, 0)), (Texts{"after a bad ack"}));
}

TEST_F(Push, RefusedDevicesAndTopics) {
    std::string dev = device();
    // The 65-character topic is one over the limit, and 64 is accepted further down. The number
    // and the null check that a wrong JSON type gets the same error as a wrong text.
    const Json badTopics[] = {
        "", "a b", "../x", "x*", "pushEnabled\n", std::string(65, 't'), "caf\xc3\xa9", 5, nullptr};
    for (const auto& t : badTopics) {
        EXPECT_EQ(join(dev, t).result().value("errorType", ""), "topic_is_incorrect") << t;
        EXPECT_EQ(leave(dev, t).result().value("errorType", ""), "topic_is_incorrect") << t;
    }
    EXPECT_EQ(join(dev, std::string(64, 't')).result()["result"], true);
    // The 64 zeros have the right length but were not registered, and the last entry is a real
    // token with one character too many, so a lookup by prefix would be caught.
    const Json badDevices[] = {std::string(64, '0'), "short", "", 7, dev + "x"};
    for (const auto& d : badDevices) {
        EXPECT_EQ(join(d).result().value("errorType", ""), "device_is_unknown") << d;
        EXPECT_EQ(post("pushPoll", {{"device", d}}).result().value("errorType", ""),
                  "device_is_unknown")
            << d;
    }
    // Registering again with a known device keeps its token and its topics.
    join(dev);
    Reply again = post("pushRegister", {{"device", dev}});
    EXPECT_EQ(again.result()["value"], dev);
    send("still here");
    EXPECT_EQ(texts(poll(dev)), (Texts{"still here"}));

    struct BadSend {
        const char* what;
        std::string topic, text;
        std::int64_t ttl;
    };
    // Apart from the one thing its label names, each entry is acceptable, so the exception can be
    // traced to that rule.
    const BadSend sends[] = {
        {"bad topic", "a/b", "hi", 60},
        {"empty text", "t", "", 60},
        {"not UTF-8", "t", "caf\xe9", 60},
        {"control character", "t", "a\x1b[2Jb", 60},
        {"too long", "t", std::string(2001, 'x'), 60},
        {"no time to live", "t", "hi", 0},
    };
    for (const auto& s : sends)
        EXPECT_THROW(admin->pushMessage(s.topic, s.text, s.ttl, clock), std::runtime_error)
            << s.what;
    // The counterpart of the control character case: line breaks, tabs and text beyond ASCII are
    // allowed.
    EXPECT_NO_THROW(admin->pushMessage("t", "Zeile 1\n\tуже 2 \xf0\x9f\xa7\xa9", 60, clock));
}

TEST_F(Push, LimitsKeepQueuesAndRequestsBounded) {
    std::string dev = device();
    join(dev);
    std::vector<std::int64_t> ids;
    // Five more than a topic keeps, so ids[0] to ids[4] are pushed out and the oldest left is
    // ids[5].
    for (int i = 0; i < config.pushMessagesPerTopic + 5; ++i) ids.push_back(send(numbered("m", i)));
    Reply first = poll(dev);
    ASSERT_FALSE(first.result()["messages"].empty());
    EXPECT_EQ(first.result()["messages"][0]["id"], ids[5]) << "only the newest are kept";
    // One answer carries at most 20 messages, however many are waiting.
    EXPECT_EQ(first.result()["messages"].size(), 20u);

    // Starts at 1 because pushEnabled already fills one of the device's places.
    for (int i = 1; i < config.pushTopicsPerDevice; ++i)
        ASSERT_EQ(join(dev, numbered("topic", i)).result()["result"], true) << i;
    EXPECT_EQ(join(dev, "one-too-many").result().value("errorType", ""), "too_many_topics");

    // The poll above was the first of this minute, hence the - 1. The test's clock stands still
    // meanwhile, so the limit is reached by count and not by the speed of the machine.
    for (int i = 0; i < config.pushPollsPerMinute - 1; ++i) poll(dev);
    EXPECT_EQ(poll(dev).result().value("errorType", ""), "too_many_requests");

    // One device registered above.
    for (int i = 1; i < config.pushRegistrationsPerAddressPerHour; ++i)
        ASSERT_EQ(post("pushRegister", Json::object()).result()["result"], true) << i;
    EXPECT_EQ(post("pushRegister", Json::object()).result().value("errorType", ""),
              "too_many_requests");
    // One second more than an hour, after which the address may register again.
    clock += 3601;
    EXPECT_EQ(post("pushRegister", Json::object()).result()["result"], true);
}

TEST_F(Push, ExpiredMessagesAndIdleDevicesArePruned) {
    std::string dev = device();
    join(dev);
    admin->pushMessage("pushEnabled", "brief", 60, clock);
    // One second past the message's 60. The poll must hide it now, although nothing has pruned the
    // row yet.
    clock += 61;
    EXPECT_TRUE(texts(poll(dev)).empty());
    clock += config.sessionIdleSeconds + 1;
    auto report = gs::Maintenance(config, *db).prune(clock);
    // The expired message and the idle device account for at least two; the tables are then read
    // directly, to see that the subscription went as well.
    EXPECT_GE(report.other, 2);
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        for (const char* table : {"push_messages", "push_devices", "push_subscriptions"})
            EXPECT_EQ(tx.one(std::string("SELECT COUNT(*) FROM ") + table)->integer(0), 0) << table;
    });
    EXPECT_EQ(poll(dev).result().value("errorType", ""), "device_is_unknown");
}

// These tests measure real time, because a waiting poll lasts by the real clock and not by the one
// the tests move.
class PushWaiting : public Push {
  protected:
    void configure() override {
        // Shorter than the polls below: a waiting poll must not be cut off by them.
        config.headerTimeoutSec = 1;
        config.bodyTimeoutSec = 1;
        config.keepAliveTimeoutSec = 1;
    }
    // A poll on a connection of its own, as a second device (or a second frame) makes it.
    std::future<Reply> pollLater(const std::string& dev, int wait) {
        // Port, path and body are prepared on the calling thread and copied into the lambda by
        // [=], so the background thread does not touch the fixture while the test goes on using
        // it.
        int port = server->port();
        std::string target = path("pushPoll");
        Json body = {{"device", dev}, {"wait", wait}};
        // launch::async starts the request at once; a deferred call would send nothing until
        // get().
        return std::async(std::launch::async, [=] {
            httplib::Client c("127.0.0.1", port);
            // Must exceed the longest wait asked for (20 seconds), or the client would give up
            // before the server answers.
            c.set_read_timeout(60, 0);
            return toReply(c.Post(target.c_str(), body.dump(), "application/json"));
        });
    }
    static double secondsSince(SteadyClock::time_point t) {
        return std::chrono::duration<double>(SteadyClock::now() - t).count();
    }
};

TEST_F(PushWaiting, APollWaitsForAMessageSentByTheCommand) {
    std::string dev = device();
    join(dev);
    auto started = SteadyClock::now();
    auto waiting = pollLater(dev, 20);
    // Gives the poll time to reach the server and start waiting. Should it arrive later, it finds
    // the message stored and the test still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The command runs in another process, so the waiting poll has to learn of the message through
    // the stored data rather than a signal inside the server.
    auto [rc, out] =
        runCommand("push --data-dir " + dir.string() + " --topic pushEnabled 'Gift waiting'");
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("sent to 1 devices"), std::string::npos) << out;
    Reply r = waiting.get();
    EXPECT_EQ(texts(r), (Texts{"Gift waiting"}));
    // 15 lies below the poll's 20 seconds, so an answer given only when the wait ran out would
    // fail here.
    EXPECT_LT(secondsSince(started), 15) << "answered when the message came, not at the end";

    auto [badRc, badOut] = runCommand("push --data-dir " + dir.string() + " --topic 'a b' hi");
    EXPECT_EQ(badRc, 2) << badOut;
}

TEST_F(PushWaiting, AnEmptyPollOutlastsTheConnectionTimeoutsAndANewPollEndsAnOldOne) {
    std::string dev = device();
    join(dev);
    auto started = SteadyClock::now();
    // Two seconds of waiting outlast the one-second limits set in configure().
    Reply quiet = poll(dev, 0, 2);
    EXPECT_EQ(quiet.status, 200);
    EXPECT_TRUE(texts(quiet).empty());
    EXPECT_GE(secondsSince(started), 1.9);

    auto old = pollLater(dev, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    started = SteadyClock::now();
    // This poll does not wait itself; its arrival is what should end the old one. The old poll
    // then returns an ordinary empty answer, well before its 20 seconds.
    EXPECT_TRUE(texts(poll(dev)).empty());
    EXPECT_TRUE(texts(old.get()).empty());
    EXPECT_LT(secondsSince(started), 10);

    // Stopping the server does not sit out the waiting polls.
    auto last = pollLater(dev, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    started = SteadyClock::now();
    server->stop();
    // wait() and not get(): only the time counts, as the stop may leave the poll with or without a
    // proper answer.
    last.wait();
    EXPECT_LT(secondsSince(started), 10);
}

class PushWaitingFewWorkers : public PushWaiting {
  protected:
    void configure() override {
        // Called first to keep the short timeouts of the base class.
        PushWaiting::configure();
        // Fewer than the three polls below: if those ran on the ordinary workers, both would be
        // taken and the catalogue would have to wait. The four push threads have room for all
        // three.
        config.threads = 2;
        config.pushThreads = 4;
    }
};

TEST_F(PushWaitingFewWorkers, WaitingPollsDoNotHoldUpTheCatalogue) {
    std::vector<std::string> devices;
    for (int i = 0; i < 3; ++i) {
        devices.push_back(device());
        join(devices.back());
    }
    std::vector<std::future<Reply>> waiting;
    for (const auto& dev : devices) waiting.push_back(pollLater(dev, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto started = SteadyClock::now();
    Reply catalogue = post("getListCatalog", {{"language", "en"}, {"token", "token"}});
    EXPECT_EQ(catalogue.status, 200);
    EXPECT_LT(secondsSince(started), 10) << "the catalogue waited behind the polls";
    // A future from std::async blocks in its destructor until its thread ends. Stopping the server
    // first releases the polls, so the test does not sit out their 20 seconds.
    server->stop();
}

// The same statements on PostgreSQL, whose typing of parameters differs from SQLite's.
TEST_F(OnPostgres, PushAndAccountActions) {
    std::string token = registerPlayer("pgpush@example.com", "pw");
    Reply reg = post("pushRegister", {{"token", token}});
    ASSERT_EQ(reg.result()["result"], true) << reg.body;
    std::string dev = reg.result()["value"];
    ASSERT_EQ(post("pushSubscribe", {{"device", dev}, {"topic", "pushEnabled"}}).result()["result"],
              true);
    std::int64_t id = admin->pushMessage("pushEnabled", "on postgres", 3600, clock).id;
    Reply got = post("pushPoll", {{"device", dev}, {"wait", 0}});
    ASSERT_EQ(got.result()["messages"].size(), 1u) << got.body;
    // Sending the id back as after acknowledges the message, so nothing is left to deliver.
    EXPECT_TRUE(post("pushPoll", {{"device", dev}, {"after", id}, {"wait", 0}})
                    .result()["messages"]
                    .empty());
    EXPECT_EQ(
        post("pushUnsubscribe", {{"device", dev}, {"topic", "pushEnabled"}}).result()["result"],
        true);

    // The request reports that no mail was sent, yet it leaves a row in the outbox, which the
    // prune below removes once the code's lifetime has passed by a second.
    Reply mail = post("recovery", {{"email", "pgpush@example.com"}, {"languages", "en"}});
    EXPECT_EQ(mail.result().value("errorType", ""), "mail_not_sent") << mail.body;
    clock += config.recoveryCodeSeconds + 1;
    EXPECT_EQ(gs::Maintenance(config, *db).prune(clock).outbox, 1);

    // A second sign-in gives a second token. Logging that one out must leave the first session
    // alive, because the deletion that follows is made with the first token.
    std::string second =
        post("login", {{"email", "pgpush@example.com"}, {"password", "pw"}}).result()["value"];
    EXPECT_EQ(post("logout", {{"token", second}}).result()["result"], true);
    Reply gone = post("deleteAccount", {{"token", token}, {"password", "pw"}});
    EXPECT_EQ(gone.result()["result"], true) << gone.body;
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        EXPECT_EQ(tx.one("SELECT COUNT(*) FROM users")->integer(0), 0);
        // The device was registered with the player's token, so it has to go together with the
        // account.
        EXPECT_EQ(tx.one("SELECT COUNT(*) FROM push_devices")->integer(0), 0);
    });
}

}  // namespace
}  // namespace gstest
