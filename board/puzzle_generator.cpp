#include "board/puzzle_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "board/board_random.h"
#include "board/grid_controller.h"
#include "board/piece_cutter.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_move_controller.h"
#include "engine/core/log.h"
#include "engine/core/md5.h"
#include "engine/core/random.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/render/camera.h"
#include "engine/render/image_ops.h"
#include "engine/render/picture_loader.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace board {

namespace {

// Why a picture cannot be cut, or empty when it can.
std::string checkPicture(const engine::Texture2D* picture) {
    if (!picture) return "There is no picture to cut.";
    const int w = picture->width();
    const int h = picture->height();
    if (w < 1 || h < 1 || w > PuzzleGenerator_Runtime::kMaxPictureSide ||
        h > PuzzleGenerator_Runtime::kMaxPictureSide)
        return "The picture is " + std::to_string(w) + "x" + std::to_string(h) +
               " pixels; each side must be 1 to " +
               std::to_string(PuzzleGenerator_Runtime::kMaxPictureSide) + ".";
    return {};
}

// imageScale applied to a picture side: nearest integer, halves to the even neighbour.
int scaledSide(float scale, int side) {
    return static_cast<int>(std::nearbyint(static_cast<double>(scale * static_cast<float>(side))));
}

// Scales by imageScale when it is not exactly 1; null (with the reason) when that fails.
engine::TexturePtr applyImageScale(const engine::TexturePtr& picture, float imageScale,
                                   std::string& error) {
    if (imageScale == 1.f) return picture;
    const int w = scaledSide(imageScale, picture->width());
    const int h = scaledSide(imageScale, picture->height());
    if (w > PuzzleGenerator_Runtime::kMaxPictureSide ||
        h > PuzzleGenerator_Runtime::kMaxPictureSide) {
        error = "Scaling the picture by " + std::to_string(imageScale) + " would make it " +
                std::to_string(w) + "x" + std::to_string(h) + " pixels, larger than " +
                std::to_string(PuzzleGenerator_Runtime::kMaxPictureSide) + " on a side.";
        return nullptr;
    }
    // Below 1 x 1 there is no picture to cut: the scaler warns (and hands the picture back).
    auto scaled = engine::ImageOps::Scale(picture, w, h);
    if (!scaled || w < 1 || h < 1) {
        error = "Scaling the picture by " + std::to_string(imageScale) + " leaves no pixels.";
        return nullptr;
    }
    return scaled;
}

constexpr const char* kSomethingWentWrong = "<color=red>SOMETHING WENT WRONG!</color> \n";

}  // namespace

int PuzzleGenerator_Runtime::GetPieceType() const {
    if (subElement == smooth) return 0;
    if (subElement == square) return 1;
    return 2;
}

std::string PuzzleGenerator_Runtime::md5(const std::string& str) const {
    return engine::Md5Text(str);
}

PuzzleController* PuzzleGenerator_Runtime::CreatePuzzleFromImage(const engine::TexturePtr& _image) {
    const std::string context = gameObject() ? gameObject()->name() : std::string();
    puzzle.reset();
    failure_.clear();

    std::string error = checkPicture(_image.get());
    engine::TexturePtr picture;
    if (error.empty()) picture = applyImageScale(_image, imageScale, error);
    if (picture) image = picture;

    // The edge codes are the first draws after this seed, so the same seed and grid give the
    // same shapes. The seed and the clamped settings come first even when the picture cannot
    // be cut, and a seed asked for is used up by that cut either way.
    cutSeed_ = nextCutSeed_.value_or(ClockSeed());
    nextCutSeed_.reset();
    const std::optional<int> scatterSeed = std::exchange(nextScatterSeed_, std::nullopt);
    engine::Random::InitState(cutSeed_);

    // Without a tab picture there is no range to clamp to; the cut reports the missing picture
    // and the setting stays as it was.
    if (const int tabWidth = subElement ? subElement->width() : 0; tabWidth > 0)
        elementBaseSize = std::clamp(elementBaseSize, 2 * tabWidth, 4 * tabWidth);
    pixelsPerUnit = std::clamp(pixelsPerUnit, 10, 1024);
    cols = std::clamp(cols, 2, 35);
    rows = std::clamp(rows, 2, 35);
    puzzleGrid_.clear();
    if (!error.empty()) {
        engine::Log::Warning(kSomethingWentWrong + error, context);
        failure_ = error;
        return nullptr;
    }

    engine::GameObject* root = nullptr;
    PuzzleController* controller = nullptr;
    try {
        std::string cutError;
        if (!GeneratePuzzlePieces(cutError)) throw std::runtime_error(cutError);
        root = CreatePuzzleObjects();
        controller = root->AddComponent<PuzzleController>();
        auto* gridController = root->AddComponent<GridController>();

        gridController->generator = this;
        gridController->controller = controller;
        gridController->outlineColor = engine::Color(1, 1, 1, 1);
        gridController->grid = engine::GameObject::Create("Grid");
        gridController->outlineWidth = gridWidth;
        gridController->outlineMaterial = outlineMaterial;

        if (auto* tray = root->GetComponent<PuzzleMoveController>()) {
            tray->generator = this;
            tray->controller = controller;
            tray->parkedSize = 0.2f;
            tray->ejectOffset = 2.25f;
            tray->currentOffsetFromBorderX = tray->offsetFromBorderX = 0.5f;
            tray->currentOffsetFromBorderY = tray->offsetFromBorderY = 1.7f;
            tray->ShowBorderCapability = true;
        }

        controller->anchoring = anchoring;
        root->setTag("Puzzle_Main");
        controller->Prepare();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string(kSomethingWentWrong) + e.what(), context);
        failure_ = e.what();
    }

    if (!controller) {
        // Nothing to hand back: a half-built root would only litter the scene.
        if (root) engine::Destroy(root);
        if (failure_.empty()) failure_ = "The picture could not be cut.";
        return nullptr;
    }
    float distance = allowedDistance;
    if (snapCellFraction > 0 && image) {
        const float cell = unitsPerPixel_ *
                           std::min(static_cast<float>(image->width()) / static_cast<float>(cols),
                                    static_cast<float>(image->height()) / static_cast<float>(rows));
        distance = std::min(distance, snapCellFraction * cell);
    }
    controller->allowedDistance = distance;
    controller->allowedRotation = allowedRotation;
    controller->randomizeRotation = randomizeRotation;
    if (scatterSeed) controller->ScatterNextWithSeed(*scatterSeed);
    puzzle = controller;
    return controller;
}

