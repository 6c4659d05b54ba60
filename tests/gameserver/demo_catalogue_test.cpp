// The demo catalogue from a wallpaper collection laid out as Debian installs one, with each
// picture's author and licence, and the generated pictures when there is no collection.
#include <fstream>

#include "picture_codec.h"
#include "server_fixture.h"
#include "wallpapers.h"

namespace gstest {
namespace {

namespace fs = std::filesystem;

std::string jpeg(int width, int height, std::uint8_t shade) {
    gs::Pixels p;
    p.width = width;
    p.height = height;
    p.rgb.assign(static_cast<std::size_t>(width) * height * 3, shade);
    return gs::encodeJpeg(p, 80);
}

// The temporary stream is closed at the end of its statement, so the bytes are in the file before
// an install reads it. Binary mode keeps the picture bytes unchanged.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(Copyright, StanzasGiveHoldersAndLicencesAndTheLastMatchWins) {
    const std::string text =
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: wallpapers\n"
        "\n"
        "Files: *\n"
        "Copyright: 2014 Visual Group http://vdesign.example.org/\n"
        "License: GPL-2+\n"
        "\n"
        "Files: Kite/*\n"
        "  Path/contents/*\n"
        "Copyright: 2016-2019, Jane Roe <jane@example.org>\n"
        "           2020 John Doe\n"
        "License: CC-BY-SA-4.0\n"
        "\n"
        "Files: debian/*\n"
        "Copyright: 2014, Packager Person <p@example.org>\n"
        "License: GPL-2+\n"
        "\n"
        "License: GPL-2+\n"
        " This package is free software.\n";
    auto stanzas = gs::parseCopyright(text);
    ASSERT_EQ(stanzas.size(), 3u) << "a stand-alone licence text is no Files stanza";
    struct Case {
        const char* path;
        const char* holders;
        const char* license;
    } cases[] = {
        {"EveningGlow/contents/images/1920x1080.jpg", "Visual Group", "GPL-2+"},
        {"Kite/contents/images/1920x1080.jpg", "Jane Roe, John Doe", "CC-BY-SA-4.0"},
        {"Path/contents/images/640x480.jpg", "Jane Roe, John Doe", "CC-BY-SA-4.0"},
        {"debian/copyright", "Packager Person", "GPL-2+"},
    };
    for (const auto& c : cases) {
        // Every path here also matches the first stanza's *, so the later folder stanza has to win
        // for Kite, Path and debian. EveningGlow matches nothing else and falls back to the *
        // stanza.
        const gs::CopyrightStanza* s = gs::stanzaFor(stanzas, c.path);
        ASSERT_NE(s, nullptr) << c.path;
        EXPECT_EQ(s->holders, c.holders) << c.path;
        EXPECT_EQ(s->license, c.license) << c.path;
    }
    // Without a * stanza a path may match nothing, and the answer is then null.
    EXPECT_EQ(gs::stanzaFor(gs::parseCopyright("Files: Kite/*\nLicense: MIT\n"), "Path/x.jpg"),
              nullptr);
}

TEST(PictureCodec, DamagedPicturesDecodeToNothingAndShrinkingAverages) {
    gs::Pixels ramp;
    ramp.width = ramp.height = 64;
    // The cast wraps at 256, which gives each channel its own slope: i = 100 makes 100, 200 and
    // 300 - 256 = 44.
    for (int i = 0; i < 64 * 64; ++i)
        for (int k = 0; k < 3; ++k) ramp.rgb.push_back(static_cast<std::uint8_t>(i * (k + 1)));
    const std::string good = gs::encodeJpeg(ramp, 90);
    struct Case {
        const char* what;
        std::string bytes;
    } bad[] = {
        // The decoder fills a missing end with grey and only warns.
        {"cut short", good.substr(0, good.size() * 3 / 4)},
        {"only the start marker", "\xFF\xD8"},
        {"no picture", "hello"},
    };
    for (const auto& c : bad) EXPECT_FALSE(gs::decodePicture(c.bytes)) << c.what;
    auto decoded = gs::decodePicture(good);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 64);
    EXPECT_EQ(decoded->height, 64);
    // The second argument is the width the caller still needs. From 64 wide, a quarter gives 16,
    // while an eighth would give only 8.
    auto reduced = gs::decodePicture(good, 16);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->width, 16) << "the DCT's quarter scale is the smallest still 16 wide";

    // Black and white columns: a sampled shrink keeps one of them, an averaged one is grey.
    gs::Pixels stripes;
    stripes.width = 4;
    stripes.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k) stripes.rgb.push_back(x % 2 ? 255 : 0);
    // Each output pixel covers a 2 by 2 block with two black and two white pixels: (0 + 0 + 255 +
    // 255) / 4 = 127.5, rounded up to 128.
    gs::Pixels half = gs::shrinkToWidth(stripes, 2);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    for (auto v : half.rgb) EXPECT_EQ(v, 128);
}

