/*
 * Brings in the player's photo from a chooser, a folder list, the camera or a dropped file, lets
 * it be turned, cropped and given a look, and starts a game with it. The picker, the baker and the
 * rotator all work on one RawImage in the frame; ImportScreen polls them every frame to enable
 * buttons, refresh previews and lay the screen out. The look is drawn on a second image above the
 * photo, so the photo stays unfiltered until Play writes the filtered picture to the file. While
 * building, the screen and picker come first, then the frame, because the tools take the photo
 * image and the frame from them.
 */
#include "scenes/import_scene.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "content/picker_controller.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/render/image_ops.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/bake_texture.h"
#include "gameplay/rotate_texture.h"
#include "scenes/catalogue_page.h"
#include "scenes/scene_kit.h"
#include "services/photo_copy.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/scene_loader.h"
#include "shell/scene_transition.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"
#include "snapshot/snapshot_filter.h"
#include "snapshot/snapshot_mode.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Ref;
using engine::Vector2;
using shell::ThemeRole;

namespace {

constexpr const char* kGameScene = "TestScene";
constexpr float kHeaderH = 150, kMargin = 40;
// The photo's frame: a 4:3 box in canvas units on every screen; the crop keeps what it shows.
constexpr Vector2 kFrame{960, 720};
// The previews have the frame's 4:3 proportion, so a thumbnail can show the same cut as the frame.
constexpr Vector2 kThumb{200, 150};
// A cell holds the 150-high preview and the 56 units at its foot kept for the name, with 14 to
// spare.
constexpr float kThumbCellH = 220;
// The previews are small: each filters a copy this large at most, not the whole photo.
constexpr int kThumbPixels = 320;

// Hands back a new texture in both cases, so the caller can filter the result without touching the
// photo. The proportion is kept: 4000 x 3000 with a longest side of 1440 becomes 1440 x 1080.
engine::TexturePtr Smaller(const engine::Texture2D& picture, int longest) {
    const int side = std::max(picture.width(), picture.height());
    if (side <= longest) return engine::ImageOps::Copy(picture);
    const float r = static_cast<float>(longest) / static_cast<float>(side);
    auto copy = engine::ImageOps::Copy(picture);
    // A very thin picture could truncate to nothing: 4000 x 2 cut to 320 gives a height of 0.16,
    // which is raised to 1.
    return engine::ImageOps::Scale(copy, std::max(1, static_cast<int>(picture.width() * r)),
                                   std::max(1, static_cast<int>(picture.height() * r)));
}

// Judges by the extension alone and ignores its case, so "A.JPG" passes; the file itself is not
// opened here.
bool IsPicturePath(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    // The character goes in as unsigned because std::tolower is undefined for negative values,
    // which plain char can give for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// The role colours the button and `ink` its label, so the two should be a matching pair such as
// Choice and OnChoice. The key is looked up once, when the button is built.
engine::Button* ActionButton(const std::string& name, GameObject* parent, const std::string& key,
                             ThemeRole role, ThemeRole ink) {
    engine::Button* b =
        MakeButton(name, parent, shell::Say(key), shell::PaletteColors(role).dark,
                   {.size = 40, .color = Color::white(), .style = kBold}, Rounded(44));
    ThemedRole(b->gameObject(), role);
    if (auto* t = b->gameObject()->GetComponentInChildren<engine::Text>())
        ThemedRole(t->gameObject(), ink, "Text");
    return b;
}

// The tools under the frame share its width, which a tablet shows at two thirds.
engine::Button* ToolButton(const std::string& name, GameObject* parent, const std::string& key,
                           ThemeRole role, ThemeRole ink) {
    engine::Button* b = ActionButton(name, parent, key, role, ink);
    if (auto* t = b->gameObject()->GetComponentInChildren<engine::Text>()) t->fontSize = 34;
    return b;
}

template <class F>
void OnClick(engine::Button* b, Ref<ImportScreen> screen, F f) {
    // The listener keeps its own copy of f and runs it long after the builder has returned, so f
    // must capture by value. If the screen is gone, the click does nothing.
    b->onClick.AddPersistentListener([screen, f] {
        if (ImportScreen* s = screen.get()) f(*s);
    });
}

// A dimming layer that takes every hit and a card on it: the camera and the browser.
GameObject* Panel(const std::string& name, GameObject* root, Vector2 size) {
    // Callers find the card again by the name "Card" and use the result unchecked, so the name
    // must not change here alone.
    GameObject* panel = Node(name, root);
    Fill(panel);
    Paint(panel, Color(0, 0, 0, 0.6f));
    GameObject* card = Node("Card", panel);
    Centred(card, {0, 0}, size);
    Paint(card, shell::PaletteColors(ThemeRole::Card).dark, Rounded(36));
    ThemedRole(card, ThemeRole::Card);
    // Panels start hidden; OpenCamera and ShowBrowser bring them up.
    panel->SetActive(false);
    return panel;
}

}  // namespace

// ---- ImportScreen ----

bool ImportScreen::hasPhoto() const {
    // The image element exists from the start, so it is its texture that tells whether a photo has
    // been loaded.
    return photo && photo->texture;
}

void ImportScreen::Update() {
    // Laying out every frame lets the screen follow a resized window or a turned device without
    // any event.
    arrange();
    // A missing picker or baker counts as idle. While either is at work the buttons are off, since
    // turning, cropping or playing would use a picture that is about to be replaced.
    const bool ready =
        hasPhoto() && (!picker || picker->loading() == 0) && (!baker || baker->isDone);
    for (const Ref<engine::Button>& b : {playButton, turnLeft, turnRight, crop})
        if (engine::Button* button = b.get()) button->setInteractable(ready);
    // The hint and the loading mark share the frame's middle: one at a time.
    if (engine::Text* t = hint.get())
        t->gameObject()->SetActive(!hasPhoto() && (!picker || picker->loading() == 0));
    // An empty picture element draws a white box: until its photo comes, it draws nothing.
    if (engine::RawImage* p = photo.get()) p->color.a = p->texture ? 1.f : 0.f;
    if (picker)
        for (const content::FilterPreview& f : picker->_filters)
            if (engine::RawImage* img = f.image.get()) img->color.a = img->texture ? 1.f : 0.f;
    // After a turn the baker loads the saved picture once more; when it has, every preview
    // shows the turned photo.
    if (waitForBake_ && baker && baker->isDone && rotator && rotator->isActiveAndEnabled()) {
        // Clearing the flag first makes this happen once per turn and not on every later frame.
        waitForBake_ = false;
        if (picker) picker->SetFilterImages();
    }
    refreshLook();
}

// Called every frame as well as on a choice, so it must be cheap when nothing has changed. The
// result goes to its own image, and turning, cropping and Play go on reading the unfiltered photo.
void ImportScreen::refreshLook() {
    engine::RawImage* view = lookView.get();
    engine::RawImage* shown = photo.get();
    if (!view || !shown) return;
    // Look 0 stands for the photo as it is, and an index outside the list is treated the same way.
    // Play makes the same test, and the two must agree or the game would differ from what the
    // frame shows.
    const bool plain = chosenLook_ <= 0 || chosenLook_ >= static_cast<int>(looks.size());
    view->gameObject()->SetActive(!plain && shown->texture);
    if (plain || !shown->texture) return;
    // Copied before the early return below, so the look keeps covering the photo even when only
    // the photo's size has changed.
    view->rectTransform()->setSizeDelta(shown->rectTransform()->sizeDelta());
    const engine::Texture2D& picture = *shown->texture;
    // The look last drawn is remembered by its index and by the picture's serial and version. If
    // one of them differs it is drawn again; without this test the filter would run on every
    // frame.
    if (lookMade_ == chosenLook_ && lookOf_ == picture.serial() && lookVer_ == picture.version())
        return;
    // The frame shows at most 960 x 720 canvas units: a look drawn at twice that is sharp.
    view->texture = looks[static_cast<size_t>(chosenLook_)](*Smaller(picture, 1440));
    // Recorded only after drawing, so the next call compares against what the frame really shows.
    lookMade_ = chosenLook_;
    lookOf_ = picture.serial();
    lookVer_ = picture.version();
}

void ImportScreen::ChooseLook(int index) {
    // With five looks an index of 9 becomes 4. The inner max keeps the upper bound at 0 when there
    // are no looks, as std::clamp needs a range that is not reversed.
    chosenLook_ = std::clamp(index, 0, std::max(0, static_cast<int>(looks.size()) - 1));
    // All marks are gone through so that exactly the chosen one shows and the former one goes out.
    for (size_t i = 0; i < lookMarks.size(); ++i)
        if (GameObject* m = lookMarks[i].get()) m->SetActive(static_cast<int>(i) == chosenLook_);
    refreshLook();
}

void ImportScreen::Turn(bool clockwise) {
    if (!rotator || !hasPhoto()) return;
    CancelCrop();  // the frame was placed on the photo as it was
    rotator->Rotate(clockwise);
    // The previews are not refreshed here because the turned picture still has to be loaded again;
    // the flag leaves that to Update once the baker is done.
    waitForBake_ = true;
}

void ImportScreen::Crop() {
    if (!rotator || !hasPhoto()) return;
    // One button does both jobs: the first press places the crop frame, the second cuts. startCrop
    // and CancelCrop change its words to match.
    if (cropping_)
        applyCrop();
    else
        startCrop();
}

// The part of the photo the frame shows, in the frame's own units (the photo is centred in it).
engine::Rect ImportScreen::visiblePhoto() const {
    // The frame's mask hides what sticks out, so the smaller extent counts on each axis. A photo
    // laid out at 960 x 1280 gives {-480, -360, 960, 720}; with no photo element the whole frame
    // is taken.
    const Vector2 p = photo ? photo->rectTransform()->sizeDelta() : kFrame;
    const float w = std::min(p.x, kFrame.x), h = std::min(p.y, kFrame.y);
    return {-w / 2, -h / 2, w, h};
}

void ImportScreen::startCrop() {
    RectTransform* box = cropBox.get();
    if (!box) return;
    // A frame of the game's proportion, four fifths of what the photo shows, in its middle.
    const engine::Rect v = visiblePhoto();
    const float aspect = kFrame.x / kFrame.y;
    // The widest 4:3 frame that fits is limited by the width or by the height, whichever runs out
    // first. For a visible part of 540 x 720 that is min(540, 960) = 540, and four fifths make a
    // frame of 432 x 324.
    const float w = std::min(v.width, v.height * aspect) * 0.8f;
    box->setAnchoredPosition(v.center());
    box->setSizeDelta({w, w / aspect});
    box->gameObject()->SetActive(true);
    cropping_ = true;
    if (engine::Button* b = crop.get())
        if (auto* t = b->gameObject()->GetComponentInChildren<engine::Text>())
            t->text = shell::Say("Import.ApplyCrop");
}

// Moves the crop frame by `by` and widens it by `grow`, the height following from the proportion.
// The size is settled before the centre is limited, so growing against an edge pushes the frame
// inwards and not out of the photo.
void ImportScreen::MoveCrop(Vector2 by, float grow) {
    RectTransform* box = cropBox.get();
    if (!box || !cropping_) return;
    const engine::Rect v = visiblePhoto();
    const float aspect = kFrame.x / kFrame.y;
    const float most = std::min(v.width, v.height * aspect);
    // The smallest width is 160, or all there is when the photo shows less: at most = 120 both
    // bounds are 120, so the lower bound cannot exceed the upper.
    const float w = std::clamp(box->sizeDelta().x + grow, std::min(most, 160.f), most);
    const Vector2 size{w, w / aspect};
    Vector2 c = box->anchoredPosition() + by;
    // The centre may come no nearer to an edge than half the frame. With 960 visible and a frame
    // 400 wide, x stays between -280 and 280.
    c.x = std::clamp(c.x, v.xMin() + size.x / 2, v.xMin() + v.width - size.x / 2);
    c.y = std::clamp(c.y, v.yMin() + size.y / 2, v.yMin() + v.height - size.y / 2);
    box->setSizeDelta(size);
    box->setAnchoredPosition(c);
}

// Turns the crop frame into a pixel rectangle, cuts it out and has the rotator save it. The early
// ways out go through CancelCrop, which leaves the photo untouched and the button back at its
// first meaning.
void ImportScreen::applyCrop() {
    RectTransform* box = cropBox.get();
    engine::RawImage* shown = photo.get();
    if (!box || !shown || !shown->texture || !rotator) return CancelCrop();
    // The frame's part of the photo, in the picture's pixels (bottom-left first, as the UI's y).
    const engine::Texture2D& picture = *shown->texture;
    const Vector2 p = shown->rectTransform()->sizeDelta();
    const Vector2 c = box->anchoredPosition(), size = box->sizeDelta();
    // Pixels per canvas unit, taken for each axis separately: a picture of 1920 x 1440 laid out at
    // 960 x 720 gives 2 and 2.
    const float sx = static_cast<float>(picture.width()) / p.x;
    const float sy = static_cast<float>(picture.height()) / p.y;
    // The crop frame is placed from the photo's middle, while pixels count from its corner; adding
    // half the photo's size shifts between them. A centred frame of 768 x 576 at scale 2 starts at
    // (-384 + 480) * 2 = 192 and (-288 + 360) * 2 = 144. The max catches a rounding below 0.
    const int x = std::max(0, static_cast<int>(std::lround((c.x - size.x / 2 + p.x / 2) * sx)));
    const int y = std::max(0, static_cast<int>(std::lround((c.y - size.y / 2 + p.y / 2) * sy)));
    // Whole steps of the frame's proportion (4 x 3 pixels), so the crop is exactly its shape.
    const int g = std::gcd(static_cast<int>(kFrame.x), static_cast<int>(kFrame.y));
    // The common divisor of 960 and 720 is 240, which leaves steps of 4 and 3.
    const int ux = static_cast<int>(kFrame.x) / g, uy = static_cast<int>(kFrame.y) / g;
    // The first two terms measure the crop frame, the last two what is left of the picture from x
    // and y, so rounding cannot carry the cut past its edge. For the 1920 x 1440 example: min(384,
    // 384, 432, 432) = 384 steps, a cut of 1536 x 1152.
    const int n = std::min({static_cast<int>(size.x * sx) / ux, static_cast<int>(size.y * sy) / uy,
                            (picture.width() - x) / ux, (picture.height() - y) / uy});
    // The cut has no room for even one 4 x 3 step.
    if (n < 1) return CancelCrop();
    // `picture` refers to the texture that the assignment below replaces, so everything needed
    // from it must be read before then.
    engine::TexturePtr part = engine::ImageOps::Crop(picture, x, y, n * ux, n * uy);
    if (!part) return CancelCrop();
    // The turner saves the crop at the game's size; it keeps all of what it is handed when the
    // photo and its mask are the crop frame's size.
    shown->texture = part;
    shown->rectTransform()->setSizeDelta(size);
    // The rotator works with the whole frame as its mask at other times. It is put back straight
    // after saving, or the next turn would go by a crop frame that is hidden by then.
    const Ref<RectTransform> frameMask = rotator->mask;
    rotator->mask = box;
    rotator->SaveCropedTexture();
    rotator->mask = frameMask;
    // The photo still has the crop frame's size at this point, so it is laid out anew from the
    // pixels of the texture now in place.
    if (shown->texture)
        shown->rectTransform()->setSizeDelta(content::PickerController::CurrentSize(
            static_cast<float>(shown->texture->width()),
            static_cast<float>(shown->texture->height()), kFrame));
    CancelCrop();
    if (picker) picker->SetFilterImages();
}

// Does no harm when no crop is under way, which Turn and the photo-chosen callback rely on, as
// they call it without asking. It resets the mode, the frame and the button's words, and does not
// touch the photo.
void ImportScreen::CancelCrop() {
    cropping_ = false;
    if (RectTransform* box = cropBox.get()) box->gameObject()->SetActive(false);
    if (engine::Button* b = crop.get())
        if (auto* t = b->gameObject()->GetComponentInChildren<engine::Text>())
            t->text = shell::Say("Import.Crop");
}

void ImportScreen::Play() {
    if (!hasPhoto()) return;
    // With the plain look nothing is written and the game takes the file as it already stands.
    const bool plain = chosenLook_ <= 0 || chosenLook_ >= static_cast<int>(looks.size());
    if (!plain) {
        // The game is cut from the file "Path" names: the game's own copy, never the player's.
        const std::string file = gameplay::RotateTexture::PathFile();
        // The look is worked out from the full photo here, not from the reduced copy shown in the
        // frame.
        const engine::TexturePtr look = looks[static_cast<size_t>(chosenLook_)](*photo->texture);
        // On failure the player stays on this screen. The return comes before "StartGame" is
        // deleted, so a game that could be resumed is not lost.
        if (!look || !engine::Files::WriteAllBytes(file, look->EncodeToPNG())) {
            engine::Log::Error("The photo's look cannot be saved to " + file);
            return;
        }
    }
    engine::Prefs::DeleteKey("StartGame");  // a new game, not the resume of an old one
    engine::Prefs::Save();
    // The screen's loader is preferred; without one the scene is loaded directly, so Play still
    // works.
    if (shell::SceneLoader* l = loader.get())
        l->LoadScene(kGameScene);
    else
        engine::SceneManager::LoadScene(kGameScene);
}

void ImportScreen::OpenCamera() {
    content::PhotoTaker* t = taker.get();
    if (!t) return;
    // The permission is read only after this call, because it is the request that settles it.
    t->TakePicture(t->maxSize);
    const bool granted = t->lastPermission() == services::CameraPermission::Granted;
    if (engine::Button* b = cameraButton.get()) {
        // A refusal turns the button into its own message: it goes grey and its label says whether
        // access was denied or, in the other cases, that there is no camera.
        if (!granted) {
            b->setInteractable(false);
            if (auto* label = b->gameObject()->GetComponentInChildren<engine::Text>())
                label->text = shell::Say(t->lastPermission() == services::CameraPermission::Denied
                                             ? "Import.CameraDenied"
                                             : "Import.NoCamera");
        }
    }
    if (GameObject* p = cameraPanel.get()) p->SetActive(granted);
}

void ImportScreen::TakePhoto() {
    if (content::PhotoTaker* t = taker.get())
        if (t->Capture()) CloseCamera();
}

// Runs for the cancel button and also after a successful capture, so PhotoTaker::Cancel has to
// leave a photo already taken alone.
void ImportScreen::CloseCamera() {
    if (content::PhotoTaker* t = taker.get()) t->Cancel();
    if (GameObject* p = cameraPanel.get()) p->SetActive(false);
}

// Opens the browser and also steps through it: tapping a folder calls this again with the new
// path, and the list is emptied and refilled.
void ImportScreen::ShowBrowser(const std::string& folder) {
    GameObject* panel = browserPanel.get();
    RectTransform* list = browserList.get();
    if (!panel || !list) return;
    // The first folder shown becomes the top for as long as the screen lives; later calls leave it
    // as it is.
    if (browserRoot_.empty()) browserRoot_ = folder;
    browsing_ = folder;
    panel->SetActive(true);
    if (engine::Text* t = browserTitle.get())
        t->text = std::filesystem::path(folder).filename().string();
    engine::Transform* shownRows = list->gameObject()->transform();
    // Going from the last row to the first keeps the remaining indices right even if a row leaves
    // the list at once.
    for (int i = shownRows->childCount() - 1; i >= 0; --i)
        engine::Destroy(shownRows->GetChild(i)->gameObject());

    Ref<ImportScreen> self(this);
    // The helper itself may capture by reference, as it is used only during this call. The
    // listener it attaches gets copies of `self` and `act`, because a tap comes later.
    const auto row = [&](const std::string& label, std::function<void(ImportScreen&)> act) {
        engine::Button* b = MakeButton("Entry", list->gameObject(), label,
                                       shell::PaletteColors(ThemeRole::Choice).dark,
                                       {.size = 36, .color = Color::white()}, Rounded(20));
        ThemedRole(b->gameObject(), ThemeRole::Choice);
        if (auto* t = b->gameObject()->GetComponentInChildren<engine::Text>())
            ThemedRole(t->gameObject(), ThemeRole::OnChoice, "Text");
        OnClick(b, self, act);
    };
    // Up to the Pictures folder the browser started in, never above it.
    if (folder != browserRoot_) {
        const std::string up = std::filesystem::path(folder).parent_path().string();
        row("‹  " + shell::Say("Import.Up"), [up](ImportScreen& s) { s.ShowBrowser(up); });
    }
    const std::vector<services::FolderEntry> entries = services::ListPictureFolder(folder);
    for (const services::FolderEntry& e : entries) {
        // Copied for the row's listener; the list of entries is gone once this function returns.
        const std::string path = e.path;
        if (e.folder)
            row(e.name + "  ›", [path](ImportScreen& s) { s.ShowBrowser(path); });
        else
            row(e.name, [path](ImportScreen& s) {
                s.CloseBrowser();
                if (s.picker) s.picker->Choose(path);
            });
    }
    // This tests the folder's own entries, so an empty subfolder shows the message beneath its row
    // for going up.
    if (entries.empty()) {
        engine::Text* none =
            Label(list->gameObject(), shell::Say("Import.NoPictures"), {.size = 36}, "Empty");
        ThemedRole(none->gameObject(), ThemeRole::SoftInk, "Text");
    }
}

void ImportScreen::CloseBrowser() {
    if (GameObject* p = browserPanel.get()) p->SetActive(false);
}

// Tall screens stack frame, tools, previews and actions; wide ones put the frame and its
// tools on the left and the previews and actions in a column on the right.
void ImportScreen::arrange() {
    // Places are measured from the middle of the root with y upwards. On a 1080 x 1920 canvas the
    // header ends at 960 - 150 = 810, the frame is centred at 420, the tools at -30, and the
    // previews run from -110 down to -760.
    RectTransform* root = frame ? frame->parentRect() : nullptr;
    // Nothing is laid out until all the parts are wired; the grid and the scroll area are tested
    // on their own further down.
    if (!root || !tools || !filters || !filterContent || !actions) return;
    const Vector2 size = root->rect().size();
    auto* grid = filterContent->gameObject()->GetComponent<engine::GridLayoutGroup>();
    auto* scroll = filters->gameObject()->GetComponent<engine::ScrollRect>();
    const float top = size.y / 2 - kHeaderH;
    // The previews fill what the frame, its tools and the actions leave, in as many columns
    // as fit, scrolling down.
    float listTop, listBottom, colX, colW;
    const float actionsH = 130;
    const float bottom = -size.y / 2 + kMargin;
    const float frameY = top - 30 - kFrame.y / 2;
    // A square screen counts as tall.
    if (size.y >= size.x) {
        frame->setAnchoredPosition({0, frameY});
        // The row is 110 high, so a centre 90 below the frame leaves a gap of 35; the previews
        // begin 25 below the row.
        tools->setAnchoredPosition({0, frameY - kFrame.y / 2 - 90});
        colW = std::min(size.x - 2 * kMargin, kFrame.x + 80);
        colX = 0;
        actions->setAnchoredPosition({0, bottom + actionsH / 2});
        actions->setSizeDelta({size.x - 2 * kMargin, actionsH});
        listTop = frameY - kFrame.y / 2 - 170;
        // Scale and tool width are set back here because the screen may have been wide a moment
        // ago, when both were reduced.
        frame->gameObject()->transform()->setLocalScale(engine::Vector3(1, 1, 1));
        tools->setSizeDelta({kFrame.x, 110});
    } else {
        // A wide screen that is not much wider than tall (a tablet) shows the frame smaller, so
        // the column beside it keeps room for three previews and the actions. Only the look is
        // scaled: the frame keeps its size in canvas units, which the crop reckons with.
        constexpr float kColumn = 680;
        // The smaller of the two scales wins: the first leaves the column its width, the second
        // leaves room for the tools beneath. At 1440 x 1080 they are 0.67 and 0.94, so the frame
        // is drawn 640 wide. The floor of 0.5 wins on narrower screens, where the column drops
        // below 680 instead.
        const float scale =
            std::clamp(std::min((size.x - 3 * kMargin - kColumn) / kFrame.x,
                                (size.y - kHeaderH - 30 - 110 - 2 * kMargin - 30) / kFrame.y),
                       0.5f, 1.f);
        const float fw = kFrame.x * scale, fh = kFrame.y * scale;
        const float left = -size.x / 2 + kMargin + fw / 2;
        const float fy = top - 30 - fh / 2;
        frame->gameObject()->transform()->setLocalScale(engine::Vector3(scale, scale, 1));
        frame->setAnchoredPosition({left, fy});
        tools->setAnchoredPosition({left, fy - fh / 2 - 85});
        tools->setSizeDelta({fw, 110});
        // The column takes what lies right of the frame. At 1440 x 1080 it begins at -720 + 80 +
        // 640 = 0 and is 720 - 40 - 0 = 680 wide.
        const float colLeft = -size.x / 2 + 2 * kMargin + fw;
        colW = size.x / 2 - kMargin - colLeft;
        colX = colLeft + colW / 2;
        actions->setAnchoredPosition({colX, bottom + actionsH / 2});
        actions->setSizeDelta({colW, actionsH});
        listTop = top - 30;
    }
    listBottom = bottom + actionsH + 30;
    filters->setAnchoredPosition({colX, (listTop + listBottom) / 2});
    // At least one row of previews stays visible on a screen too low for the sum.
    filters->setSizeDelta({colW, std::max(kThumbCellH, listTop - listBottom)});
    if (grid) {
        grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
        // The last column needs no gap after it, so one gap is added to the width before dividing:
        // a column of 680 gives 690 / 226, which is 3. A very narrow one still gets 1.
        grid->constraintCount = std::max(1, static_cast<int>((colW + 10) / (kThumb.x + 16 + 10)));
    }
    if (scroll) {
        scroll->horizontal = false;
        scroll->vertical = true;
    }
}

// ---- CropDrag ----

void CropDrag::OnBeginDrag(engine::PointerEventData& e) {
    // Positions are taken in the photo frame's space and not in the crop box's own, because the
    // box moves and grows under the pointer during the drag.
    if (RectTransform* f = screen ? screen->frame.get() : nullptr)
        last_ = f->ScreenToLocal(e.position);
}

void CropDrag::OnDrag(engine::PointerEventData& e) {
    ImportScreen* s = screen.get();
    RectTransform* f = s ? s->frame.get() : nullptr;
    if (!f) return;
    const Vector2 now = f->ScreenToLocal(e.position);
    const Vector2 by = now - last_;
    last_ = now;
    // The box itself moves and its grip resizes, with one class for both. As the centre stays put,
    // the width must grow by twice the pointer's way for the corner to keep up: 30 down counts as
    // 40 across at 4:3, so the width grows by 80 and the height by 60, half of that on each side.
    if (!resize) return s->MoveCrop(by);
    // The grip is the bottom-right corner: right and down grow the frame, centred where it was.
    s->MoveCrop({0, 0}, std::max(by.x, -by.y * kFrame.x / kFrame.y) * 2);
}

// ---- PhotoDrop ----

void PhotoDrop::Update() {
    // Only the first picture among the files dropped in a frame is used; files of other kinds are
    // passed over.
    for (const std::string& file : engine::Input::droppedFiles())
        if (IsPicturePath(file)) {
            if (onDrop) onDrop(file);
            return;
        }
}

void AddPhotoDropToImport(GameObject* on, shell::SceneLoader* loader) {
    // The import scene must be registered before this is called, otherwise no drop handler is
    // added.
    if (!engine::SceneManager::Exists(kImportSceneName)) return;
    Ref<shell::SceneLoader> ref(loader);
    on->AddComponent<PhotoDrop>()->onDrop = [ref](const std::string& file) {
        // The file is left with the picker class, not with an object, because the next scene's
        // picker does not exist yet. It has to be set before the load begins.
        content::PickerController::SetPendingFile(file);
        if (shell::SceneLoader* l = ref.get()) l->LoadScene(kImportSceneName);
    };
}

// ---- the builder ----

namespace {

// Carries what the builder functions share. The pointers are plain ones meant for the build alone;
// whatever runs later takes a Ref.
struct Built {
    GameObject* root;
    ImportScreen* screen;
    content::PickerController* picker;
};

// Sets the picker's imageRenderer and the screen's frame, both of which BuildTools reads, so it
// has to run before that.
void BuildFrame(Built& b) {
    GameObject* frame = Node("Frame", b.root);
    Centred(frame, {0, 0}, kFrame);
    Paint(frame, shell::PaletteColors(ThemeRole::Card).dark, Rounded(24));
    ThemedRole(frame, ThemeRole::Card);
    // Cuts off what sticks out, so a photo larger than the frame shows only its middle, the part
    // visiblePhoto reckons with.
    frame->AddComponent<engine::RectMask2D>();
    GameObject* photoGo = Node("Photo", frame);
    Centred(photoGo, {0, 0}, kFrame);
    auto* photo = photoGo->AddComponent<engine::RawImage>();
    photo->raycastTarget = false;
    // Made after the photo so that it lies above it; refreshLook shows it when a look other than
    // the plain one is chosen.
    GameObject* lookGo = Node("Look", frame);
    Centred(lookGo, {0, 0}, kFrame);
    auto* look = lookGo->AddComponent<engine::RawImage>();
    look->raycastTarget = false;
    lookGo->SetActive(false);
    engine::Text* hint = Label(frame, shell::Say("Import.Hint"), {.size = 40},
                               Anchors{{0, 0}, {1, 1}, {60, 0}, {-60, 0}}, "Hint");
    ThemedRole(hint->gameObject(), ThemeRole::SoftInk, "Text");
    engine::Text* busy = Label(frame, shell::Say("Import.Loading"), {.size = 40}, "Loading");
    ThemedRole(busy->gameObject(), ThemeRole::SoftInk, "Text");
    busy->gameObject()->SetActive(false);  // until a picture loads

    // The crop frame: a light veil with an edge, dragged by itself and resized by its grip.
    GameObject* cropGo = Node("CropBox", frame);
    // This size is only a start: startCrop sets place and size from the photo each time.
    Centred(cropGo, {0, 0}, kFrame * 0.8f);
    Paint(cropGo, Color(1, 1, 1, 0.15f));
    cropGo->AddComponent<CropDrag>()->screen = b.screen;
    // Each edge is anchored to its side of the box and 6 units thick, so it follows every resize
    // by itself. The edges take no hits, which leaves a drag that starts on one to the box.
    const Anchors edges[] = {
        Anchors{{0, 0}, {1, 0}, {0, 0}, {0, 6}}, Anchors{{0, 1}, {1, 1}, {0, -6}, {0, 0}},
        Anchors{{0, 0}, {0, 1}, {0, 0}, {6, 0}}, Anchors{{1, 0}, {1, 1}, {-6, 0}, {0, 0}}};
    for (const Anchors& a : edges)
        Paint(Box("Edge", cropGo, a)->gameObject(), Color::white())->raycastTarget = false;
    GameObject* grip = Node("Grip", cropGo);
    At(grip, {1, 0}, {1, 0}, {0, 0}, {72, 72});
    Paint(grip, Color::white(), Rounded(12));
    auto* gripDrag = grip->AddComponent<CropDrag>();
    gripDrag->screen = b.screen;
    gripDrag->resize = true;
    cropGo->SetActive(false);
    b.screen->cropBox = RectTransform::Of(cropGo);

    b.picker->imageRenderer = photo;
    b.picker->loadingIcon = busy->gameObject();
    b.screen->photo = photo;
    b.screen->lookView = look;
    b.screen->hint = hint;
    b.screen->frame = RectTransform::Of(frame);
}

void BuildTools(Built& b, GameObject* logic) {
    GameObject* tools = Node("Tools", b.root);
    // The figures here only serve until the first Update, when arrange sets place and width; the
    // same holds for the previews and the actions.
    Centred(tools, {0, 0}, {kFrame.x, 110});
    auto* row = tools->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 24;
    row->childControlWidth = row->childControlHeight = true;
    row->childForceExpandWidth = row->childForceExpandHeight = true;
    Ref<ImportScreen> s(b.screen);
    engine::Button* left =
        ToolButton("TurnLeft", tools, "Import.TurnLeft", ThemeRole::Choice, ThemeRole::OnChoice);
    engine::Button* right =
        ToolButton("TurnRight", tools, "Import.TurnRight", ThemeRole::Choice, ThemeRole::OnChoice);
    engine::Button* crop =
        ToolButton("Crop", tools, "Import.Crop", ThemeRole::Choice, ThemeRole::OnChoice);
    OnClick(left, s, [](ImportScreen& x) { x.Turn(false); });
    OnClick(right, s, [](ImportScreen& x) { x.Turn(true); });
    OnClick(crop, s, [](ImportScreen& x) { x.Crop(); });
    b.screen->turnLeft = left;
    b.screen->turnRight = right;
    b.screen->crop = crop;
    b.screen->tools = RectTransform::Of(tools);

    auto* baker = logic->AddComponent<gameplay::BakeTexture>();
    // Baker, rotator and picker share one image, so what any of them loads is at once what the
    // frame shows.
    baker->output = b.picker->imageRenderer;
    auto* rotator = logic->AddComponent<gameplay::RotateTexture>();
    rotator->rawImage = b.picker->imageRenderer;
    rotator->originalWidth = static_cast<int>(kFrame.x);
    rotator->originalHeight = static_cast<int>(kFrame.y);
    rotator->baker = baker;
    // The whole frame is the usual mask; applyCrop swaps in the crop box for a single save.
    rotator->mask = b.screen->frame;
    b.screen->baker = baker;
    b.screen->rotator = rotator;
}

void BuildFilters(Built& b) {
    GameObject* view = Node("Filters", b.root);
    Centred(view, {0, 0}, {1000, kThumbCellH + 20});
    view->AddComponent<engine::RectMask2D>();
    // An invisible graphic, so that the scroll area can be hit between the previews too.
    Paint(view, Color(0, 0, 0, 0));
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    GameObject* content = Node("Row", view);
    Place(content, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    scroll->content = RectTransform::Of(content);
    auto* grid = content->AddComponent<engine::GridLayoutGroup>();
    // arrange repeats these 16 and 10 when it counts the columns, so the numbers must be changed
    // in both places.
    grid->cellSize = {kThumb.x + 16, kThumbCellH};
    grid->spacing = {10, 10};
    auto* fitter = content->AddComponent<engine::ContentSizeFitter>();
    fitter->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    b.screen->filters = RectTransform::Of(view);
    b.screen->filterContent = RectTransform::Of(content);

    // One list of filters serves the row and the frame; the looks hold it alive.
    std::shared_ptr<std::vector<std::unique_ptr<snapshot::SnapshotFilter>>> list =
        std::make_shared<std::vector<std::unique_ptr<snapshot::SnapshotFilter>>>(
            snapshot::SnapshotMode::MakeFilters());
    Ref<ImportScreen> s(b.screen);
    for (size_t i = 0; i < list->size(); ++i) {
        // The bare pointer stays valid because the lambdas that use it also hold the shared list
        // that owns the filter.
        snapshot::SnapshotFilter* filter = (*list)[i].get();
        // `full` filters whatever it is given: the reduced copy for the frame, the whole photo in
        // Play. `small` first reduces the picture to 320 at most, which keeps a row of previews
        // cheap.
        const Look full = [list, filter](const engine::Texture2D& t) { return filter->Apply(t); };
        const Look small = [list, filter](const engine::Texture2D& t) {
            return filter->Apply(*Smaller(t, kThumbPixels));
        };
        // looks, lookMarks and the index a cell passes to ChooseLook all follow the filter list's
        // order, so they must be filled together in this loop. The first filter sits in the place
        // the screen treats as plain.
        b.screen->looks.push_back(full);

        engine::Button* cell = MakeButton("Filter" + std::to_string(i), content, "",
                                          Color(0, 0, 0, 0), {}, Rounded(20));
        // A ring round the chosen preview; its name stays on the screen's ground, readable.
        GameObject* mark = Node("Chosen", cell->gameObject());
        // The ring is 12 units wider than the preview box, so 6 show on either side.
        At(mark, {0.5f, 1}, {0.5f, 1}, {0, -2}, kThumb + Vector2(12, 12));
        Paint(mark, shell::PaletteColors(ThemeRole::Accent).dark, Rounded(20));
        ThemedRole(mark, ThemeRole::Accent);
        mark->SetActive(i == 0);
        b.screen->lookMarks.emplace_back(mark);
        GameObject* box = Node("Box", cell->gameObject());
        At(box, {0.5f, 1}, {0.5f, 1}, {0, -8}, kThumb);
        Paint(box, shell::PaletteColors(ThemeRole::Card).dark, Rounded(14));
        ThemedRole(box, ThemeRole::Card);
        box->AddComponent<engine::RectMask2D>();
        GameObject* thumb = Node("Preview", box);
        Centred(thumb, {0, 0}, kThumb);
        auto* image = thumb->AddComponent<engine::RawImage>();
        image->raycastTarget = false;
        // Pairs the preview's image with its filter for the picker. Update reads the same list to
        // keep an image invisible while it has no texture.
        b.picker->_filters.push_back({image, small});
        engine::Text* name = Label(cell->gameObject(), filter->GetName(), {.size = 28},
                                   Anchors{{0, 0}, {1, 0}, {4, 4}, {-4, 56}}, "Name");
        ThemedRole(name->gameObject(), ThemeRole::Ink, "Text");
        const int index = static_cast<int>(i);
        OnClick(cell, s, [index](ImportScreen& x) { x.ChooseLook(index); });
    }
}

void BuildActions(Built& b, content::PhotoTaker* taker) {
    GameObject* actions = Node("Actions", b.root);
    Centred(actions, {0, 0}, {1000, 130});
    auto* row = actions->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 24;
    row->childControlWidth = row->childControlHeight = true;
    row->childForceExpandWidth = row->childForceExpandHeight = true;
    Ref<ImportScreen> s(b.screen);
    Ref<content::PickerController> picker(b.picker);
    engine::Button* gallery =
        ActionButton("Gallery", actions, "Import.Gallery", ThemeRole::Choice, ThemeRole::OnChoice);
    // This button talks to the picker and not to the screen; the screen comes in through
    // onNoChooser, which opens the folder list.
    gallery->onClick.AddPersistentListener([picker] {
        if (content::PickerController* p = picker.get()) p->OnPressShowPicker();
    });
    engine::Button* camera =
        ActionButton("Camera", actions, "Import.Camera", ThemeRole::Choice, ThemeRole::OnChoice);
    OnClick(camera, s, [](ImportScreen& x) { x.OpenCamera(); });
    engine::Button* play =
        ActionButton("Play", actions, "Import.Play", ThemeRole::Accent, ThemeRole::OnAccent);
    OnClick(play, s, [](ImportScreen& x) { x.Play(); });
    b.screen->cameraButton = camera;
    b.screen->playButton = play;
    b.screen->actions = RectTransform::Of(actions);
    b.screen->taker = taker;
}

void BuildCameraPanel(Built& b, content::PhotoTaker* taker) {
    GameObject* panel = Panel("CameraPanel", b.root, {1000, 1000});
    GameObject* card = panel->transform()->Find("Card")->gameObject();
    GameObject* box = Node("Live", card);
    // The live picture is 4:3 like the photo's frame, and leaves 40 units of the 1000-wide card on
    // each side.
    At(box, {0.5f, 1}, {0.5f, 1}, {0, -40}, {920, 690});
    box->AddComponent<engine::RectMask2D>();
    Paint(box, Color(0, 0, 0, 1), Rounded(20));
    GameObject* live = Node("Preview", box);
    Fill(live);
    auto* preview = live->AddComponent<engine::RawImage>();
    preview->raycastTarget = false;
    // The taker is given the image for its live picture here, so this must happen before
    // OpenCamera can run.
    taker->preview = preview;
    GameObject* buttons = Node("Buttons", card);
    At(buttons, {0.5f, 0}, {0.5f, 0}, {0, 40}, {920, 130});
    buttons->GetComponent<RectTransform>()->setPivot({0.5f, 0});
    auto* row = buttons->AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 24;
    row->childControlWidth = row->childControlHeight = true;
    row->childForceExpandWidth = row->childForceExpandHeight = true;
    Ref<ImportScreen> s(b.screen);
    OnClick(
        ActionButton("Cancel", buttons, "Import.Cancel", ThemeRole::Choice, ThemeRole::OnChoice), s,
        [](ImportScreen& x) { x.CloseCamera(); });
    OnClick(
        ActionButton("Take", buttons, "Import.TakePhoto", ThemeRole::Accent, ThemeRole::OnAccent),
        s, [](ImportScreen& x) { x.TakePhoto(); });
    b.screen->cameraPanel = panel;
}

void BuildBrowserPanel(Built& b) {
    GameObject* panel = Panel("BrowserPanel", b.root, {1000, 1000});
    GameObject* card = panel->transform()->Find("Card")->gameObject();
    engine::Text* title = Label(card, shell::Say("Import.Pictures"), {.size = 48, .style = kBold},
                                Anchors{{0, 1}, {1, 1}, {40, -120}, {-40, -20}}, "Title");
    ThemedRole(title->gameObject(), ThemeRole::Accent, "Text");
    GameObject* view = Node("List", card);
    // The list leaves 140 at the top, where the title ends at 120, and 190 at the bottom for the
    // close button.
    Span(view, {0, 0}, {1, 1}, {40, 190}, {-40, -140});
    view->AddComponent<engine::RectMask2D>();
    Paint(view, Color(0, 0, 0, 0));
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    GameObject* content = Node("Entries", view);
    // Stretched across the view and hung from its top edge, so the list grows downwards as rows
    // are added. The width comes from the anchors, which is why the fitter below sets only the
    // height.
    Place(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    scroll->content = RectTransform::Of(content);
    auto* column = content->AddComponent<engine::GridLayoutGroup>();
    // Rows of 900 fit the view, which is 1000 - 80 = 920 wide.
    column->cellSize = {900, 96};
    column->spacing = {0, 14};
    column->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    column->constraintCount = 1;
    auto* fitter = content->AddComponent<engine::ContentSizeFitter>();
    fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    Ref<ImportScreen> s(b.screen);
    engine::Button* close =
        ActionButton("Close", card, "Import.Close", ThemeRole::Choice, ThemeRole::OnChoice);
    At(close->gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 100}, {400, 120});
    OnClick(close, s, [](ImportScreen& x) { x.CloseBrowser(); });
    b.screen->browserPanel = panel;
    b.screen->browserTitle = title;
    b.screen->browserList = RectTransform::Of(content);
}

void BuildHeader(Built& b, shell::SceneLoader* loader) {
    GameObject* header = Node("Header", b.root);
    Span(header, {0, 1}, {1, 1}, {kMargin, -kHeaderH}, {-kMargin, 0});
    engine::Button* back =
        ActionButton("Back", header, "Back", ThemeRole::Choice, ThemeRole::OnChoice);
    // ActionButton has already set the bare word from the language key; it is replaced to add the
    // arrow.
    if (auto* t = back->gameObject()->GetComponentInChildren<engine::Text>())
        t->text = "‹  " + shell::Say("Back");
    At(back->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {260, 96});
    back->gameObject()->GetComponent<RectTransform>()->setPivot({0, 0.5f});
    Ref<shell::SceneLoader> ref(loader);
    back->onClick.AddPersistentListener([ref] {
        if (shell::SceneLoader* l = ref.get()) l->LoadLastScene();
    });
    engine::Text* title = Label(header, shell::Say("Import.Title"), {.size = 56, .style = kBold},
                                Anchors{{0, 0}, {1, 1}, {290, 0}, {-290, 0}}, "Title");
    ThemedRole(title->gameObject(), ThemeRole::Accent, "Text");
}

}  // namespace

void BuildImportScene() {
    const shell::ThemeColors ground = shell::PaletteColors(ThemeRole::Ground);
    MakeThemedScreenCamera();
    GameObject* logic = GameObject::Create("ImportLogic");
    auto* loader = logic->AddComponent<shell::SceneLoader>();

    engine::Canvas* canvas = MakeCanvas("Import", {1080, 1080});
    // Screen and picker are still null here and must be filled in before the first builder runs,
    // as the builders use them unchecked.
    Built b{canvas->gameObject(), nullptr, nullptr};
    ThemedRole(Backdrop("Ground", b.root, ground.dark)->gameObject(), ThemeRole::Ground);
    b.screen = b.root->AddComponent<ImportScreen>();
    b.screen->loader = loader;
    b.picker = logic->AddComponent<content::PickerController>();
    b.picker->pickerTitle = shell::Say("Import.PickerTitle");
    b.screen->picker = b.picker;
    auto* taker = logic->AddComponent<content::PhotoTaker>();
    taker->controller = b.picker;

    BuildHeader(b, loader);
    BuildFrame(b);
    BuildTools(b, logic);
    BuildFilters(b);
    BuildActions(b, taker);
    BuildCameraPanel(b, taker);
    BuildBrowserPanel(b);

    Ref<ImportScreen> s(b.screen);
    // The folder passed on the first call becomes the browser's top, so the player moves within
    // the Pictures folder and what lies below it.
    b.picker->onNoChooser = [s] {
        if (ImportScreen* x = s.get()) x->ShowBrowser(services::PicturesFolder());
    };
    // The chosen look outlives a change of photo: choosing it again sets the marks and draws it on
    // the new picture.
    b.picker->onPhotoChosen = [s] {
        if (ImportScreen* x = s.get()) {
            x->CancelCrop();  // the frame was placed on the photo before
            x->ChooseLook(x->chosenLook());
        }
    };
    // The reason passed in is dropped, and the player gets the same general words for every
    // failure.
    b.picker->onFailed = [](const std::string&) {
        shell::DialogDef d;
        d.title = shell::DialogText::Key("Import.FailedTitle");
        d.message = shell::DialogText::Key("Import.Failed");
        shell::ShowDialog(std::move(d));
    };
    Ref<content::PickerController> picker(b.picker);
    // A drop on this screen goes straight to the picker; the pending file is needed only when
    // coming from another scene.
    logic->AddComponent<PhotoDrop>()->onDrop = [picker](const std::string& file) {
        if (content::PickerController* p = picker.get()) p->Choose(file);
    };
    // A photo chosen earlier (back from the game, say) is shown again.
    if (engine::Prefs::GetString("Path").rfind("file://" + services::PhotosFolder(), 0) == 0) {
        // Reached only when "Path" begins with the game's own photos folder, which rfind at
        // position 0 tests; a path elsewhere is not reloaded. The photo is loaded before the
        // previews are asked for, since they are made from it.
        b.picker->Loader();
        b.picker->SetFilterImages();
    }
}

void RegisterImportScene() {
    // Repeated calls keep the first registration. AddPhotoDropToImport looks for this same name.
    if (!engine::SceneManager::Exists(kImportSceneName))
        engine::SceneManager::Register(kImportSceneName, &BuildImportScene);
}

}  // namespace scenes
