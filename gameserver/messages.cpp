/*
 * Turns a message code into the sentence a player reads, in one of four languages. message asks
 * texts for the row of the code, then picks a column by comparing the language string. The rows do
 * not name the code they belong to: position alone ties them to Msg, so the enum in the header and
 * the table here have to change together. Nothing is built per request except the returned string,
 * as the texts are literals that live as long as the program.
 */
#include "messages.h"

#include <array>

namespace gs {
namespace {

// One message in its four languages. The fields are filled by position, so each row must list
// English, Russian, Korean and Japanese in this order; a swapped pair would still compile and show
// the wrong language.
struct Texts {
    const char* en;
    const char* ru;
    const char* ko;
    const char* ja;
};

// The reference points into a static table and stays valid for the life of the program, so callers
// may hold it without copying.
const Texts& texts(Msg m) {
    // Row n belongs to the enumerator with value n: BadCredentials is 0 and takes the first row,
    // TopicInvalid is 21 and takes the last of the 22. A new code put in the middle of Msg needs
    // its row at the same place, or the codes after it show their neighbour's text. Raise the
    // array size together with the rows: too many rows fail to compile, but a size without its row
    // leaves null pointers, from which message cannot build a string.
    static const std::array<Texts, 22> table{{
        {"Wrong e-mail or password.", "Неверный e-mail или пароль.",
         "이메일 또는 비밀번호가 올바르지 않습니다.", "メールアドレスまたはパスワードが違います。"},
        {"Too many attempts. Please try again later.", "Слишком много попыток. Попробуйте позже.",
         "시도 횟수가 너무 많습니다. 나중에 다시 시도하세요.",
         "試行回数が多すぎます。しばらくしてからもう一度お試しください。"},
        {"This e-mail is already registered.", "Этот e-mail уже зарегистрирован.",
         "이미 등록된 이메일입니다.", "このメールアドレスは既に登録されています。"},
        {"Please enter a valid e-mail.", "Введите правильный e-mail.",
         "올바른 이메일을 입력하세요.", "有効なメールアドレスを入力してください。"},
        {"Please enter a password of at most 256 characters.",
         "Введите пароль длиной не более 256 символов.", "256자 이하의 비밀번호를 입력하세요.",
         "256文字以内のパスワードを入力してください。"},
        {"There is no account with this e-mail.", "Аккаунта с таким e-mail нет.",
         "이 이메일로 된 계정이 없습니다.", "このメールアドレスのアカウントはありません。"},
        {"We have sent a code to your e-mail.", "Мы отправили код на ваш e-mail.",
         "이메일로 코드를 보냈습니다.", "メールにコードを送信しました。"},
        {"The e-mail could not be sent. Please try again later.",
         "Не удалось отправить письмо. Попробуйте позже.",
         "이메일을 보낼 수 없습니다. 나중에 다시 시도하세요.",
         "メールを送信できませんでした。しばらくしてからもう一度お試しください。"},
        {"Too many codes requested. Please try again in an hour.",
         "Слишком много запросов кода. Попробуйте через час.",
         "코드 요청이 너무 많습니다. 한 시간 후에 다시 시도하세요.",
         "コードのリクエストが多すぎます。1時間後にもう一度お試しください。"},
        {"The code is wrong or has expired. Please request a new one.",
         "Код неверен или устарел. Запросите новый.",
         "코드가 틀렸거나 만료되었습니다. 새 코드를 요청하세요.",
         "コードが間違っているか期限切れです。新しいコードをリクエストしてください。"},
        {"Your password has been changed.", "Пароль изменён.", "비밀번호가 변경되었습니다.",
         "パスワードを変更しました。"},
        {"Sign-in could not be verified.", "Не удалось подтвердить вход.",
         "로그인을 확인할 수 없습니다.", "サインインを確認できませんでした。"},
        {"This sign-in method is not available.", "Этот способ входа недоступен.",
         "이 로그인 방법은 사용할 수 없습니다.", "このサインイン方法は利用できません。"},
        {"Something went wrong on the server. Please try again later.",
         "Ошибка на сервере. Попробуйте позже.",
         "서버에 문제가 발생했습니다. 나중에 다시 시도하세요.",
         "サーバーでエラーが発生しました。しばらくしてからもう一度お試しください。"},
        {"This server cannot send e-mail, so a password cannot be reset here.",
         "Этот сервер не может отправлять письма, поэтому сбросить пароль здесь нельзя.",
         "이 서버는 이메일을 보낼 수 없어 여기서는 비밀번호를 재설정할 수 없습니다.",
         "このサーバーはメールを送信できないため、ここではパスワードを再設定できません。"},
        {"This server has no mail service, so no e-mail was sent. The code is kept in the "
         "server's outbox: its operator reads it with the command \"tessellar-server outbox\".",
         "У этого сервера нет почтовой службы, письмо не отправлено. Код хранится в исходящих "
         "сервера: его администратор читает их командой \"tessellar-server outbox\".",
         "이 서버에는 메일 서비스가 없어 이메일을 보내지 않았습니다. 코드는 서버의 보낼 편지함에 "
         "있으며, 운영자가 \"tessellar-server outbox\" 명령으로 확인할 수 있습니다.",
         "このサーバーにはメールサービスがないため、メールは送信されませんでした。コードはサーバー"
         "の"
         "送信トレイにあり、管理者が \"tessellar-server outbox\" コマンドで確認できます。"},
        {"You have signed out.", "Вы вышли из аккаунта.", "로그아웃했습니다.",
         "サインアウトしました。"},
        {"Your account and its data have been deleted.", "Аккаунт и его данные удалены.",
         "계정과 데이터가 삭제되었습니다.", "アカウントとそのデータを削除しました。"},
        {"Your session has ended. Please sign in again.", "Сеанс завершён. Войдите снова.",
         "세션이 종료되었습니다. 다시 로그인하세요.",
         "セッションが終了しました。もう一度サインインしてください。"},
        {"Too many requests. Please try again later.", "Слишком много запросов. Попробуйте позже.",
         "요청이 너무 많습니다. 나중에 다시 시도하세요.",
         "リクエストが多すぎます。しばらくしてからもう一度お試しください。"},
        {"This device is not registered for messages.",
         "Это устройство не зарегистрировано для сообщений.",
         "이 기기는 메시지 수신에 등록되어 있지 않습니다.",
         "このデバイスはメッセージの受信に登録されていません。"},
        {"This topic name is not accepted.", "Такое имя темы не принимается.",
         "이 주제 이름은 사용할 수 없습니다.", "このトピック名は使用できません。"},
    }};
    // at() checks the range, so a code with no place in the table throws std::out_of_range instead
    // of reading past the end.
    return table.at(static_cast<std::size_t>(m));
}

}  // namespace

std::string message(Msg m, const std::string& language) {
    const Texts& t = texts(m);
    // The comparison is exact and case-sensitive: "ru" finds Russian, while "RU" or "ru-RU" falls
    // through to English, so a longer language tag has to be cut down before the call.
    if (language == "ru") return t.ru;
    if (language == "ko") return t.ko;
    if (language == "ja") return t.ja;
    return t.en;
}

}  // namespace gs
