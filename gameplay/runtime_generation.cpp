/*
 * Takes a chosen picture and grid to a playable puzzle, and runs the set-up widgets that lead
 * there. A settled carousel panel writes its rows and columns into the puzzle generator, from
 * which the grid preview draws, while the set-up picture shows the photo scaled into its box.
 * GeneratePuzzle then clears the old board, starts the generator and leaves a coroutine to check
 * the picture, wait for the puzzle and hand it to the game controller. Failures of the picture end
 * in failLoading, which shows a message and raises an event. File pictures go through one picture
 * loader, and waits on them in coroutines are spread over frames.
 */
#include "gameplay/runtime_generation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <iterator>
#include <string>
#include <utility>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "content/puzzle_code.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/render/camera.h"
#include "engine/render/image_ops.h"
#include "engine/render/material.h"
#include "engine/render/picture_loader.h"
#include "engine/ui/carousel.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/game_controller.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/great_screen_manager.h"
#include "gameplay/grid_preview_art.h"
#include "gameplay/save_controller.h"
#include "server/server_properties.h"

namespace gameplay {
namespace {

// The position in this table is the carousel's panel index, and kPieces and the preview's sprites
// use the same order. A new grid must be added to all of them at the same place, and the bounds 8
// and 7 below must follow. No two grids share a row count, which the lookups by rows rely on.
constexpr GridSize kGrids[8] = {{2, 3},  {4, 6},   {5, 7},   {6, 9},
                                {8, 12}, {10, 15}, {12, 18}, {14, 21}};
// Each entry is the product of the two sides above, such as 12 x 18 = 216.
constexpr int kPieces[8] = {6, 24, 35, 54, 96, 150, 216, 294};

Wording tooSmall(int w, int h) {
    return {"PictureTooSmall",
            {{"width", std::to_string(w)},
             {"height", std::to_string(h)},
             {"min", std::to_string(RuntimeGeneration::kMinPictureSide)}}};
}

// The log's account of a message: its key and values, whatever the interface language.
std::string Described(const Wording& w) {
    std::string out = w.key;
    for (const auto& [name, value] : w.values) out += " " + name + "=" + value;
    return out;
}

}  // namespace

// An index out of range gives the first grid, so the caller always gets a usable one.
GridSize GridForIndex(int index) {
    if (index < 0 || index > 7) return kGrids[0];
    return kGrids[index];
}

// Unlike GridForIndex, an unknown count gives a default GridSize and not the first grid.
GridSize GridForPieces(int pieces) {
    for (int i = 0; i < 8; ++i)
        if (kPieces[i] == pieces) return kGrids[i];
    return {};
}

// Returns 0 for a row count that is not in the table.
int PiecesForRows(int rows) {
    for (int i = 0; i < 8; ++i)
        if (kGrids[i].rows == rows) return kPieces[i];
    return 0;
}

// ---- RuntimeGeneration ----

void RuntimeGeneration::Awake() {
    if (engine::Prefs::HasKey("StartGame") && gameController) gameController->setEnabled(true);
}

// An empty Wording means no problem was found. For a file this blocks the caller until the load is
// done, so the coroutines poll the load themselves and pass it to the other overload. A web
// address passes unchecked here; its size is tested once the puzzle has been cut.
Wording RuntimeGeneration::PictureProblem(const std::string& url) {
    if (url.empty()) return {"PictureNotChosen", {}};
    if (!engine::PictureLoader::IsFileUrl(url)) return {};
    const auto load = engine::PictureLoader::Begin(url);
    load->Wait();
    return PictureProblem(*load);
}

Wording RuntimeGeneration::PictureProblem(const engine::PictureLoad& load) {
    using Failure = engine::PictureLoad::Failure;
    switch (load.failure()) {
        case Failure::Missing:
            return {"PictureGone", {}};
        case Failure::Unreadable:
            return {"PictureUnreadable", {}};
        case Failure::Undecodable:
            engine::Log::Warning("Tessellar::RuntimeGeneration: " +
                                 engine::PictureLoader::FileOf(load.url()) + ": " + load.error());
            // The choice hangs on the loader's exact error text: if that wording changes, a JPEG
            // cut short is reported as not being a picture.
            return {load.error() == "the JPEG picture is cut short" ? "PictureDamaged"
                                                                    : "PictureNotAPicture",
                    {}};
        case Failure::None:
            break;
    }
    const engine::TexturePtr& picture = load.texture();
    if (!picture) return {"PictureNotAPicture", {}};
    // One short side is enough to refuse the picture, however long the other is.
    if (picture->width() < kMinPictureSide || picture->height() < kMinPictureSide)
        return tooSmall(picture->width(), picture->height());
    return {};
}

// Returns true only when a game was begun, which tells Start to skip its own picture check.
bool RuntimeGeneration::StartFromCode() {
    if (!engine::Prefs::HasKey(content::kPuzzleCodeKey)) return false;
    const std::string text = engine::Prefs::GetString(content::kPuzzleCodeKey);
    // Removed before it is decoded, so a code is tried once and a bad one does not come back at
    // the next start.
    engine::Prefs::DeleteKey(content::kPuzzleCodeKey);
    const std::optional<content::PuzzleCode> code = content::DecodePuzzleCode(text);
    if (!code || !puzzleGenerator || !gameController) return false;
    board::PuzzleGenerator_Runtime& gen = *puzzleGenerator;
    // The grid, the piece shape, the rotation and both seeds must be set before GeneratePuzzle,
    // which starts the cut.
    gen.cols = code->cols;
    gen.rows = code->rows;
    if (code->pieceType == 0)
        gen.SetSmoothPiece();
    else if (code->pieceType == 1)
        gen.SetSquarePiece();
    else
        gen.SetArrowPiece();
    if (code->rotation)
        gen.EnableRandomizeRotation();
    else
        gen.DisableRandomizeRotation();
    gen.CutNextWithSeed(code->cutSeed);
    gen.ScatterNextWithSeed(code->scatterSeed);
    // Remembered until the puzzle is ready, when StartPuzzleWhenReady removes an old save because
    // of it and clears it.
    fromCode_ = true;
    GeneratePuzzle();
    GenerateUIController::Instance()->ShowCanvas("Game");
    return true;
}

void RuntimeGeneration::Start() {
    // A resumed game may already be generating (the controller was enabled at waking).
    if (generating_) return;
    if (loadingPanel) loadingPanel->SetActive(false);
    // A picture assigned directly needs no address, so there is nothing to check.
    if (image) return;
    // A game to resume goes before a waiting code, which then stays in the preferences.
    if (!engine::Prefs::HasKey("StartGame") && StartFromCode()) return;
    const std::string url = engine::Prefs::HasKey("Path") ? engine::Prefs::GetString("Path") : "";
    if (engine::PictureLoader::IsFileUrl(url)) {
        startUrl_ = url;
        StartCoroutine(CheckPicture(url));
        return;
    }
    // Only an empty or a web address gets here, so this call does not block on a decode.
    const Wording problem = PictureProblem(url);
    if (problem.empty())
        checkedUrl_ = url;
    else
        failLoading(problem, "the picture at \"" + url + "\": " + Described(problem));
}

// Checks a file picture while the set-up is on screen. Success shows nothing; it only records the
// address, so that StartPuzzleWhenReady can skip the same check.
engine::Routine RuntimeGeneration::CheckPicture(std::string url) {
    const std::shared_ptr<engine::PictureLoad> load = engine::PictureLoader::Begin(url);
    while (!load->done()) co_await engine::NextFrame();
    const Wording problem = PictureProblem(*load);
    if (problem.empty()) {
        checkedUrl_ = url;
        co_return;
    }
    // Start was pressed meanwhile: the generation reports the same problem itself.
    if (generating_) co_return;
    failLoading(problem, "the picture at \"" + url + "\": " + Described(problem));
}

void RuntimeGeneration::OnDestroy() {
    // A picture decoded for this screen is not kept past it (only the one it began: the next
    // screen may have begun its own already).
    if (!startUrl_.empty()) engine::PictureLoader::Forget(startUrl_);
    if (!pathToImage.empty()) engine::PictureLoader::Forget(pathToImage);
}

// Throws away the current board and begins a new one. It returns before the puzzle is ready; the
// coroutine started at the end finishes the work or reports the failure.
void RuntimeGeneration::GeneratePuzzle(bool cutAtOnceIfDecoded) {
    if (loadingPanel) loadingPanel->SetActive(true);
    if (failedPanel) failedPanel->SetActive(false);
    if (!puzzleGenerator || !gameController) {
        engine::Log::Warning("Please assign <i>puzzleGenerator</i> and <i>gameController</i> to " +
                             gameObject()->name() + " <b>RuntimeGenerator</b>");
        return;
    }
    GameController* gc = gameController.get();
    // The controller stays off while it has no puzzle, and is enabled again once the new one is
    // assigned.
    gc->setEnabled(false);
    if (gc->puzzle) engine::Destroy(gc->puzzle->gameObject());
    if (gc->background) engine::Destroy(gc->background->gameObject());
    gc->puzzle.reset();
    gc->background.reset();

    // Retires the coroutine of an earlier call: if that one holds 1 and this makes it 2, it stops
    // at its next comparison. The step must come before StartCoroutine, as the new coroutine takes
    // its own number from here.
    ++generation_;
    generating_ = true;
    begun_ = engine::Time::realtimeSinceStartup();
    if (image) {
        gc->puzzle = puzzleGenerator->CreatePuzzleFromImage(image);
    } else {
        // Without the preference, pathToImage keeps the value it already had.
        if (engine::Prefs::HasKey("Path")) pathToImage = engine::Prefs::GetString("Path");
        puzzleGenerator->CreateFromExternalImage(pathToImage, cutAtOnceIfDecoded);
    }
    StartCoroutine(StartPuzzleWhenReady());
}

engine::Routine RuntimeGeneration::StartPuzzleWhenReady() {
    // Copied because a newer GeneratePuzzle may change the members while this coroutine is
    // suspended.
    const int mine = generation_;
    const double begun = begun_;
    const std::string wanted = pathToImage;
    const double deadline = engine::Time::realtimeSinceStartup() + loadTimeout;

    // An address that already passed the check at the start is not checked again; any other is.
    if (!image && wanted != checkedUrl_) {
        Wording problem;
        if (engine::PictureLoader::IsFileUrl(wanted)) {
            // The same load the generator takes: the picture is decoded once, and the frames go
            // on meanwhile.
            const auto load = engine::PictureLoader::Begin(wanted);
            while (!load->done()) co_await engine::NextFrame();
            if (mine != generation_) co_return;
            problem = PictureProblem(*load);
        } else {
            problem = PictureProblem(wanted);
        }
        if (!problem.empty()) {
            failLoading(problem, "the picture at \"" + wanted + "\": " + Described(problem));
            co_return;
        }
    }
    // The wait ends in one of four ways: the puzzle appears, a newer generation takes over, the
    // generator stops loading without a puzzle, or the deadline passes. The last two are reported
    // as failures.
    while (!puzzleGenerator || !puzzleGenerator->puzzle) {
        if (mine != generation_) co_return;  // a newer generation took over
        if (puzzleGenerator && !puzzleGenerator->loading()) {
            // The picture arrived and could not be cut, or never arrived: no puzzle will come.
            const std::string why = puzzleGenerator->failure();
            failLoading({"PictureNotCut", {}},
                        "the picture at \"" + wanted +
                            "\": " + (why.empty() ? std::string("no puzzle was made") : why));
            co_return;
        }
        if (engine::Time::realtimeSinceStartup() > deadline) {
            failLoading({"PictureDidNotArrive", {}},
                        "the picture at " + wanted + " did not arrive within " +
                            std::to_string(static_cast<int>(loadTimeout)) + " seconds");
            co_return;
        }
        co_await engine::NextFrame();
    }
    // The loop can also end on a puzzle that belongs to a newer call, so the number is compared
    // once more before anything is touched.
    if (mine != generation_) co_return;

    board::PuzzleController* p = puzzleGenerator->puzzle.get();
    // A web picture is only seen once it has arrived.
    if (const engine::TexturePtr source = puzzleGenerator->GetSourceImage();
        source && (source->width() < kMinPictureSide || source->height() < kMinPictureSide)) {
        const Wording problem = tooSmall(source->width(), source->height());
        // The puzzle was already cut, so it is removed and the generator's reference cleared
        // before the failure is shown.
        engine::Destroy(p->gameObject());
        puzzleGenerator->puzzle.reset();
        failLoading(problem, "the picture at \"" + wanted + "\": " + Described(problem));
        co_return;
    }
    // A code's puzzle starts as its sharer's did, not from a save of the same picture and grid.
    if (clearOldSaves || std::exchange(fromCode_, false)) {
        // Saves are found by the puzzle object's name. The old one goes before the controller is
        // enabled with this puzzle.
        SaveController sc;
        sc.RemoveSave(p->gameObject()->name());
    }
    GameController* gc = gameController.get();
    if (!gc) co_return;
    // Assigned before the controller is enabled, so that it never runs without its puzzle.
    gc->puzzle = p;
    gc->setEnabled(true);
    if (gc->background && gc->background->material)
        gc->background->material->color = engine::Color(1, 1, 1, 1);
    if (shuffleButton) {
        engine::Ref<board::PuzzleGenerator_Runtime> gen = puzzleGenerator;
        shuffleButton->onClick.AddListener([gen] {
            if (gen && gen->puzzle) gen->puzzle->ShufflePuzzle();
        });
    }
    generating_ = false;
    if (loadingPanel) loadingPanel->SetActive(false);
    // The time a player waits for a board: from the moment this game began (Start pressed,
    // Play again, or a saved game resumed as the scene loaded), and from the process's start,
    // the figure the start-up benchmarks read off the log.
    co_await engine::EndOfFrame{};
    // Read after the end of the frame, so the figures include the first frame with the enabled
    // board.
    const double now = engine::Time::realtimeSinceStartup();
    const auto ms = [](double seconds) {
        return std::to_string(static_cast<long>(std::lround(seconds * 1000.0)));
    };
    engine::Log::Info("The puzzle is playable: " + ms(now - begun) + " ms after the game began, " +
                      ms(now) + " ms after the process started");
}

// The player sees the wording, through the translator if one is set and as the bare key otherwise;
// the detailed reason goes only to the log. The event comes last, so its listeners find the
// generating flag cleared and the panels already switched.
void RuntimeGeneration::failLoading(const Wording& shown, const std::string& why) {
    generating_ = false;
    engine::Log::Error("Tessellar::RuntimeGeneration: " + why);
    if (loadingPanel) loadingPanel->SetActive(false);
    if (failedMessage) failedMessage->text = say ? say(shown) : shown.key;
    if (failedPanel) failedPanel->SetActive(true);
    loadFailed.Invoke();
}

// ---- CountPieceController ----

void CountPieceController::Start() {
    // The vector holds two panel counts: y for tablets, x for every other device.
    const int n = GreatScreenManager::GetDeviceType() == GreatScreenManager::Tablet
                      ? static_cast<int>(count.y)
                      : static_cast<int>(count.x);
    GeneratePanels(n);
}

void CountPieceController::GeneratePanels(int n) {
    if (!prefab || !scroll) return;
    for (int index = 0; index < n; ++index) {
        const auto it = Server::ServerProperties::CountPieces.find(index);
        // The first missing index ends the list, so the keys must run from 0 without gaps; with
        // keys 0, 1 and 3 only two panels are made.
        if (it == Server::ServerProperties::CountPieces.end()) break;
        engine::GameObject* panel = prefab();
        if (!panel) return;
        if (engine::Transform* t = panel->transform()->Find("Text"))
            if (auto* text = t->gameObject()->GetComponent<engine::Text>())
                text->text = std::to_string(it->second);
        if (engine::Transform* t = panel->transform()->Find("Price/Text"))
            if (auto* text = t->gameObject()->GetComponent<engine::Text>())
                text->text = std::to_string(Server::ServerProperties::WinPrice.at(it->second));
        panel->SetActive(true);
        scroll->AddPanel(panel);
    }
}

// ---- PieceCountCarousel ----

void PieceCountCarousel::Start() {
    if (!carousel) carousel = GetComponent<engine::Carousel>();
    // With no generator assigned, the one on the main camera's object is used.
    if (!puzzleGenerator)
        if (engine::Camera* cam = engine::Camera::main())
            puzzleGenerator = cam->gameObject()->GetComponent<board::PuzzleGenerator_Runtime>();
    if (!carousel) return;
    // The listeners test this reference before use, since the carousel may outlive this component.
    engine::Ref<PieceCountCarousel> self(this);
    carousel->onPanelChanged.AddPersistentListener([self](int index) {
        if (self) self->OnPanelSettled(index);
    });
    // A panel that is still moving is only passed on; the grid changes when it settles.
    carousel->onPanelChanging.AddPersistentListener([self](int index) {
        if (self) self->panelChanging.Invoke(index);
    });
    // A carousel that settled before this component started would otherwise leave the grid at
    // the generator's defaults.
    if (carousel->currentIndex() >= 0) OnPanelSettled(carousel->currentIndex());
}

void PieceCountCarousel::OnPanelSettled(int index) {
    engine::Log::Info("CurrentPanel " + std::to_string(index));
    if (puzzleGenerator) {
        // The grid is written before panelChanged is raised, so listeners that read the generator
        // see the new rows and columns.
        const GridSize g = GridForIndex(index);
        puzzleGenerator->rows = g.rows;
        puzzleGenerator->cols = g.cols;
    }
    panelChanged.Invoke(index);
}

// Goes to the panel under the pointer; a click that hits none does nothing.
void PieceCountCarousel::OnPointerClick(engine::PointerEventData& e) {
    if (!carousel || !carousel->scrollRect || !carousel->scrollRect->content) return;
    engine::Transform* content = carousel->scrollRect->content->transform();
    int index = 0;
    for (engine::Transform* child : content->children()) {
        engine::GameObject* panel = child->gameObject();
        // Hidden and dying panels do not count towards the index: with A, a hidden B and C, a
        // click on C goes to panel 1.
        if (!panel->activeSelf() || panel->destroyRequested()) continue;
        if (engine::RectTransform::Of(panel)->ContainsScreenPoint(e.position)) {
            carousel->GoToPanel(index);
            return;
        }
        ++index;
    }
}

void PieceCountCarousel::OnScroll(engine::PointerEventData& e) {
    if (!carousel) return;
    // The way the content would move: sideways wheels as they are, the usual wheel inverted.
    const engine::Vector2 d = e.scrollDelta;
    // The stronger axis decides, and a tie counts as vertical.
    const float move = std::abs(d.x) > std::abs(d.y) ? d.x : -d.y;
    // A change of direction drops the part collected so far: after 0.8, a move of -0.3 leaves -0.3
    // and not 0.5, so the carousel answers the new direction sooner.
    if ((move > 0) != (wheel_ > 0)) wheel_ = 0;
    wheel_ += move;
    // Small moves add up to whole panels: three of 0.4 reach 1.2, which steps back one panel and
    // keeps 0.2 for the next event. One large move can step several panels.
    while (std::abs(wheel_) >= 1) {
        // Content moving left brings the next panel in.
        if (wheel_ < 0) {
            carousel->NextPanel();
            wheel_ += 1;
        } else {
            carousel->PreviousPanel();
            wheel_ -= 1;
        }
    }
}

// ---- GridPreview ----

void GridPreview::Start() {
    if (!rawImage) rawImage = GetComponent<engine::RawImage>();
}

// Shows the generator's current grid, either as a ready sprite or drawn to the image's size. A row
// count outside the table leaves the image as it is.
void GridPreview::SetGrid() {
    if (!puzzleGenerator || !rawImage) return;
    const int rows = puzzleGenerator->rows;
    const auto known = std::find_if(std::begin(kGrids), std::end(kGrids),
                                    [rows](const GridSize& g) { return g.rows == rows; });
    if (known == std::end(kGrids)) return;
    if (!drawShape) {
        if (_sprites[static_cast<size_t>(known - std::begin(kGrids))])
            rawImage->texture = _sprites[static_cast<size_t>(known - std::begin(kGrids))];
        return;
    }
    const engine::Vector2 size = engine::RectTransform::Of(rawImage->gameObject())->rect().size();
    Drawn want;
    want.rows = rows;
    // The columns come from the table and not from the generator, so the preview always shows a
    // known pair.
    want.cols = known->cols;
    // The limits keep the texture at a usable size even when the rectangle is still empty or is
    // very large.
    want.width = std::clamp(static_cast<int>(std::lround(size.x)), 8, 2048);
    want.height = std::clamp(static_cast<int>(std::lround(size.y)), 8, 2048);
    want.tab = puzzleGenerator->subElement.get();
    // Nothing is redrawn while the image has a texture and the grid, size and tab match the last
    // drawing.
    if (rawImage->texture && want.rows == drawn_.rows && want.cols == drawn_.cols &&
        want.width == drawn_.width && want.height == drawn_.height && want.tab == drawn_.tab)
        return;
    // The line is a twentieth of the cell's shorter side, kept between 1.2 and 2.6: 40 pixels give
    // 2, 100 pixels give 2.6 and 20 pixels give 1.2.
    GridPreviewLook look;
    look.width = want.width;
    look.height = want.height;
    look.tab = want.tab;
    look.baseSize = puzzleGenerator->elementBaseSize;
    // Thin lines for the finest grids, so the cells stay readable.
    look.line = std::clamp(std::min(want.width / static_cast<float>(want.cols),
                                    want.height / static_cast<float>(want.rows)) *
                               0.05f,
                           1.2f, 2.6f);
    // The drawing is remembered only when it succeeded, so a failed one is tried again at the next
    // call.
    if (auto tex = DrawGridPreview(want.cols, want.rows, look)) {
        rawImage->texture = tex;
        drawn_ = want;
    }
}

// ---- SetupPicture ----

void SetupPicture::Start() {
    if (picture) {
        // The box is measured once, before Fit resizes the picture; measuring later would give the
        // fitted size instead of the space available. The image stays disabled until it has a
        // texture.
        box_ = engine::RectTransform::Of(picture->gameObject())->rect().size();
        picture->setEnabled(false);
    }
    std::string path;
    if (engine::Prefs::HasKey("Path")) path = engine::Prefs::GetString("Path");
    if (!path.empty()) StartCoroutine(Load(path));
}

engine::Routine SetupPicture::Load(std::string path) {
    engine::TexturePtr tex;
    if (engine::PictureLoader::IsFileUrl(path)) {
        // The load the set-up began for the game: the picture shown is the one that is cut.
        const auto load = engine::PictureLoader::Begin(path);
        while (!load->done()) co_await engine::NextFrame();
        tex = load->texture();
    } else {
        auto request = engine::WebRequest::GetTexture(path);
        request->Send();
        co_await request;
        // A failed download leaves the picture hidden and reports nothing here.
        if (request->result() != engine::WebResult::Success) co_return;
        tex = request->texture();
    }
    if (!tex) co_return;
    if (!picture || tex->width() <= 0 || tex->height() <= 0) co_return;
    // Kept from before the shrinking, so Fit works with the photo's own proportions and not with
    // rounded ones.
    const int width = tex->width();
    const int height = tex->height();
    // Shown at about the size it takes on the screen, not at the photo's: the renderer keeps
    // a copy of every texture it draws, and a 4000 x 3000 photo in a box of a few hundred
    // pixels cost tens of megabytes for nothing. Averaged on a worker, beside the frames.
    if (const int factor = ShrinkFactor(width, height); factor >= 2) {
        // The worker's function holds its own pointer to the texture, which keeps the pixels alive
        // while it reads them. Destroying the future early would wait for the worker to finish.
        auto shrunk = std::async(
            std::launch::async, [tex, factor] { return engine::ImageOps::ShrinkBy(*tex, factor); });
        // A zero wait only asks whether the result is there, so this thread is not held up.
        while (shrunk.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            co_await engine::NextFrame();
        tex = shrunk.get();
        if (!picture) co_return;
    }
    picture->texture = tex;
    picture->setEnabled(true);
    Fit(width, height);
}

// How many picture pixels go into one along each side; 1 means no shrinking. For 4000 x 3000 in a
// box of 400 x 300 units at 1.5 screen pixels a unit, k is 0.1 and shown 0.15, so 6.67 is rounded
// down to 6. The copy is then about 666 x 500 for the 600 x 450 pixels it covers.
int SetupPicture::ShrinkFactor(int width, int height) const {
    // Written as a negated comparison so that a NaN size is turned away as well as zero or less.
    if (!picture || width <= 0 || height <= 0 || !(box_.x > 0) || !(box_.y > 0)) return 1;
    engine::RectTransform* rt = engine::RectTransform::Of(picture->gameObject());
    const engine::Vector2 units = rt->rect().size();
    if (!(units.x > 0)) return 1;
    const float pixelsPerUnit = rt->worldRect().width / units.x;
    const float k =
        std::min(box_.x / static_cast<float>(width), box_.y / static_cast<float>(height));
    const float shown = k * pixelsPerUnit;  // screen pixels per picture pixel
    if (!(shown > 0)) return 1;
    // Rounded down: the preview keeps at least a pixel for every pixel it covers.
    return std::max(1, static_cast<int>(std::floor(1.f / shown)));
}

// Sizes the picture to fit whole inside the box with its proportions kept: 1000 x 1500 in 400 x
// 300 gives k = 0.2 and 200 x 300. A picture smaller than the box is enlarged, as k may exceed 1.
void SetupPicture::Fit(int width, int height) {
    if (width <= 0 || height <= 0 || !(box_.x > 0) || !(box_.y > 0)) return;
    const float k =
        std::min(box_.x / static_cast<float>(width), box_.y / static_cast<float>(height));
    const engine::Vector2 size(std::round(static_cast<float>(width) * k),
                               std::round(static_cast<float>(height) * k));
    if (picture) engine::RectTransform::Of(picture->gameObject())->setSizeDelta(size);
    for (const auto& rt : fitted)
        if (rt) rt->setSizeDelta(size);
    // Raised after the picture and the objects that follow it have their new size, so listeners
    // can read it.
    fittedChanged.Invoke();
}

}  // namespace gameplay