class DemoCatalogue : public ServerFixture {
  protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // Only the paths are set here. Nothing is created, so a test can leave either one missing
        // on purpose.
        root = dir / "wallpapers";
        copyright = dir / "copyright";
    }
    Json pictures(const Json& category) {
        return post("getImagesOneCatalog", {{"catalogs_id", category.at("id")}, {"token", "token"}})
            .result();
    }
    // Links start with the server's public address, which is cut off because the client holds it
    // already. No reply or a status other than 200 gives an empty string, so the caller's size
    // check fails and no missing response is read.
    std::string fetch(const std::string& link) {
        auto r = client->Get(link.substr(server->api().publicUrl().size()).c_str());
        return r && r->status == 200 ? r->body : std::string();
    }
    fs::path root, copyright;
};

TEST_F(DemoCatalogue, PhotographsGoIntoNamedCategoriesWithTheirAuthorsAndLicences) {
    // Two sizes of one wallpaper (the wider fits and is served as it is), one only too wide
    // (scaled down), one the collection's grouping does not know, and one that is no picture.
    const std::string glow = jpeg(64, 40, 90);
    write(root / "EveningGlow/contents/images/32x20.jpg", jpeg(32, 20, 80));
    write(root / "EveningGlow/contents/images/64x40.jpg", glow);
    write(root / "EveningGlow/metadata.json",
          R"({"KPlugin": {"Name": "Evening Glow", "Authors": [{"Name": "Ian Hex"}],
              "License": "LGPLv3"}})");
    write(root / "Kite/contents/images/2600x1300.jpg", jpeg(2600, 1300, 40));
    write(root / "Kite/metadata.json",
          R"({"KPlugin": {"Name": "Kite", "Authors": [{"Name": "Someone Else"}]}})");
    // With no metadata the name comes from the folder, Mystery_place becoming Mystery place, and
    // the author and licence come from the * stanza.
    write(root / "Mystery_place/contents/images/40x30.jpg", jpeg(40, 30, 200));
    write(root / "Broken/contents/images/10x10.jpg", "not a picture at all");
    write(copyright,
          "Files: *\nCopyright: 2014 Visual Group\nLicense: GPL-2+\n\n"
          "Files: Kite/*\nCopyright: 2019 Jane Roe <jane@example.org>\nLicense: CC-BY-SA-4.0\n");

    std::ostringstream log;
    ASSERT_TRUE(admin->installDemoFrom(root.string(), copyright.string(), log));
    EXPECT_NE(log.str().find("Broken"), std::string::npos) << log.str();

    Json list = post("getListCatalog", {{"language", "ru"}, {"token", "token"}}).result();
    // Broken is logged and passed over without failing the install, so the three readable
    // wallpapers make three categories.
    ASSERT_EQ(list.size(), 3u) << list.dump();
    EXPECT_EQ(list[0]["name"], "Вода и лодки");
    EXPECT_EQ(list[0]["price"], 0);
    EXPECT_EQ(list[1]["name"], "Небо");
    EXPECT_GT(list[1]["price"].get<int>(), 0);
    EXPECT_EQ(list[2]["name"], "Формы и цвета") << "an unknown wallpaper joins the last group";
    EXPECT_GT(list[2]["price"].get<int>(), 0);

    struct Expect {
        const char* name;
        const char* author;
        const char* license;
        int width;
    } expect[] = {
        // The metadata names the photographer and the licence where the copyright file only
        // speaks for the whole set.
        {"Evening Glow", "Ian Hex", "LGPLv3", 64},
        // A stanza of the wallpaper's own folder outranks its metadata.
        {"Kite", "Jane Roe", "CC-BY-SA-4.0", gs::kWallpaperMaxWidth},
        {"Mystery place", "Visual Group", "GPL-2+", 40},
    };
    // expect follows the order of the list, and the size check on the list keeps both indexes in
    // range.
    for (std::size_t i = 0; i < 3; ++i) {
        Json pics = pictures(list[i]);
        // EveningGlow has two files but must appear once, at its largest fitting size.
        ASSERT_EQ(pics.size(), 1u) << pics.dump();
        EXPECT_EQ(pics[0]["name"], expect[i].name);
        EXPECT_EQ(pics[0]["author"], expect[i].author);
        EXPECT_EQ(pics[0]["license"], expect[i].license);
        std::string bytes = fetch(pics[0]["image"]);
        auto size = gs::pictureSize(bytes);
        ASSERT_TRUE(size) << expect[i].name;
        EXPECT_EQ(size->width, expect[i].width) << expect[i].name;
        if (i == 0) {
            EXPECT_EQ(bytes, glow) << "a picture that fits keeps its bytes";
        }
        // The cover is a copy of the category's first picture, never wider than the picture.
        std::string cover = fetch(list[i]["image"]);
        auto coverSize = gs::pictureSize(cover);
        ASSERT_TRUE(coverSize) << expect[i].name;
        EXPECT_LE(coverSize->width, std::min(1024, expect[i].width));
        EXPECT_NE(list[i]["image"], pics[0]["image"]);
    }

    Json offer = post("getOfferDay", {{"language", "en"}}).result();
    ASSERT_EQ(offer["catalogs"].size(), 2u) << "the priced groups are the offer";
    // pricenew is a number but price is text, hence stoi. The bundle has to cost less than the
    // price it is compared with.
    EXPECT_LT(offer["pricenew"].get<int>(), std::stoi(offer["price"].get<std::string>()));
    EXPECT_EQ(get("getMusic").result().size(), 3u);

    std::ostringstream again;
    ASSERT_TRUE(admin->installDemoFrom(root.string(), copyright.string(), again));
    EXPECT_EQ(post("getListCatalog", {{"language", "en"}, {"token", "token"}}).result().size(), 3u)
        << "a second install adds nothing";
}