bool PuzzleGenerator_Runtime::GeneratePuzzlePieces(std::string& error) {
    if (!subElement || subElement->width() < 1 || subElement->height() < 1) {
        error = "There is no tab picture (subElement) to shape the pieces with.";
        return false;
    }
    const engine::Texture2D& tab = *subElement;
    const int W = tab.width();
    const int H = tab.height();
    const int B = elementBaseSize;
    const std::vector<engine::Color32>& topPixels = tab.GetPixels32();
    const std::vector<engine::Color32> leftPixels =
        engine::ImageOps::Rotate90(topPixels, W, H, false);

    // Edge codes, row by row from the top-left piece, bottom drawn before right.
    std::vector<EdgeCodes> codes(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            EdgeCodes& c = codes[static_cast<size_t>(i * cols + j)];
            c.top = i == 0 ? 0 : -codes[static_cast<size_t>((i - 1) * cols + j)].bottom;
            c.left = j == 0 ? 0 : -codes[static_cast<size_t>(i * cols + j - 1)].right;
            if (i == 0 && j == 0) {
                // Its neighbours always carry tabs towards it.
                c.bottom = -1;
                c.right = -1;
            } else {
                c.bottom = i == rows - 1 ? 0 : 2 * engine::Random::Range(-1, 1) + 1;
                c.right = j == cols - 1 ? 0 : 2 * engine::Random::Range(-1, 1) + 1;
            }
        }
    }
    // Every piece with the same four codes has the same mask: each combination is built once.
    if (!BuildElements(codes, B, W, H, topPixels, leftPixels, puzzleGrid_, error)) return false;

    const bool ok = CutPieces(*image, cols, rows, B, puzzleGrid_, error);
    // The piece textures hold everything the board needs; the float masks go.
    for (PuzzleElement& element : puzzleGrid_) element.ReleaseMask();
    return ok;
}

