/*
 * Keeps one installed camera, turns its live frames into textures and saves the newest one as a
 * JPEG. Start builds a GStreamer pipeline that ends in an appsink; Pump then asks PullFrame for a
 * sample, which is copied into a texture and kept as the current frame for TakePicture. Errors
 * reach this code through the pipeline's bus, which is read once at start and again before each
 * pull. An error while running drops the pipeline, so running() turns false and Start can build a
 * new one.
 */
#include "services/camera.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/render/image_ops.h"
#include "engine/render/texture2d.h"

namespace services {
namespace {

// Holds null until the first Current() or Set(). Storing null again makes the next Current() build
// a fresh desktop camera.
std::unique_ptr<Camera>& installed() {
    static std::unique_ptr<Camera> camera;
    return camera;
}

// How long a source may take to start before the camera counts as not there.
constexpr GstClockTime kStartTimeout = 3 * GST_SECOND;
constexpr int kJpegQuality = 92;

std::string FirstVideoDevice() {
    std::error_code ec;
    std::vector<std::string> devices;
    for (std::filesystem::directory_iterator it("/dev", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind with position 0 tests for a prefix, so video0 passes and a name with "video"
        // further in does not.
        if (name.rfind("video", 0) == 0) devices.push_back(it->path().string());
    }
    // Directory order is unspecified, so sorting makes the choice repeatable. The order is by
    // text: video0 comes before video1, but video10 comes before video2.
    std::sort(devices.begin(), devices.end());
    return devices.empty() ? std::string() : devices.front();
}

bool GstReady() {
    // The static initialiser runs once, so a failed start of GStreamer is logged once and
    // remembered for the rest of the run.
    static const bool ready = [] {
        GError* error = nullptr;
        if (gst_init_check(nullptr, nullptr, &error)) return true;
        engine::Log::Warning(std::string("GStreamer cannot start: ") +
                             (error ? error->message : "unknown error"));
        if (error) g_error_free(error);
        return false;
    }();
    return ready;
}

}  // namespace

const char* PermissionName(CameraPermission permission) {
    switch (permission) {
        case CameraPermission::Granted:
            return "Granted";
        case CameraPermission::Denied:
            return "Denied";
        case CameraPermission::NotAvailable:
            return "NotAvailable";
    }
    return "NotAvailable";
}

// ---- Camera ----

bool Camera::Pump() {
    if (!running()) return false;
    // PullFrame may itself stop the camera on an error. When it returns null the previous frame
    // stays, so a photo can still be taken from it.
    std::shared_ptr<engine::Texture2D> next = PullFrame();
    if (!next) return false;
    frame_ = std::move(next);
    return true;
}

bool Camera::TakePicture(int maxSize, const std::string& path, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        engine::Log::Warning("No photo taken: " + why);
        return false;
    };
    if (!frame_) return fail("the camera has shown no picture yet");
    // A second reference to the frame: scaling replaces only this local one, and the live picture
    // keeps its full size.
    std::shared_ptr<engine::Texture2D> photo = frame_;
    const int longer = std::max(photo->width(), photo->height());
    if (maxSize > 0 && longer > maxSize) {
        // For 1920x1080 and maxSize 1024 the ratio is 0.533, giving 1024x576. The floor of 1
        // matters for thin pictures: 4000x1 would otherwise round to a height of 0. A maxSize of 0
        // or less keeps the full size.
        const double ratio = static_cast<double>(maxSize) / longer;
        photo = engine::ImageOps::Scale(
            photo, std::max(1, static_cast<int>(std::lround(photo->width() * ratio))),
            std::max(1, static_cast<int>(std::lround(photo->height() * ratio))));
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && !engine::Files::CreateDirectory(folder))
        return fail("cannot make the folder " + folder);
    if (!engine::Files::WriteAllBytes(path, photo->EncodeToJPG(kJpegQuality)))
        return fail("cannot write " + path);
    return true;
}

Camera& Camera::Current() {
    if (!installed()) installed() = std::make_unique<GStreamerCamera>();
    return *installed();
}

void Camera::Set(std::unique_ptr<Camera> camera) {
    installed() = std::move(camera);
}

// ---- GStreamerCamera ----

struct GStreamerCamera::Pipeline {
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;

    ~Pipeline() {
        if (pipeline) {
            // GStreamer requires an element to be in the NULL state before its last reference
            // goes; this also stops the streaming threads and releases the device.
            gst_element_set_state(pipeline, GST_STATE_NULL);
            if (sink) gst_object_unref(sink);
            gst_object_unref(pipeline);
        }
    }

    // An error the pipeline posted since the last look, or empty.
    std::string takeError() {
        GstBus* bus = gst_element_get_bus(pipeline);
        std::string why;
        // Empties the bus of errors but keeps only the first, since later ones are often
        // consequences of it. Each popped message is owned here and must be released.
        while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            GError* error = nullptr;
            gst_message_parse_error(m, &error, nullptr);
            if (why.empty()) why = error ? error->message : "unknown error";
            if (error) g_error_free(error);
            gst_message_unref(m);
        }
        gst_object_unref(bus);
        return why;
    }
};

