#pragma once
// The device camera: a live picture to aim with, and the photo taken from it, saved as JPEG.
// The desktop one runs a GStreamer pipeline (a V4L2 device by default); with no device the
// permission result is NotAvailable, at once, and the screen says so instead of failing.
#include <memory>
#include <string>
#include <utility>

namespace engine {
class Texture2D;
}

namespace services {

enum class CameraPermission { Granted, Denied, NotAvailable };
// "Granted", "Denied", "NotAvailable": the names the log and the tests read.
const char* PermissionName(CameraPermission permission);

class Camera {
  public:
    virtual ~Camera() = default;

    // Starts the live picture; the answer comes at once. Granted also when it already runs.
    virtual CameraPermission Start() = 0;
    virtual void Stop() = 0;
    virtual bool running() const = 0;

    // Main thread, once a frame while running: true when a new frame arrived (then frame()).
    bool Pump();
    // The newest frame, bottom row first; null before the first.
    const std::shared_ptr<engine::Texture2D>& frame() const { return frame_; }

    // Writes the newest frame as a JPEG at `path`, its longer side at most `maxSize`. False
    // (and *error) without a frame or when the file cannot be written.
    bool TakePicture(int maxSize, const std::string& path, std::string* error = nullptr);

    // The desktop camera unless another was installed.
    static Camera& Current();
    // Installs `camera` for every later Current(); nullptr goes back to the desktop one.
    static void Set(std::unique_ptr<Camera> camera);

  protected:
    // The newest frame since the last call, or null.
    virtual std::shared_ptr<engine::Texture2D> PullFrame() = 0;

  private:
    std::shared_ptr<engine::Texture2D> frame_;
};

class GStreamerCamera : public Camera {
  public:
    // `source` is a GStreamer source element with its settings ("videotestsrc is-live=true");
    // empty: the first V4L2 device, when the system has one.
    explicit GStreamerCamera(std::string source = {});
    ~GStreamerCamera() override;

    CameraPermission Start() override;
    void Stop() override;
    bool running() const override;

  protected:
    std::shared_ptr<engine::Texture2D> PullFrame() override;

  private:
    struct Pipeline;
    std::string source_;
    std::unique_ptr<Pipeline> pipeline_;
};

// A camera from a script: Start answers `permission`; each pushed frame arrives once.
class ScriptedCamera : public Camera {
  public:
    CameraPermission permission = CameraPermission::Granted;
    std::shared_ptr<engine::Texture2D> nextFrame;
    int starts = 0;

    CameraPermission Start() override {
        ++starts;
        running_ = permission == CameraPermission::Granted;
        return permission;
    }
    void Stop() override { running_ = false; }
    bool running() const override { return running_; }

  protected:
    std::shared_ptr<engine::Texture2D> PullFrame() override {
        if (!running_) return nullptr;
        return std::exchange(nextFrame, nullptr);
    }

  private:
    bool running_ = false;
};

}  // namespace services