engine::GameObject* PuzzleGenerator_Runtime::CreatePuzzleObjects() {
    const int PW = image->width();
    const int PH = image->height();
    const float ppu = boardSize > 0 ? static_cast<float>(std::max(PW, PH)) / boardSize
                                    : static_cast<float>(pixelsPerUnit);
    unitsPerPixel_ = 1.f / ppu;
    const float cw = static_cast<float>(PW) / static_cast<float>(cols) / ppu;
    const float ch = static_cast<float>(PH) / static_cast<float>(rows) / ppu;

    engine::GameObject* root = engine::GameObject::Create("Puzzle");
    root->transform()->setPosition(engine::Vector3(0, 0, 0));
    auto* tray = root->AddComponent<PuzzleMoveController>();
    if (engine::Camera* camera = engine::Camera::main();
        camera && PuzzleMoveController::findCameraController)
        tray->_camera = PuzzleMoveController::findCameraController(camera->gameObject());
    tray->puzzleParent = root;

    float f = 0;
    float e = 0;
    if (anchoring == PuzzleAnchor::Center) {
        f = cw * static_cast<float>(cols) * 0.5f;
        e = ch * static_cast<float>(rows) * 0.5f;
    }

    root->setName("Puzzle_" + image->name() + "_" + std::to_string(cols) + "x" +
                  std::to_string(rows) + md5(engine::Prefs::GetString("Path")));

    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const PuzzleElement& element = puzzleGrid_[static_cast<size_t>(row * cols + col)];
            const std::string name = "piece_" + std::to_string(col) + "x" + std::to_string(row);
            engine::GameObject* piece = engine::GameObject::Create(name, root->transform());
            piece->transform()->setPosition(engine::Vector3(cw * static_cast<float>(col) - f,
                                                            e - ch * static_cast<float>(row), 0));
            auto* renderer = piece->AddComponent<engine::SpriteRenderer>();
            const auto& texture = element.texture;
            renderer->sprite =
                engine::Sprite::Create(texture,
                                       engine::Rect(0, 0, static_cast<float>(texture->width()),
                                                    static_cast<float>(texture->height())),
                                       element.pivot, ppu);

            if (useShadows) {
                // A copy of the piece as it stands now, before it gets the piece material.
                engine::GameObject* shadow = engine::GameObject::Create(name + "_Shadow");
                shadow->transform()->setPosition(piece->transform()->position());
                shadow->transform()->setRotation(piece->transform()->rotation());
                auto* shadowRenderer = shadow->AddComponent<engine::SpriteRenderer>();
                shadowRenderer->sprite = renderer->sprite;
                shadowRenderer->material = renderer->material;
                shadowRenderer->sortingLayerName = renderer->sortingLayerName;
                shadowRenderer->color = shadowColor;
                shadowRenderer->sortingOrder = -1;
                shadow->setTag("ShadowPuzzlePiece");
                shadow->transform()->SetParent(piece->transform());
                shadow->transform()->setLocalPosition(shadowOffset);
            }
            if (material) renderer->material = material;
        }
    }
    return root;
}

void PuzzleGenerator_Runtime::CreateFromExternalImage(const std::string& imagePath,
                                                      bool cutAtOnceIfDecoded) {
    puzzle.reset();
    failure_.clear();
    path_ = imagePath;
    image = std::make_shared<engine::Texture2D>(1, 1);
    loading_ = true;
    StartCoroutine(LoadTextureFromWeb(cutAtOnceIfDecoded));
}

engine::Routine PuzzleGenerator_Runtime::LoadTextureFromWeb(bool cutAtOnceIfDecoded) {
    const std::string requested = path_;
    std::string failure;
    engine::TexturePtr loaded;
    if (engine::PictureLoader::IsFileUrl(requested)) {
        // Decoded on a worker thread, most often already begun by the set-up screen: the frames
        // go on while it decodes, and a picture decoded there is not decoded again.
        const std::shared_ptr<engine::PictureLoad> load = engine::PictureLoader::Begin(requested);
        // Even a picture that is ready arrives on a later frame, as every fetched picture does:
        // the caller (a game controller being enabled, say) finishes its own step first. A
        // caller that asked for the cut at once saves the player that frame.
        if (!cutAtOnceIfDecoded || !load->done()) {
            do {
                co_await engine::NextFrame();
            } while (!load->done());
        }
        loaded = load->texture();
        failure = loaded ? checkPicture(loaded.get())
                         : (load->failure() == engine::PictureLoad::Failure::Undecodable
                                ? "Cannot decode image: " + load->error()
                                : load->error());
        finishLoading(requested, std::move(loaded), std::move(failure));
        co_return;
    }
    auto request = engine::WebRequest::GetTexture(requested);
    request->Send();
    co_await request;

    if (request->result() != engine::WebResult::Success) {
        failure = request->error();
        if (failure.empty())
            failure =
                "The request ended with HTTP status " + std::to_string(request->responseCode());
    } else {
        loaded = request->texture();
        if (!loaded)
            failure = "The picture could not be decoded.";
        else
            failure = checkPicture(loaded.get());
    }
    finishLoading(requested, std::move(loaded), std::move(failure));
}

void PuzzleGenerator_Runtime::finishLoading(const std::string& requested, engine::TexturePtr loaded,
                                            const std::string& failure) {
    if (!failure.empty()) {
        engine::Log::Warning("Probably this is wrong external source: " + requested);
        engine::Log::Warning(
            "DON'T FORGET: the path should starts from 'http://'(for online image) or from "
            "'file://'(for local)");
        engine::Log::Warning(failure);
        failure_ = failure;
        loading_ = false;
        return;
    }

    image = loaded;
    if (imageScale != 1.f) {
        std::string error;
        engine::TexturePtr scaled = applyImageScale(loaded, imageScale, error);
        if (!scaled) {
            engine::Log::Warning(kSomethingWentWrong + error,
                                 gameObject() ? gameObject()->name() : std::string());
            failure_ = error;
            loading_ = false;
            return;
        }
        image = scaled;
    }
    loading_ = false;
    // CreatePuzzleFromImage applies imageScale once more: a loaded picture is resampled by
    // imageScale squared, which the scenes' values were chosen for.
    CreatePuzzleFromImage(image);
}

}  // namespace board
