#include "content/puzzle_code.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "content/catalogue.h"
#include "engine/core/log.h"
#include "engine/core/md5.h"
#include "engine/io/prefs.h"
#include "engine/render/texture2d.h"
#include "server/image_downloader.h"
#include "server/json_values.h"
#include "server/local_server.h"
#include "server/server_properties.h"

namespace content {
namespace {

using engine::Json;
using Server::ServerProperties;

constexpr uint8_t kVersion = 1;
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr size_t kMaxAddress = 200;

void PutVarint(std::vector<uint8_t>& out, uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Seeds may be any int (a saved game keeps whatever seed it was cut with).
uint32_t ZigZag(int v) {
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
int UnZigZag(uint32_t v) {
    return static_cast<int>((v >> 1) ^ (~(v & 1) + 1));
}

struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;
    uint8_t byte() {
        if (at >= bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
    uint32_t varint() {
        uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = byte();
            if (!ok) return 0;
            if (shift == 28 && b > 0x0F) break;  // more than 32 bits
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
};

std::string Check(const std::vector<uint8_t>& payload) {
    const std::string hex = engine::Md5Hex(
        std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    return hex.substr(0, 4);  // two bytes
}

uint8_t HexByte(const std::string& hex, size_t i) {
    auto nibble = [](char c) {
        return static_cast<uint8_t>(std::isdigit(static_cast<unsigned char>(c))
                                        ? c - '0'
                                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    };
    return static_cast<uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
}

int SymbolValue(char c) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c == 'O') c = '0';
    if (c == 'I' || c == 'L') c = '1';
    for (int i = 0; i < 32; ++i)
        if (kAlphabet[i] == c) return i;
    return -1;
}

std::string HostOf(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[')
        return std::string(rest.substr(0, rest.find(']') + 1));
    return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace

std::string EncodePuzzleCode(const PuzzleCode& c) {
    if (c.cols < 2 || c.cols > 35 || c.rows < 2 || c.rows > 35 || c.pieceType < 0 ||
        c.pieceType > 2 || c.pictureId < 0 ||
        (!c.ownMachine && (c.server.empty() || c.server.size() > kMaxAddress)))
        return {};
    std::vector<uint8_t> b;
    b.push_back(kVersion);
    b.push_back(static_cast<uint8_t>(c.pieceType | (c.rotation ? 4 : 0) | (c.ownMachine ? 0 : 8)));
    PutVarint(b, static_cast<uint32_t>(c.pictureId));
    b.push_back(static_cast<uint8_t>(c.cols - 2));
    b.push_back(static_cast<uint8_t>(c.rows - 2));
    PutVarint(b, ZigZag(c.cutSeed));
    PutVarint(b, ZigZag(c.scatterSeed));
    if (!c.ownMachine) {
        PutVarint(b, static_cast<uint32_t>(c.server.size()));
        b.insert(b.end(), c.server.begin(), c.server.end());
    }
    const std::string check = Check(b);
    b.push_back(HexByte(check, 0));
    b.push_back(HexByte(check, 1));

    std::string symbols;
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t byte : b) {
        acc = (acc << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            symbols += kAlphabet[(acc >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    if (bits > 0) symbols += kAlphabet[(acc << (5 - bits)) & 31];
    std::string out;
    for (size_t i = 0; i < symbols.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += '-';
        out += symbols[i];
    }
    return out;
}

std::optional<PuzzleCode> DecodePuzzleCode(std::string_view text) {
    if (text.size() > 1024) return std::nullopt;
    std::vector<uint8_t> b;
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : text) {
        if (ch == '-' || ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') continue;
        const int v = SymbolValue(ch);
        if (v < 0) return std::nullopt;
        acc = (acc << 5) | static_cast<uint32_t>(v);
        bits += 5;
        if (bits >= 8) {
            b.push_back(static_cast<uint8_t>(acc >> (bits - 8)));
            bits -= 8;
        }
        acc &= (1u << bits) - 1;
    }
    // Padding bits are zero in a code this game wrote.
    if (bits >= 5 || acc != 0 || b.size() < 3) return std::nullopt;
    const std::vector<uint8_t> payload(b.begin(), b.end() - 2);
    const std::string check = Check(payload);
    if (b[b.size() - 2] != HexByte(check, 0) || b.back() != HexByte(check, 1)) return std::nullopt;

    Reader r{payload};
    if (r.byte() != kVersion) return std::nullopt;
    const uint8_t flags = r.byte();
    PuzzleCode c;
    c.pieceType = flags & 3;
    c.rotation = (flags & 4) != 0;
    c.ownMachine = (flags & 8) == 0;
    const uint32_t id = r.varint();
    c.cols = r.byte() + 2;
    c.rows = r.byte() + 2;
    c.cutSeed = UnZigZag(r.varint());
    c.scatterSeed = UnZigZag(r.varint());
    if (!c.ownMachine) {
        const uint32_t n = r.varint();
        if (!r.ok || n == 0 || n > kMaxAddress || r.at + n > payload.size()) return std::nullopt;
        c.server.assign(payload.begin() + static_cast<long>(r.at),
                        payload.begin() + static_cast<long>(r.at + n));
        r.at += n;
    }
    if (!r.ok || r.at != payload.size() || (flags & ~15) != 0 || c.pieceType > 2 ||
        id > 0x7FFFFFFF || c.cols > 35 || c.rows > 35)
        return std::nullopt;
    c.pictureId = static_cast<int>(id);
    if (!c.ownMachine && !ServerProperties::IsAcceptableAddress(c.server)) return std::nullopt;
    return c;
}

bool IsLoopbackAddress(std::string_view url) {
    const std::string host = HostOf(url);
    if (host == "localhost" || host == "[::1]") return true;
    // 127/8 written as an address, not a name that merely starts so ("127.0.0.1.example.org").
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3;
}

void SetCodeServer(PuzzleCode& code, const std::string& address) {
    code.ownMachine = IsLoopbackAddress(address);
    code.server = code.ownMachine ? std::string() : address;
}

bool NamesOwnServer(const PuzzleCode& code) {
    const std::string& own = ServerProperties::Address();
    return code.ownMachine ? IsLoopbackAddress(own) : code.server == own;
}

void PuzzleCodeController::MakeCode(std::string path, PuzzleCode fields) {
    if (busy_) return;
    busy_ = true;
    StartCoroutine(makeCode(std::move(path), std::move(fields)));
}

void PuzzleCodeController::PlayCode(std::string text) {
    if (busy_) return;
    busy_ = true;
    StartCoroutine(playCode(std::move(text)));
}

engine::Routine PuzzleCodeController::find(
    std::function<bool(int id, const std::string& image)> match, Found* out) {
    const Json language{{"language", engine::Prefs::GetString("Language", "en")},
                        {"token", ServerProperties::authToken()}};
    while (talker_.isBusy) co_await engine::NextFrame{};
    talker_.isBusy = true;
    StartCoroutine(
        talker_.PostJson(ServerProperties::GetCategoriesAction, language, 5, true, true));
    while (talker_.isBusy) co_await engine::NextFrame{};
    const Json categories = talker_.resp;
    if (!categories.is_object() || !categories.contains("result") ||
        !categories["result"].is_array())
        co_return;
    out->answered = true;
    const bool guest = ServerProperties::isGuest();
    for (const Json& category : categories["result"]) {
        if (!category.is_object()) continue;
        const std::optional<std::string> cid = Server::ReadString(category.value("id", Json()));
        if (!cid) continue;
        talker_.isBusy = true;
        StartCoroutine(talker_.PostJson(
            ServerProperties::GetImagesFromCatalogAction,
            Json{{"catalogs_id", *cid}, {"token", ServerProperties::authToken()}}, 5, true, true));
        while (talker_.isBusy) co_await engine::NextFrame{};
        const Json pictures = talker_.resp;
        if (!pictures.is_object() || !pictures.contains("result") || !pictures["result"].is_array())
            continue;
        for (const Json& p : pictures["result"]) {
            if (!p.is_object()) continue;
            const std::optional<int> id = Server::ReadInt(p.value("id", Json()));
            const std::string image = Server::ReadString(p.value("image", Json())).value_or("");
            if (!id || image.empty() || !match(*id, image)) continue;
            out->found = true;
            out->id = *id;
            out->image = image;
            // Open as the catalogue itself counts it: the server's "unlocked", or for a guest a
            // category or picture bought on this device.
            const bool unlocked =
                p.value("unlocked", Json()).is_boolean() && p.value("unlocked", Json()).get<bool>();
            Server::LocalServer& local = PuzzlePanel::SharedLocalServer();
            out->open =
                unlocked || (guest && (local.IsBoughtPicture(*id) || local.IsBoughtCategory(*cid)));
            co_return;
        }
    }
}

engine::Routine PuzzleCodeController::makeCode(std::string path, PuzzleCode fields) {
    // Named, not temporaries of the co_await expression: g++ 12 frees those while the awaited
    // routine still runs (see DESIGN.md's pitfalls).
    Found found;
    std::function<bool(int, const std::string&)> match = [&path](int, const std::string& image) {
        return Server::ImageDownloader::LocalPictureUrl(image) == path;
    };
    engine::Routine search = find(std::move(match), &found);
    co_await std::move(search);
    busy_ = false;
    if (!found.found) {
        // A photo of the player's own (or a built-in picture) is on no server a friend reaches.
        message.Invoke(found.answered ? "Code.LocalPhoto" : "Code.Offline");
        co_return;
    }
    fields.pictureId = found.id;
    SetCodeServer(fields, ServerProperties::Address());
    const std::string code = EncodePuzzleCode(fields);
    if (code.empty()) {
        message.Invoke("Code.LocalPhoto");
        co_return;
    }
    codeMade.Invoke(code);
}

engine::Routine PuzzleCodeController::playCode(std::string text) {
    const std::optional<PuzzleCode> code = DecodePuzzleCode(text);
    if (!code) {
        busy_ = false;
        message.Invoke("Code.Malformed");
        co_return;
    }
    if (!NamesOwnServer(*code)) {
        busy_ = false;
        message.Invoke("Code.OtherServer");
        co_return;
    }
    Found found;
    const int wanted = code->pictureId;
    std::function<bool(int, const std::string&)> match = [wanted](int id, const std::string&) {
        return id == wanted;
    };
    engine::Routine search = find(std::move(match), &found);
    co_await std::move(search);
    if (!found.found) {
        busy_ = false;
        message.Invoke(found.answered ? "Code.Unknown" : "Code.Offline");
        co_return;
    }
    if (!found.open) {
        busy_ = false;
        message.Invoke("Code.Locked");
        co_return;
    }
    auto got = std::make_shared<bool>(false);
    Server::ImageDownloader::Show show = [got](std::shared_ptr<engine::Texture2D> t) {
        *got = t != nullptr;
    };
    engine::Routine download = Server::ImageDownloader::ImageDownload(found.image, std::move(show));
    co_await std::move(download);
    busy_ = false;
    if (!*got) {
        message.Invoke("Code.Offline");
        co_return;
    }
    engine::Prefs::SetString("Path", Server::ImageDownloader::LocalPictureUrl(found.image));
    engine::Prefs::SetString(kPuzzleCodeKey, EncodePuzzleCode(*code));
    // A resume left over from earlier would open that game instead of this one.
    engine::Prefs::DeleteKey("StartGame");
    ready.Invoke();
}

}  // namespace content
