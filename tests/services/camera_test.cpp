// The camera: GStreamer's test source stands in for a device; a live picture arrives, a photo is
// saved as a JPEG no larger than asked; no device and a source that cannot start both answer
// NotAvailable at once.
#include "services/camera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/io/files.h"
#include "engine/render/texture2d.h"
#include "tests/support/temp_data_dir.h"

namespace services {
namespace {

// Pumps until a frame arrives; the test source runs on GStreamer's own thread.
bool WaitForFrame(Camera& camera) {
    for (int i = 0; i < 1000; ++i) {
        if (camera.Pump()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return false;
}

TEST(CameraTest, TheTestSourceGivesALivePictureAndAJpegPhoto) {
    testsupport::TempDir dir;
    GStreamerCamera camera(
        "videotestsrc is-live=true pattern=smpte ! video/x-raw,width=640,height=480");
    ASSERT_EQ(camera.Start(), CameraPermission::Granted);
    EXPECT_EQ(camera.Start(), CameraPermission::Granted);  // already running
    ASSERT_TRUE(WaitForFrame(camera));
    const auto& frame = camera.frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 640);
    EXPECT_EQ(frame->height(), 480);
    // SMPTE bars: the top-left bar is light grey, the top-right one blue, each fully opaque;
    // the rows came the right way up (the bottom rows hold the dark blocks).
    const engine::Color32 tl = frame->GetPixel32(20, 470), tr = frame->GetPixel32(620, 470);
    EXPECT_GT(tl.r, 150);
    EXPECT_GT(tl.g, 150);
    EXPECT_EQ(tl.a, 255);
    EXPECT_LT(tr.r, 80);
    EXPECT_GT(tr.b, 150);
    EXPECT_LT(frame->GetPixel32(600, 10).r + frame->GetPixel32(600, 10).g, 120);

    const std::string path = dir / "Photos/shot.jpg";
    std::string error;
    ASSERT_TRUE(camera.TakePicture(320, path, &error)) << error;
    const auto bytes = engine::Files::ReadAllBytes(path);
    ASSERT_TRUE(bytes);
    ASSERT_GE(bytes->size(), 3u);
    EXPECT_EQ((*bytes)[0], 0xFF);  // a JPEG
    EXPECT_EQ((*bytes)[1], 0xD8);
    const auto photo = engine::Texture2D::LoadImage(*bytes);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->width(), 320);
    EXPECT_EQ(photo->height(), 240);

    camera.Stop();
    EXPECT_FALSE(camera.running());
    EXPECT_FALSE(camera.Pump());
}

TEST(CameraTest, NoDeviceOrABrokenSourceIsNotAvailableAtOnce) {
    GStreamerCamera broken("nosuchsourceelement");
    EXPECT_EQ(broken.Start(), CameraPermission::NotAvailable);
    EXPECT_FALSE(broken.running());
    GStreamerCamera missing("v4l2src device=/dev/no-such-video-device");
    EXPECT_EQ(missing.Start(), CameraPermission::NotAvailable);
    EXPECT_FALSE(missing.running());
    if (!std::filesystem::exists("/dev/video0")) {
        GStreamerCamera device;  // the system's first camera: this machine has none
        EXPECT_EQ(device.Start(), CameraPermission::NotAvailable);
    }
    // Nothing to save before a picture came.
    std::string error;
    EXPECT_FALSE(broken.TakePicture(1024, "/tmp/unused.jpg", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_STREQ(PermissionName(CameraPermission::NotAvailable), "NotAvailable");
}

}  // namespace
}  // namespace services
