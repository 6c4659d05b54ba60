#pragma once
// Picture files decoded on a worker thread, so that a picture is ready by the time it is needed
// and the frames go on while it decodes: the game's set-up screen begins the load of the chosen
// picture as it opens, and the puzzle generator takes the same load when Start is pressed.
//
// One decode per file: Begin for a file whose load is kept (running or finished, and the file
// unchanged since) joins that load instead of decoding again. One load is kept at a time, and
// only until Forget; whoever holds a load keeps it alive, and the last holder to let go of an
// unfinished load cancels it (see SetDecodeInline for runs without a clock). Begin and Forget
// belong to the main thread; a load's results are
// read once done() is true. The texture is only decoded here: its upload stays with the
// renderer, on the main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/render/texture2d.h"

namespace engine {

class PictureLoad {
  public:
    enum class Failure { None, Missing, Unreadable, Undecodable };

    ~PictureLoad();
    PictureLoad(const PictureLoad&) = delete;
    PictureLoad& operator=(const PictureLoad&) = delete;

    const std::string& url() const { return url_; }
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Blocks until done.
    void Wait();
    // After done: the picture, named after the URL's last segment as a downloaded texture is;
    // null on failure, with what went wrong and the reason (for the log).
    const TexturePtr& texture() const { return texture_; }
    Failure failure() const { return failure_; }
    const std::string& error() const { return error_; }

  private:
    friend class PictureLoader;
    PictureLoad() = default;
    void Run(std::string path, uint64_t pixelBudget);

    std::string url_;
    uintmax_t fileSize_ = 0;
    int64_t fileTime_ = 0;
    TexturePtr texture_;
    Failure failure_ = Failure::None;
    std::string error_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::thread worker_;
};

class PictureLoader {
  public:
    // "file://" URLs (also "file://localhost/..."), taken as written.
    static bool IsFileUrl(const std::string& url);
    static std::string FileOf(const std::string& url);
    // The largest picture file read: room for the largest picture the decoder accepts, stored
    // without any compression.
    static constexpr uintmax_t kMaxFileBytes =
        uintmax_t(Texture2D::kMaxImagePixels) * 4 + (1 << 20);
    // The most pixels a picture is kept at; a larger one is decoded smaller (see
    // image_codec::Decode). The cut holds its pieces (half as much again as the picture, for
    // the knobs) and the picture together, so this bounds the game's memory for any photo: an
    // 8000x6000 one comes out at 6000x4500. Photos of 24-megapixel cameras stay as they are, and
    // the closest zoom on a tablet shows about one screen pixel per picture pixel of a board
    // 6000 rows high: above the budget that zoom is only slightly softer.
    static constexpr uint64_t kPixelBudget = 28'000'000;

    // The load of the picture file at `url` (a "file://" URL): the kept one when it is of that
    // file and the file is unchanged, else a new one, which is then kept.
    static std::shared_ptr<PictureLoad> Begin(const std::string& url);
    // Stops keeping the load of `url` (all loads when empty).
    static void Forget(const std::string& url = {});
    // Begin decodes before it returns, on the calling thread: for runs whose frames do not
    // follow a clock (headless), so that what a frame shows does not depend on the machine.
    static void SetDecodeInline(bool inlineDecode);
    // For tests, whose pictures are small: loads begun after this keep at most `pixels`
    // (0: back to kPixelBudget).
    static void SetPixelBudget(uint64_t pixels);
};

}  // namespace engine
