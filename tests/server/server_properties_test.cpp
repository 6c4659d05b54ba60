/*
 * Checks which server addresses are accepted, which source the current address comes from, how the
 * auth token falls back to a guest one, and that the two price tables fit together. An address
 * comes from SetAddress, from TESSELLAR_SERVER or from the build default, and ResetAddress is the
 * step that reads the variable again. Address, variable and preference outlive a single call, so
 * the order of the steps inside a test matters.
 */
#include "server/server_properties.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "tests/server/test_support.h"

namespace {

using Server::ServerProperties;

class ServerPropertiesTest : public testing_support::DataDirTest {
  protected:
    // The environment belongs to the whole process, so a variable left set would change the
    // address in later tests. GoogleTest also runs this after a failed ASSERT.
    void TearDown() override {
        unsetenv("TESSELLAR_SERVER");
        DataDirTest::TearDown();
    }
};

TEST_F(ServerPropertiesTest, OnlyHttpsOrLoopbackHttpAddressesAreAccepted) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://puzzles.example.com/api/Api.php", true},
        {"HTTPS://puzzles.example.com/api/Api.php", true},
        {"http://127.0.0.1:8080/api/Api.php", true},
        {"http://127.8.9.10/api/Api.php", true},
        {"http://localhost:9000/api/Api.php", true},
        {"http://LocalHost/api/Api.php", true},
        {"http://[::1]:8080/api/Api.php", true},
        {"HTTP://127.0.0.1/api/Api.php", true},
        {"http://puzzles.example.com/api/Api.php", false},
        {"http://10.0.0.5/api/Api.php", false},
        {"http://128.0.0.1/api/Api.php", false},
        {"http://127.0.0.1.example.com/api/Api.php", false},
        {"http://127.0.0.1@example.com/api/Api.php", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.256/", false},
        {"ftp://127.0.0.1/api/Api.php", false},
        {"file:///etc/passwd", false},
        {"127.0.0.1/api/Api.php", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerProperties::IsAcceptableAddress(c.url), c.accepted) << c.url;
}

TEST_F(ServerPropertiesTest, RefusedAddressIsLoggedAndTheOldOneKept) {
    ASSERT_TRUE(ServerProperties::SetAddress("http://127.0.0.1:1234/api/Api.php"));
    EXPECT_TRUE(ServerProperties::addressOverridden());
    // Starts after the accepted call, so the single error counted below belongs to the refusal.
    engine::LogCapture log;
    EXPECT_FALSE(ServerProperties::SetAddress("http://example.com/api/Api.php"));
    EXPECT_EQ(ServerProperties::Address(), "http://127.0.0.1:1234/api/Api.php");
    EXPECT_TRUE(log.Contains("Server address refused"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
}

TEST_F(ServerPropertiesTest, EnvironmentOverridesTheBuildDefault) {
    ServerProperties::ResetAddress();
    EXPECT_FALSE(ServerProperties::addressOverridden());
    EXPECT_TRUE(ServerProperties::Address().ends_with("/api/Api.php"));

    setenv("TESSELLAR_SERVER", "http://127.0.0.1:4321/api/Api.php", 1);
    ServerProperties::ResetAddress();
    EXPECT_EQ(ServerProperties::Address(), "http://127.0.0.1:4321/api/Api.php");
    EXPECT_TRUE(ServerProperties::addressOverridden());

    // Takes the default with the variable removed, so that the refused value below is compared
    // with it and not with the port 4321 address set before.
    const std::string builtIn = [] {
        unsetenv("TESSELLAR_SERVER");
        ServerProperties::ResetAddress();
        return ServerProperties::Address();
    }();
    setenv("TESSELLAR_SERVER", "http://example.com/api/Api.php", 1);
    engine::LogCapture log;
    ServerProperties::ResetAddress();
    EXPECT_EQ(ServerProperties::Address(), builtIn);
    EXPECT_FALSE(ServerProperties::addressOverridden());
    EXPECT_TRUE(log.Contains("TESSELLAR_SERVER"));
}

TEST_F(ServerPropertiesTest, AuthTokenReadsThePreferenceOrTheGuestToken) {
    EXPECT_EQ(ServerProperties::authToken(), "token");
    EXPECT_TRUE(ServerProperties::isGuest());
    ServerProperties::setAuthToken("abc");
    EXPECT_EQ(engine::Prefs::GetString("authToken"), "abc");
    EXPECT_EQ(ServerProperties::authToken(), "abc");
    EXPECT_FALSE(ServerProperties::isGuest());
    // Deletes the key behind the back of ServerProperties: isGuest has to follow the stored
    // preference, not a remembered copy.
    engine::Prefs::DeleteKey("authToken");
    EXPECT_TRUE(ServerProperties::isGuest());
}

TEST_F(ServerPropertiesTest, PriceTables) {
    EXPECT_EQ(ServerProperties::CountPieces.at(1), 24);
    EXPECT_EQ(ServerProperties::WinPrice.at(24), 6);
    EXPECT_EQ(ServerProperties::WinPrice.at(294), 50);
    EXPECT_EQ(ServerProperties::CountPieces.size(), 8u);
    // The piece count found under an index is the key into WinPrice, as in 1 -> 24 pieces -> price
    // 6, so a count added to one table needs a price in the other.
    for (const auto& [index, pieces] : ServerProperties::CountPieces)
        EXPECT_TRUE(ServerProperties::WinPrice.contains(pieces)) << index;
}

}  // namespace
