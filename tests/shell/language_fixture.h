#pragma once
// A fresh preferences store in a temporary data directory, the system language scripted, and
// optionally resources of the test's own (language files written by the test).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "services/system_language.h"
#include "shell/language_parser.h"

namespace shell::testing {

class LanguageTest : public ::testing::Test {
  protected:
    using Parser = LanguageJSONUltimateDigitalSuperEditionParser;

    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tessellar-lang-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        engine::Files::SetPersistentDataPath((dir_ / "data").string());
        engine::Prefs::Reload();
        engine::Prefs::DeleteAll();
        engine::World::Reset();
        System("en");
        Parser::Instance()->Reset();
    }
    void TearDown() override {
        Parser::Instance()->Reset();
        services::SystemLanguage::Set(nullptr);
        engine::Files::SetResourcePath("");
        engine::Text::defaultLanguage = "en";
        engine::World::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // What the system says its language is, from now on.
    void System(const std::string& code) {
        auto scripted = std::make_unique<services::ScriptedSystemLanguage>(code);
        system_ = scripted.get();
        services::SystemLanguage::Set(std::move(scripted));
    }
    // Resources of the test's own: nothing but what the test writes with Write.
    void OwnResources() {
        std::filesystem::create_directories(dir_ / "res" / "Languages");
        engine::Files::SetResourcePath((dir_ / "res").string());
    }
    void Write(const std::string& relative, const std::string& text) {
        const auto path = dir_ / "res" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path dir_;
    services::ScriptedSystemLanguage* system_ = nullptr;
};

}  // namespace shell::testing
