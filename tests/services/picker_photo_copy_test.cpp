// The photo copy: upright by its EXIF orientation, no larger than asked, written into the game's
// Photos folder under a safe, free name, and the player's own file only read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/io/files.h"
#include "engine/render/texture2d.h"
#include "services/photo_copy.h"
#include "tests/services/picker_photos.h"
#include "tests/support/temp_data_dir.h"

namespace services {
namespace {

using namespace services::testing;
using engine::Color32;

// JPEG changes colours slightly, so each channel may be off by up to 39. The four quarter colours
// stay distinct: any two differ by far more in at least one channel, as red 220 against 30 for the
// two top ones. Alpha is not compared.
bool Near(Color32 a, Color32 b) {
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

// The colour in the middle of a quarter of the picture as seen (top = higher rows).
Color32 Quarter(const engine::Texture2D& t, bool top, bool right) {
    // Row 0 is the bottom, so the top quarter is sampled at three quarters of the height. In a 96
    // x 64 picture the points are x = 24 or 72 and y = 16 or 48, well away from the edges where
    // colours meet.
    return t.GetPixel32(right ? t.width() * 3 / 4 : t.width() / 4,
                        top ? t.height() * 3 / 4 : t.height() / 4);
}

// A missing file gives nullptr, so callers assert the result before reading pixels.
std::shared_ptr<engine::Texture2D> LoadFile(const std::string& path) {
    const auto bytes = engine::Files::ReadAllBytes(path);
    return bytes ? engine::Texture2D::LoadImage(*bytes) : nullptr;
}

class PhotoCopyTest : public ::testing::Test {
  protected:
    testsupport::TempDataDir data_;
    testsupport::TempDir outside_;  // the player's own folder
};

TEST_F(PhotoCopyTest, EveryExifOrientationComesOutUpright) {
    // What a viewer shows in each corner (top-left, top-right, bottom-left, bottom-right) of a
    // picture stored as Quarters() for each orientation, and whether its sides swap.
    struct Case {
        // For orientation 6 the viewer turns the stored picture a quarter clockwise: the stored
        // bottom-left colour moves to the top-left, the stored top-left to the top-right, and 96 x
        // 64 becomes 64 x 96.
        int orientation;
        Color32 tl, tr, bl, br;
        bool swapped;
    } cases[] = {
        {1, kTopLeft, kTopRight, kBottomLeft, kBottomRight, false},
        {2, kTopRight, kTopLeft, kBottomRight, kBottomLeft, false},
        {3, kBottomRight, kBottomLeft, kTopRight, kTopLeft, false},
        {4, kBottomLeft, kBottomRight, kTopLeft, kTopRight, false},
        {5, kTopLeft, kBottomLeft, kTopRight, kBottomRight, true},
        {6, kBottomLeft, kTopLeft, kBottomRight, kTopRight, true},
        {7, kBottomRight, kTopRight, kBottomLeft, kTopLeft, true},
        {8, kTopRight, kBottomRight, kTopLeft, kBottomLeft, true},
    };
    // The sides differ so that a missing swap shows in the size, and the colours meet at x = 48
    // and y = 32, on the edges of JPEG's 16-pixel blocks, which keeps them from mixing.
    const auto stored = Quarters(96, 64);
    for (const Case& c : cases) {
        for (bool big : {true, false}) {
            SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (big ? " MM" : " II"));
            const std::vector<uint8_t> jpeg = JpegWithOrientation(*stored, c.orientation, big);
            // The tag reader is checked by itself first, so a failure here is told apart from a
            // wrong turn in the copy.
            EXPECT_EQ(JpegExifOrientation(jpeg.data(), jpeg.size()), c.orientation);
            const std::string file = outside_ / ("o" + std::to_string(c.orientation) + ".jpg");
            ASSERT_TRUE(engine::Files::WriteAllBytes(file, jpeg));
            // The name "turned" is asked for 16 times, and later copies get a number added, so the
            // result is read through copy.path and not a fixed name.
            const PhotoCopy copy = CopyPhoto(file, "turned");
            ASSERT_TRUE(copy) << copy.error;
            const auto seen = LoadFile(copy.path);
            ASSERT_TRUE(seen);
            EXPECT_EQ(seen->width(), c.swapped ? 64 : 96);
            EXPECT_EQ(seen->height(), c.swapped ? 96 : 64);
            EXPECT_TRUE(Near(Quarter(*seen, true, false), c.tl));
            EXPECT_TRUE(Near(Quarter(*seen, true, true), c.tr));
            EXPECT_TRUE(Near(Quarter(*seen, false, false), c.bl));
            EXPECT_TRUE(Near(Quarter(*seen, false, true), c.br));
        }
    }
}

TEST_F(PhotoCopyTest, TheCopyIsAtMostTheSizeAskedAndTheOriginalIsUntouched) {
    const std::string file = outside_ / "big.jpg";
    const std::vector<uint8_t> original = JpegWithOrientation(*Quarters(2000, 1500), 6);
    ASSERT_TRUE(engine::Files::WriteAllBytes(file, original));
    // Taken before the copy, so that even rewriting the file with the same bytes would be noticed.
    const auto before = std::filesystem::last_write_time(file);

    // The limit holds for the longer side after turning: 1024 / 2000 = 0.512, and 1500 x 0.512 =
    // 768. The ".5" at the end of the name is no extension, so ".png" is added after it.
    const PhotoCopy copy = CopyPhoto(file, "12_25_26_3.5", 1024);
    ASSERT_TRUE(copy) << copy.error;
    EXPECT_EQ(std::filesystem::path(copy.path).parent_path(),
              std::filesystem::path(PhotosFolder()));
    EXPECT_EQ(std::filesystem::path(copy.path).filename(), "12_25_26_3.5.png");
    const auto seen = LoadFile(copy.path);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->width(), 768);  // turned upright: 1500 x 2000 shrunk to 1024 high
    EXPECT_EQ(seen->height(), 1024);

