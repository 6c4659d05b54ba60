#pragma once
// Settings and constants of the game server traffic. The endpoint and the app token are build
// settings (CMake cache variables); the endpoint can be overridden at run time by the
// environment variable TESSELLAR_SERVER or by the app's --server option through SetAddress.
#include <map>
#include <string>
#include <string_view>

namespace Server {

class ServerProperties {
  public:
    // The API endpoint the requests go to. Empty when the configured address was refused, in
    // which case every request fails (and falls back to the response cache) instead of sending
    // the player's data over plain HTTP to another machine.
    static const std::string& Address();
    // Replaces the endpoint. Refused (false, logged, the old address kept) unless the URL is
    // https://, or http:// to a loopback host (127.0.0.0/8, localhost, [::1]).
    static bool SetAddress(const std::string& url);
    // True when the address came from TESSELLAR_SERVER or SetAddress rather than the build
    // default; the app starts its embedded server only when nothing was configured.
    static bool addressOverridden();
    // The rule SetAddress applies, exposed for the app's option parser and tests.
    static bool IsAcceptableAddress(std::string_view url);
    // Back to the build default and TESSELLAR_SERVER, as at start-up (tests).
    static void ResetAddress();

    // The app token of the query string (build setting).
    static const std::string& token();

    // The signed-in player's auth token: the preference "authToken", or "token" for a guest.
    static std::string authToken();
    static void setAuthToken(const std::string& value);
    static bool isGuest() { return authToken() == kGuestToken; }
    static constexpr const char* kGuestToken = "token";

    static const std::string& googleClientID();  // build setting
    static const std::string& rewardedId();      // build setting
    static inline const std::string PushSubscribeId = "pushEnabled";

    // API actions.
    static inline const std::string GetCategoriesAction = "getListCatalog";
    static inline const std::string GetImagesFromCatalogAction = "getImagesOneCatalog";
    static inline const std::string BuyCatalogAction = "buyCatalog";
    static inline const std::string UnlockPictureAction = "unlockPicture";
    static inline const std::string GetTokenInfoAction = "getInfoTokenGlobal";
    static inline const std::string AddMoneyAction = "addMoney";
    static inline const std::string GetOfferAction = "getOfferDay";
    static inline const std::string checkSaleAction = "getSaleAvailability";
    static inline const std::string GetMusicListAction = "getMusic";
    static inline const std::string GetMusicLinkAction = "getOneMusic";
    static inline const std::string SetTokenAction = "setTokenGlobal";
    static inline const std::string authLoginAction = "login";
    static inline const std::string authRegAction = "reg";
    static inline const std::string authForgotEmailAction = "recovery";
    static inline const std::string authChangePassAction = "changepassword";
    static inline const std::string authGoogleAction = "authorizationGoogle";
    static inline const std::string authAppleAction = "authorizationApple";
    static inline const std::string authFBAction = "authorizationFacebook";

    static constexpr int HintPrice = 90;
    static constexpr int HintBuyCount = 5;
    // Piece-count option index -> number of pieces.
    static inline const std::map<int, int> CountPieces = {{0, 6},  {1, 24},  {2, 35},  {3, 54},
                                                          {4, 96}, {5, 150}, {6, 216}, {7, 294}};
    // Number of pieces (not the option index) -> coins paid for finishing.
    static inline const std::map<int, int> WinPrice = {{6, 2},   {24, 6},   {35, 8},   {54, 12},
                                                       {96, 20}, {150, 36}, {216, 42}, {294, 50}};

    // Replaces the auth token and the app token in text meant for the log.
    static std::string Redact(std::string text);
};

}  // namespace Server