TEST_F(DemoCatalogue, AWallpaperWithNoLicenceAnywhereIsLeftOut) {
    write(root / "Kite/contents/images/40x30.jpg", jpeg(40, 30, 10));
    write(root / "Kite/metadata.json", R"({"KPlugin": {"Name": "Kite", "License": "LGPLv3"}})");
    write(root / "Unknown/contents/images/40x30.jpg", jpeg(40, 30, 20));
    std::vector<std::string> skipped;
    auto found = gs::findWallpapers(root.string(), (dir / "no-such-copyright").string(), &skipped);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].folder, "Kite");
    EXPECT_EQ(found[0].license, "LGPLv3");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find("Unknown"), std::string::npos);
}

TEST_F(DemoCatalogue, WithoutTheCollectionTheGeneratedPicturesAreTheCatalogue) {
    std::ostringstream log;
    // The missing folder selects the generated catalogue: four categories of five pictures, with
    // the first picture of each 512 wide.
    ASSERT_TRUE(admin->installDemoFrom((dir / "missing").string(), copyright.string(), log));
    EXPECT_NE(log.str().find("generated"), std::string::npos) << log.str();
    Json list = post("getListCatalog", {{"language", "en"}, {"token", "token"}}).result();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]["name"], "Rings");
    for (const auto& c : list) {
        Json pics = pictures(c);
        ASSERT_EQ(pics.size(), 5u);
        auto size = gs::pictureSize(fetch(pics[0]["image"]));
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 512);
    }
    EXPECT_EQ(post("getOfferDay", {{"language", "en"}}).result()["catalogs"].size(), 2u);
}

TEST_F(DemoCatalogue, AStopPartWayEndsTheInstall) {
    write(root / "Kite/contents/images/40x30.jpg", jpeg(40, 30, 10));
    write(copyright, "Files: *\nCopyright: 2014 Visual Group\nLicense: GPL-2+\n");
    std::ostringstream log;
    // The stop callback answers true from the first call on. Both paths must give up and return
    // false: first with a collection present, then with the generated pictures.
    EXPECT_FALSE(
        admin->installDemoFrom(root.string(), copyright.string(), log, [] { return true; }));
    EXPECT_FALSE(admin->installDemoFrom((dir / "missing").string(), copyright.string(), log,
                                        [] { return true; }));
}

}  // namespace
}  // namespace gstest
