#pragma once
#include <string>

namespace gs {

enum class Msg {
    BadCredentials,
    TooManyAttempts,
    MailTaken,
    MailInvalid,
    PasswordInvalid,
    NoSuchMail,
    CodeSent,
    MailNotSent,
    TooManyCodes,
    CodeIncorrect,
    PasswordChanged,
    SignInFailed,
    ProviderUnavailable,
    ServerError,
    MailUnavailable,
    MailInOutbox,
    SignedOut,
    AccountDeleted,
    SessionEnded,
    TooManyRequests,
    DeviceUnknown,
    TopicInvalid,
};

// The text shown to the player, in the request's language ("en", "ru", "ko", "ja"; English
// for anything else).
std::string message(Msg m, const std::string& language);

}  // namespace gs