GStreamerCamera::GStreamerCamera(std::string source) : source_(std::move(source)) {}

GStreamerCamera::~GStreamerCamera() = default;

bool GStreamerCamera::running() const {
    return pipeline_ != nullptr;
}

CameraPermission GStreamerCamera::Start() {
    if (pipeline_) return CameraPermission::Granted;
    std::string source = source_;
    if (source.empty()) {
        const std::string device = FirstVideoDevice();
        if (device.empty()) return CameraPermission::NotAvailable;
        source = "v4l2src device=" + device;
    }
    if (!GstReady()) return CameraPermission::NotAvailable;

    // One frame waits at the sink at most; older ones are dropped, so the preview is always
    // the newest picture and nothing piles up while the game is busy.
    const std::string description =
        source +
        " ! videoconvert ! videoscale ! video/x-raw,format=RGBA,pixel-aspect-ratio=1/1 ! "
        "appsink name=sink max-buffers=1 drop=true sync=false";
    GError* error = nullptr;
    auto pipeline = std::make_unique<Pipeline>();
    // The description may yield an error together with a partly built pipeline. Storing the result
    // in the Pipeline at once lets its destructor clean up on every early return below.
    pipeline->pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) {
        engine::Log::Warning(std::string("The camera pipeline cannot be made: ") + error->message);
        g_error_free(error);
        return CameraPermission::NotAvailable;
    }
    // This returns a new reference to the sink, which the Pipeline's destructor gives back.
    pipeline->sink = gst_bin_get_by_name(GST_BIN(pipeline->pipeline), "sink");
    if (!pipeline->sink) return CameraPermission::NotAvailable;

    GstStateChangeReturn change = gst_element_set_state(pipeline->pipeline, GST_STATE_PLAYING);
    if (change == GST_STATE_CHANGE_ASYNC)
        change = gst_element_get_state(pipeline->pipeline, nullptr, nullptr, kStartTimeout);
    // Read after the state change has been waited for, so an error posted while starting is seen
    // even when the change itself did not report failure.
    const std::string why = pipeline->takeError();
    if (change == GST_STATE_CHANGE_FAILURE || !why.empty()) {
        engine::Log::Warning("The camera cannot start: " + (why.empty() ? "no picture" : why));
        // Leaving out the first letter matches both "Permission" and "permission" in the error
        // text.
        const bool denied = why.find("ermission") != std::string::npos;
        return denied ? CameraPermission::Denied : CameraPermission::NotAvailable;
    }
    // Only a pipeline that passed the checks becomes the member, so running() never reports a
    // failed attempt.
    pipeline_ = std::move(pipeline);
    return CameraPermission::Granted;
}

void GStreamerCamera::Stop() {
    pipeline_.reset();
}

std::shared_ptr<engine::Texture2D> GStreamerCamera::PullFrame() {
    if (!pipeline_) return nullptr;
    // Checked before pulling, because a broken pipeline would otherwise look just like one with no
    // new frame yet.
    const std::string why = pipeline_->takeError();
    if (!why.empty()) {
        engine::Log::Warning("The camera stopped: " + why);
        pipeline_.reset();
        return nullptr;
    }
    // A timeout of 0 makes this return at once, with null when no frame waits, so the main thread
    // is not held up.
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(pipeline_->sink), 0);
    if (!sample) return nullptr;
    std::shared_ptr<engine::Texture2D> frame;
    int w = 0, h = 0;
    GstCaps* caps = gst_sample_get_caps(sample);
    const GstStructure* shape = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    // The mapping comes last in the condition: the body is entered only with a mapped buffer, and
    // a failed check leaves nothing to unmap.
    if (shape && gst_structure_get_int(shape, "width", &w) &&
        gst_structure_get_int(shape, "height", &h) && w > 0 && h > 0 &&
        w <= engine::Texture2D::kMaxImageSide && h <= engine::Texture2D::kMaxImageSide && buffer &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const size_t stride = static_cast<size_t>(w) * 4;  // RGBA rows are already 4-aligned
        // Guards the copy below from reading past the buffer: 640x480 needs 2560 * 480 = 1228800
        // bytes. A smaller buffer yields no frame.
        if (map.size >= stride * static_cast<size_t>(h)) {
            // With a height of 480, source row 0 lands in row 479 and source row 479 in row 0.
            std::vector<engine::Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
            // GStreamer's rows come top first; ours bottom first.
            for (int y = 0; y < h; ++y)
                std::memcpy(&px[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w)],
                            map.data + stride * static_cast<size_t>(y), stride);
            frame = std::make_shared<engine::Texture2D>(w, h, std::move(px));
            frame->Apply();
        }
        gst_buffer_unmap(buffer, &map);
    }
    // The pixels were copied, so the texture does not depend on the sample. Holding on to it would
    // keep its buffer from the pipeline.
    gst_sample_unref(sample);
    return frame;
}

}  // namespace services