    EXPECT_EQ(engine::Files::ReadAllBytes(file), original);
    EXPECT_EQ(std::filesystem::last_write_time(file), before);

    // A small photo keeps its size.
    ASSERT_TRUE(engine::Files::WriteAllBytes(file, Quarters(300, 200)->EncodeToPNG()));
    // The file is still called big.jpg but now holds a PNG, so the copy has to go by the bytes. At
    // 300 x 200 it is below the limit and must not be enlarged.
    const PhotoCopy small = CopyPhoto(file, "small", 1024);
    ASSERT_TRUE(small);
    EXPECT_EQ(LoadFile(small.path)->width(), 300);
}

TEST_F(PhotoCopyTest, NamesStayInsideThePhotosFolderAndNeverReplaceAnotherCopy) {
    const std::string file = outside_ / "p.png";
    ASSERT_TRUE(engine::Files::WriteAllBytes(file, Quarters(40, 30)->EncodeToPNG()));
    const std::string folder = PhotosFolder();
    // The order of the rows matters, as each "holiday" finds the copies made before it. Slashes,
    // backslashes and spaces become "_" while dots stay, which makes "../../escape" a single file
    // name. A name of only dots gets "photo" in front, and an empty one becomes "photo".
    const struct {
        std::string name, expected;
    } cases[] = {
        {"holiday", folder + "/holiday.png"},
        {"holiday", folder + "/holiday_2.png"},  // taken: a number is added
        {"holiday", folder + "/holiday_3.png"},
        {"../../escape", folder + "/.._.._escape.png"},
        {"a/b\\c d", folder + "/a_b_c_d.png"},
        {"..", folder + "/photo...png"},
        {"", folder + "/photo.png"},
    };
    for (const auto& c : cases) {
        const PhotoCopy copy = CopyPhoto(file, c.name);
        EXPECT_EQ(copy.path, c.expected) << c.name;
        EXPECT_TRUE(engine::Files::Exists(c.expected)) << c.name;
    }
}

TEST_F(PhotoCopyTest, AFileThatIsNoPictureGivesAnErrorAndWritesNothing) {
    const std::string text = outside_ / "notes.jpg";
    ASSERT_TRUE(engine::Files::WriteAllText(text, "not a picture at all"));
    for (const std::string& source : {text, outside_ / "missing.png"}) {
        const PhotoCopy copy = CopyPhoto(source, "x");
        EXPECT_FALSE(copy) << source;
        EXPECT_FALSE(copy.error.empty()) << source;
    }
    // Neither failure may leave a partial or empty copy behind.
    EXPECT_TRUE(engine::Files::ListFiles(PhotosFolder()).empty());
}

TEST(ExifOrientationTest, DamagedOrMissingMetadataReadsAsStored) {
    const std::vector<uint8_t> good = JpegWithOrientation(*Quarters(16, 16), 6);
    ASSERT_EQ(JpegExifOrientation(good.data(), good.size()), 6);
    // Cut anywhere inside the segment, the reader stays inside the bytes and answers 1.
    const size_t segmentEnd = 2 + ExifSegment(6, true).size();
    for (size_t n = 0; n < segmentEnd; ++n) EXPECT_EQ(JpegExifOrientation(good.data(), n), 1) << n;

    std::vector<uint8_t> bad = good;
    // The sum walks to the byte: 2 start marker, 4 segment marker and length, 6 "Exif" and its
    // zeros, 8 TIFF header, 2 entry count, 12 first entry, 8 for the second entry's tag, type and
    // count, then 1 to the low byte of the big-endian value. The orientation becomes 9, and only 1
    // to 8 exist.
    bad[2 + 4 + 6 + 8 + 2 + 12 + 8 + 1] = 9;  // the orientation's value: out of range
    EXPECT_EQ(JpegExifOrientation(bad.data(), bad.size()), 1);
    bad = good;
    // This is the low byte of the big-endian offset, which turns 8 into 240, while the TIFF block
    // is only 38 bytes long.
    bad[2 + 4 + 6 + 4 + 3] = 0xF0;  // the IFD offset points far past the end
    EXPECT_EQ(JpegExifOrientation(bad.data(), bad.size()), 1);
    const std::vector<uint8_t> png = Quarters(8, 8)->EncodeToPNG();
    EXPECT_EQ(JpegExifOrientation(png.data(), png.size()), 1);
    // Orientation 0 makes the helper add no EXIF segment at all.
    const std::vector<uint8_t> plain = JpegWithOrientation(*Quarters(8, 8), 0);
    EXPECT_EQ(JpegExifOrientation(plain.data(), plain.size()), 1);
}

}  // namespace
}  // namespace services
