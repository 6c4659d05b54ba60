// Only files the server published are served, and never from outside its files directory.
#include <fstream>
#include <sstream>

#include "server_fixture.h"

namespace gstest {
namespace {

namespace fs = std::filesystem;

// Requests file URLs from a fixture server and checks status, body and headers for three things:
// names that try to leave the files directory, names imported from disk, and partial or
// conditional reads. Each test publishes something first, asks the API for its link and cuts the
// public URL off the front, so that `client` can request the bare path. Tests also write to `dir`
// and `db` directly, which lets them pair a database row with a file of their own choosing.
class Files : public ServerFixture {};

TEST_F(Files, HostileNamesAreRefused) {
    std::int64_t cat = category("Pics", 0, 1);
    Reply list =
        post("getImagesOneCatalog", {{"catalogs_id", std::to_string(cat)}, {"token", "token"}});
    std::string good =
        list.result()[0]["image"].get<std::string>().substr(server->api().publicUrl().size());
    // A file inside the files directory that was never published, and one outside it.
    { std::ofstream(dir / "files" / "private.txt") << "private"; }
    { std::ofstream(dir / "outside.txt") << "outside"; }
    // A published name whose file was swapped for a link leading out of the directory.
    fs::create_symlink(dir / "outside.txt", dir / "files" / "pictures" / "link.png");
    // With these rows both names look published, so their 404 cannot come merely from a missing
    // entry. One path leaves the directory through a link, the other through "..".
    db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
        tx.exec(
            "INSERT INTO files (url_path, rel_path, content_type) VALUES ('pictures/link.png', "
            "'pictures/link.png', 'image/png')");
        tx.exec(
            "INSERT INTO files (url_path, rel_path, content_type) VALUES ('evil', "
            "'../outside.txt', 'text/plain')");
    });

    auto status = [&](const std::string& p) {
        auto r = client->Get(p.c_str());
        // A missing reply becomes -1, so a dropped connection cannot pass for a 404.
        return r ? r->status : -1;
    };
    // The control case: a published name does get through, so the 404s below are not the sign of a
    // broken route.
    EXPECT_EQ(status(good), 200);
    const char* hostile[] = {
        "/files/../gameserver.db",
        "/files/pictures/../../gameserver.db",
        "/files/%2e%2e/gameserver.db",
        "/files/pictures%2f..%2f..%2fgameserver.db",
        "/files//etc/passwd",
        "/files/%2fetc%2fpasswd",
        "/files/private.txt",
        "/files/pictures/link.png",
        "/files/evil",
        "/files/pictures\\..\\..\\gameserver.db",
        "/files/",
        "/files/./private.txt",
    };
    for (const char* p : hostile) EXPECT_EQ(status(p), 404) << p;
    EXPECT_EQ(post("getOneMusic", {{"name", "../gameserver.db"}}).result(), false);
}

TEST_F(Files, ImportedFileNamesNeverBecomeServedNames) {
    fs::path src = dir / "incoming";
    fs::create_directories(src);
    std::string png("\x89PNG\r\n\x1a\n-picture", 17);
    { std::ofstream(src / "a b;rm -rf ~.png", std::ios::binary) << png; }
    { std::ofstream(src / "notes.png", std::ios::binary) << "not a picture"; }
    std::ostringstream log;
    // Two files lie in the folder, but "notes.png" has only the extension of a picture and not its
    // content, so the count is 1.
    EXPECT_EQ(admin->importPictures(src.string(), "Imported", 20, log), 1) << log.str();
    Reply cats = post("getListCatalog", {{"language", "en"}, {"token", "token"}});
    ASSERT_EQ(cats.result().size(), 1u);
    EXPECT_EQ(cats.result()[0]["price"], 20);
    Reply pics =
        post("getImagesOneCatalog", {{"catalogs_id", cats.result()[0]["id"]}, {"token", "token"}});
    ASSERT_EQ(pics.result().size(), 1u);
    std::string link = pics.result()[0]["image"];
    // The file's name survives as a caption only; no piece of it may reach the URL.
    EXPECT_EQ(link.find("rm"), std::string::npos) << link;
    EXPECT_EQ(pics.result()[0]["name"], "a b;rm -rf ~") << "the caption keeps the file's name";
    auto got = client->Get(link.substr(server->api().publicUrl().size()).c_str());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, png);
    EXPECT_EQ(got->get_header_value("Content-Type"), "image/png");
}

// Music is streamed: players seek, and pictures are fetched again only when they changed.
TEST_F(Files, RangesAndRevalidation) {
    // 24 bytes: "0123" sits at offsets 4 to 7 and "WAVE" at 20 to 23, which the ranges below pick
    // out.
    std::string bytes = "RIFF0123456789abcdefWAVE";
    admin->addTrack("song.wav", bytes);
    Reply music = get("getMusic");
    std::string link =
        music.result()[0]["link"].get<std::string>().substr(server->api().publicUrl().size());
    auto whole = client->Get(link.c_str());
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes);
    const std::string etag = whole->get_header_value("ETag");
    EXPECT_FALSE(etag.empty());
    EXPECT_NE(whole->get_header_value("Cache-Control").find("max-age"), std::string::npos);
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
    const std::string n = std::to_string(bytes.size());
    // One request header per case. Range ends are inclusive, "-4" counts back from the end, and an
    // end past the file is cut to the last byte, so 22-1000 yields 22-23. A start at 24 is already
    // outside and gets 416 with the bare length.
    const struct {
        std::string header, value;
        int status;
        std::string body, contentRange;
    } cases[] = {
        {"Range", "bytes=4-7", 206, "0123", "bytes 4-7/" + n},
        {"Range", "bytes=20-", 206, "WAVE", "bytes 20-23/" + n},
        {"Range", "bytes=-4", 206, "WAVE", "bytes 20-23/" + n},
        {"Range", "bytes=22-1000", 206, "VE", "bytes 22-23/" + n},
        {"Range", "bytes=" + n + "-", 416, "", "bytes */" + n},
        {"If-None-Match", etag, 304, "", ""},
        {"If-None-Match", "\"other\"", 200, bytes, ""},
    };
    for (const auto& c : cases) {
        auto r = client->Get(link.c_str(), {{c.header, c.value}});
        ASSERT_TRUE(r) << c.value << ": " << httplib::to_string(r.error());
        EXPECT_EQ(r->status, c.status) << c.value;
        // The table does not say what a 416 carries as its body, so that is left unchecked.
        if (c.status != 416) {
            EXPECT_EQ(r->body, c.body) << c.value;
        }
        EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange) << c.value;
    }
}

}  // namespace
}  // namespace gstest
