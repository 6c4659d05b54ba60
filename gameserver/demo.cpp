// The demo catalogue: pictures and music made here, so a fresh server has something to play
// without any outside files.
#include <chrono>
#include <cmath>
#include <numbers>

#include "admin.h"
#include "media_writer.h"

namespace gs {
namespace {

constexpr int kSize = 512;

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

std::string render(int style, int variant) {
    const double pi = std::numbers::pi;
    static const Rgb palettes[6][2] = {
        {{0.98, 0.55, 0.20}, {0.20, 0.10, 0.45}}, {{0.10, 0.70, 0.65}, {0.95, 0.95, 0.75}},
        {{0.85, 0.15, 0.35}, {0.10, 0.20, 0.30}}, {{0.35, 0.75, 0.25}, {0.05, 0.25, 0.45}},
        {{0.95, 0.85, 0.20}, {0.55, 0.10, 0.55}}, {{0.40, 0.60, 0.95}, {0.95, 0.40, 0.30}},
    };
    const Rgb a = palettes[variant % 6][0];
    const Rgb b = palettes[variant % 6][1];
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double u = x / double(kSize), v = y / double(kSize);
            double t = 0;
            switch (style) {
                case 0:  // concentric rings around a moving centre
                {
                    double cx = 0.3 + 0.08 * variant, cy = 0.6 - 0.05 * variant;
                    double d = std::hypot(u - cx, v - cy);
                    t = 0.5 + 0.5 * std::sin(d * (30 + 4 * variant) * pi / 3);
                    break;
                }
                case 1:  // interfering waves
                    t = 0.5 + 0.25 * std::sin((u * (6 + variant) + v * 3) * pi) +
                        0.25 * std::sin((v * (5 + variant) - u * 2) * pi);
                    break;
                case 2:  // tiles with a diagonal split and a gradient per tile
                {
                    int n = 4 + variant;
                    int tx = int(u * n), ty = int(v * n);
                    double fx = u * n - tx, fy = v * n - ty;
                    bool upper = ((tx + ty + variant) % 2 == 0) ? fx > fy : fx + fy > 1;
                    t = upper ? 0.15 + 0.7 * ((tx * 7 + ty * 3) % 5) / 4.0 : 0.9 - 0.6 * fy;
                    break;
                }
                default:  // soft clouds from a few summed sines
                    t = 0;
                    for (int k = 1; k <= 4; ++k)
                        t += std::sin(u * k * 5.1 + variant * 1.7 + std::sin(v * k * 3.3)) / k;
                    t = 0.5 + 0.3 * t;
                    break;
            }
            t = std::clamp(t, 0.0, 1.0);
            Rgb c = mix(a, b, t);
            // A light vignette gives every picture a recognisable middle for the puzzle.
            double vig = 1.0 - 0.35 * std::pow(std::hypot(u - 0.5, v - 0.5) * 1.4, 2);
            std::size_t i = (static_cast<std::size_t>(y) * kSize + x) * 3;
            px[i] = static_cast<std::uint8_t>(std::clamp(c.r * vig, 0.0, 1.0) * 255);
            px[i + 1] = static_cast<std::uint8_t>(std::clamp(c.g * vig, 0.0, 1.0) * 255);
            px[i + 2] = static_cast<std::uint8_t>(std::clamp(c.b * vig, 0.0, 1.0) * 255);
        }
    }
    return encodePng(kSize, kSize, px);
}

std::string melody(int seed) {
    const int rate = 22050;
    const double notes[8] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25, 587.33, 659.25};
    const int beats = 24;
    const double beat = 0.4;
    std::vector<std::int16_t> s(static_cast<std::size_t>(rate * beat * beats));
    for (int k = 0; k < beats; ++k) {
        double f = notes[(k * (seed + 3) + seed * 5 + (k / 4)) % 8] * (seed == 2 ? 0.5 : 1.0);
        std::size_t start = static_cast<std::size_t>(k * beat * rate);
        std::size_t len = static_cast<std::size_t>(beat * rate);
        for (std::size_t i = 0; i < len && start + i < s.size(); ++i) {
            double t = double(i) / rate;
            double env = std::exp(-3.0 * t) * std::min(1.0, t * 200);
            double v = std::sin(2 * std::numbers::pi * f * t) +
                       0.3 * std::sin(4 * std::numbers::pi * f * t);
            s[start + i] = static_cast<std::int16_t>(v * env * 9000);
        }
    }
    return encodeWav(rate, s);
}

}  // namespace

bool Admin::installDemo(std::ostream& log, const std::function<bool()>& stopRequested) {
    auto stopped = [&] { return stopRequested && stopRequested(); };
    struct Cat {
        const char* en;
        const char* ru;
        const char* ko;
        const char* ja;
        std::int64_t price;
    };
    const Cat cats[] = {
        {"Rings", "Кольца", "고리", "リング", 0},
        {"Waves", "Волны", "물결", "波", 0},
        {"Mosaic", "Мозаика", "모자이크", "モザイク", 30},
        {"Clouds", "Облака", "구름", "雲", 50},
    };
    const char* pictureNames[] = {"Dawn", "Lagoon", "Ember", "Meadow", "Amber", "Dusk"};
    bool installed = false;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        installed = tx.one(
                          "SELECT 1 FROM categories c JOIN pictures p ON p.category_id = c.id "
                          "WHERE c.name = ?",
                          {std::string(cats[0].en)})
                        .has_value();
    });
    if (installed) {
        log << "the demo catalogue is installed already\n";
        return true;
    }
    std::vector<std::int64_t> ids;
    for (int c = 0; c < 4; ++c) {
        std::int64_t id = ensureCategory(cats[c].en, cats[c].price);
        ids.push_back(id);
        setCategoryName(id, "ru", cats[c].ru);
        setCategoryName(id, "ko", cats[c].ko);
        setCategoryName(id, "ja", cats[c].ja);
        for (int p = 0; p < 5; ++p) {
            if (stopped()) return false;
            addPicture(id, std::string(cats[c].en) + " " + pictureNames[p], render(c, p + c),
                       "png");
        }
        log << "demo category " << id << " " << cats[c].en << " (price " << cats[c].price << ")\n";
    }
    // The two priced categories as the offer of the day, ending at the next midnight UTC and
    // rolling on daily.
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    setOffer({ids[2], ids[3]}, 60, now - now % 86400 + 86400, 86400);
    log << "demo offer: categories " << ids[2] << ", " << ids[3] << " for 60 coins\n";
    const char* tracks[] = {"morning.wav", "river.wav", "evening.wav"};
    for (int t = 0; t < 3; ++t) {
        if (stopped()) return false;
        addTrack(tracks[t], melody(t));
    }
    log << "demo music: 3 tracks\n";
    return true;
}

}  // namespace gs
