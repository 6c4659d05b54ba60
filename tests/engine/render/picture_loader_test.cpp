// Picture files decoded on a worker thread: one decode per file while it is unchanged, what
// went wrong when it cannot be played, and a decode that stops when nobody wants it any more.
#include "engine/render/picture_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/image_codec.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory of picture files and hands the loader URLs into it. The loader
// is reached through static calls, so what it keeps outlives a fixture, and tear-down has to empty
// it.
class PictureLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs, and tests of one run, out of each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("tessellar-picture-loader-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Loads go before the files do, so the next test starts with nothing kept from this one.
        PictureLoader::Forget();
        // With an error code remove_all reports failure instead of throwing, so leftover files
        // cannot fail a test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Writing a name again replaces the file's content and returns the same URL, which the
    // changed-file test relies on.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path file = dir_ / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before its URL is returned.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return "file://" + file.string();
    }
    // Red and green follow x and y, modulo 256 (x = 29 gives 261, stored as 5). Blue is the shade
    // throughout, so pictures of different shades differ in every pixel.
    static std::shared_ptr<Texture2D> Picture(int w, int h, uint8_t shade) {
        auto t = std::make_shared<Texture2D>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                t->pixels32()[static_cast<size_t>(y) * w + x] =
                    Color32{uint8_t(x * 9), uint8_t(y * 9), shade, 255};
        return t;
    }
    fs::path dir_;
};

TEST_F(PictureLoaderTest, AFileIsDecodedOnceUntilItChangesOrIsForgotten) {
    const auto first = Picture(12, 7, 10);
    const std::string url = Write("meadow.png", first->EncodeToPNG());
    const auto load = PictureLoader::Begin(url);
    EXPECT_EQ(PictureLoader::Begin(url), load) << "joined, not decoded again";
    // The decode may still be running on the worker, so the results are read only after waiting.
    load->Wait();
    ASSERT_TRUE(load->done());
    ASSERT_NE(load->texture(), nullptr) << load->error();
    EXPECT_EQ(load->failure(), PictureLoad::Failure::None);
    EXPECT_EQ(load->texture()->name(), "meadow.png");
    // PNG is lossless, so the pixels must match exactly.
    EXPECT_EQ(load->texture()->GetPixels32(), first->GetPixels32());
    EXPECT_EQ(PictureLoader::Begin(url), load) << "a finished decode is kept too";

    // Another picture written under the same name is another decode.
    const auto second = Picture(20, 9, 200);
    Write("meadow.png", second->EncodeToPNG());
    const auto changed = PictureLoader::Begin(url);
    EXPECT_NE(changed, load);
    changed->Wait();
    ASSERT_NE(changed->texture(), nullptr);
    EXPECT_EQ(changed->texture()->GetPixels32(), second->GetPixels32());
    // The first load's holder still has its picture.
    EXPECT_EQ(load->texture()->width(), 12);

    PictureLoader::Forget(url);
    // The old load is still held by `changed`, so its address cannot be reused and a different
    // pointer proves a new load.
    EXPECT_NE(PictureLoader::Begin(url), changed);
}

TEST_F(PictureLoaderTest, APictureThatCannotBePlayedSaysWhy) {
    const std::vector<uint8_t> png = Picture(8, 8, 0)->EncodeToPNG();
    struct Case {
        const char* what;
        std::string url;
        PictureLoad::Failure failure;
        std::string error;  // the start of it
    } cases[] = {
        {"no such file", "file://" + (dir_ / "gone.png").string(), PictureLoad::Failure::Missing,
         "Cannot read file"},
        {"a directory", "file://" + dir_.string(), PictureLoad::Failure::Missing,
         "Cannot read file"},
        {"words", Write("words.png", {'h', 'e', 'l', 'l', 'o'}), PictureLoad::Failure::Undecodable,
         "image does not decode: Unsupported image format"},
        {"a PNG cut short",
         Write("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)),
         PictureLoad::Failure::Undecodable, "image does not decode: "},
        {"file://localhost/...", "file://localhost" + Write("good.png", png).substr(7),
         PictureLoad::Failure::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto load = PictureLoader::Begin(c.url);
        load->Wait();
        ASSERT_TRUE(load->done());
        EXPECT_EQ(load->failure(), c.failure);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the decoder's own wording may follow.
        EXPECT_EQ(load->error().rfind(c.error, 0), 0u) << load->error();
        EXPECT_EQ(load->texture() != nullptr, c.failure == PictureLoad::Failure::None);
    }
}

// Runs whose frames follow no clock see the picture on the frame that asked for it.
TEST_F(PictureLoaderTest, AnInlineDecodeIsDoneWhenBeginReturns) {
    const std::string url = Write("inline.png", Picture(9, 4, 3)->EncodeToPNG());
    PictureLoader::SetDecodeInline(true);
    const auto load = PictureLoader::Begin(url);
    // Switched back before the assertions: a failing ASSERT returns at once and would leave inline
    // decoding on for later tests.
    PictureLoader::SetDecodeInline(false);
    ASSERT_TRUE(load->done());
    ASSERT_NE(load->texture(), nullptr) << load->error();
    EXPECT_EQ(load->texture()->width(), 9);
}

// A load nobody holds any more stops between rows; both decoders look at the flag.
TEST_F(PictureLoaderTest, ADecodeStopsWhenCancelled) {
    const auto picture = Picture(64, 64, 90);
    for (const std::vector<uint8_t>& bytes : {picture->EncodeToPNG(), picture->EncodeToJPG()}) {
        std::string error;
        std::atomic<bool> cancel{false};
        // Decoding with the flag clear first shows that the bytes are good, so the null below can
        // come only from the cancel.
        EXPECT_NE(image_codec::Decode(bytes.data(), bytes.size(), error, &cancel), nullptr)
            << error;
        // Set before the call rather than during it, so the outcome does not depend on timing.
        cancel = true;
        EXPECT_EQ(image_codec::Decode(bytes.data(), bytes.size(), error, &cancel), nullptr);
        EXPECT_EQ(error, "cancelled");
    }
}

}  // namespace
}  // namespace engine
