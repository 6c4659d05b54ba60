// Localization fills its text in the interface language and picks the language's flag.
#include "shell/localization.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/io/prefs.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/shell/language_fixture.h"

namespace shell::testing {
namespace {

// Each call makes a new sprite, and shared pointers compare by identity, so flags with the same
// size and content still count as different.
std::shared_ptr<engine::Sprite> Flag() {
    auto tex = std::make_shared<engine::Texture2D>(2, 2);
    return engine::Sprite::Create(tex, engine::Rect(0, 0, 2, 2), {0.5f, 0.5f});
}

// The key is set after the component is added but before a frame runs; the text is expected to
// change only once that frame has run.
TEST_F(LanguageTest, LocalizationFillsItsTextWhenItStarts) {
    engine::Prefs::SetString("Language", "ja");
    engine::GameObject* go = engine::GameObject::Create("Title");
    auto* text = go->AddComponent<engine::Text>();
    text->text = "before";
    auto* loc = go->AddComponent<Localization>();
    loc->name = "Paused";
    engine::World::RunFrame(1.0 / 60);
    EXPECT_EQ(text->text, "一時停止");

    // An empty key leaves the text alone.
    engine::GameObject* other = engine::GameObject::Create("Other");
    auto* kept = other->AddComponent<engine::Text>();
    kept->text = "kept";
    // The name is left unset here, which is the empty key.
    other->AddComponent<Localization>();
    engine::World::RunFrame(1.0 / 60);
    EXPECT_EQ(kept->text, "kept");
}

TEST_F(LanguageTest, LocalizationShowsTheFlagOfTheLanguage) {
    const auto eng = Flag(), rus = Flag(), kor = Flag(), jap = Flag(), before = Flag();
    const struct {
        const char* stored;  // nullptr: no "Language" yet
        bool withRussian;
        std::shared_ptr<engine::Sprite> expected;
    } cases[] = {
        {"ru", true, rus}, {"ko", true, kor},    {"ja", true, jap},     {"en", true, eng},
        {"xx", true, eng}, {nullptr, true, eng}, {"ru", false, before},
    };
    // "xx" and an absent preference both fall back to the English flag. The last row stores "ru"
    // but sets no Russian sprite, and the picture the image already had must remain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        engine::Prefs::DeleteAll();
        if (c.stored) engine::Prefs::SetString("Language", c.stored);
        engine::GameObject* go = engine::GameObject::Create("Flag");
        auto* image = go->AddComponent<engine::Image>();
        // A sprite that belongs to no language makes an untouched image distinguishable from one
        // given the English flag.
        image->sprite = before;
        auto* loc = go->AddComponent<Localization>();
        loc->engSprite = eng;
        if (c.withRussian) loc->rusSprite = rus;
        loc->korSprite = kor;
        loc->japSprite = jap;
        engine::World::RunFrame(1.0 / 60);
        EXPECT_EQ(image->sprite, c.expected);
        // A text look-up would store a language on a first start, so in the row without a
        // preference the key must still be absent after the frame.
        EXPECT_EQ(engine::Prefs::HasKey("Language"), c.stored != nullptr)
            << "a flag alone needs no text look-up";
        // The object is destroyed and a further frame run before the next row creates its own
        // "Flag".
        engine::Destroy(go);
        engine::World::RunFrame(1.0 / 60);
    }
}

}  // namespace
}  // namespace shell::testing
