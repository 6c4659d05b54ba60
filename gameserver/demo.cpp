// The demo catalogue: the photographs of the wallpaper collection when the machine has it
// (scripts/setup installs it), else pictures made here, so a fresh server always has something
// to play; an offer of the day and our own music (demo_music.cpp).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>

#include "admin.h"
#include "demo_music.h"
#include "media_writer.h"
#include "wallpapers.h"

namespace gs {
namespace {

constexpr int kSize = 512;

struct Rgb {
    double r, g, b;
};

// Linear blend of each channel: t = 0 gives a, t = 1 gives b.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Computes for each pixel a blend factor t between the two colours of a palette, darkens the
// result towards the edges and encodes the image as PNG. style picks the pattern; variant picks
// the palette and changes the pattern's shape. variant must not be negative, as it indexes the
// palettes; 6 wraps round to the first one.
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
                    // For variant 0 the sine's argument is d * 10 * pi, so a new ring starts every
                    // 0.2 of the picture's width.
                    t = 0.5 + 0.5 * std::sin(d * (30 + 4 * variant) * pi / 3);
                    break;
                }
                case 1:  // interfering waves
                    // Two sines of amplitude 0.25 around 0.5 keep t within 0 to 1.
                    t = 0.5 + 0.25 * std::sin((u * (6 + variant) + v * 3) * pi) +
                        0.25 * std::sin((v * (5 + variant) - u * 2) * pi);
                    break;
                case 2:  // tiles with a diagonal split and a gradient per tile
                {
                    int n = 4 + variant;
                    // The whole part of the scaled position is the tile's number, and the rest,
                    // from 0 up to 1, is the place inside that tile.
                    int tx = int(u * n), ty = int(v * n);
                    double fx = u * n - tx, fy = v * n - ty;
                    // Neighbouring tiles differ in parity, so the direction of the diagonal
                    // alternates like a chessboard.
                    bool upper = ((tx + ty + variant) % 2 == 0) ? fx > fy : fx + fy > 1;
                    // The upper half has one of five flat shades: tile (1, 2) gives 13 % 5 = 3, so
                    // t = 0.15 + 0.7 * 3 / 4 = 0.675. The other half fades from 0.9 to 0.3 down
                    // the tile.
                    t = upper ? 0.15 + 0.7 * ((tx * 7 + ty * 3) % 5) / 4.0 : 0.9 - 0.6 * fy;
                    break;
                }
                default:  // soft clouds from a few summed sines
                    t = 0;
                    for (int k = 1; k <= 4; ++k)
                        t += std::sin(u * k * 5.1 + variant * 1.7 + std::sin(v * k * 3.3)) / k;
                    // The four sines can sum to about 2.08 either way, so t can pass 0 or 1 by
                    // roughly 0.125; the clamp after the switch cuts that off.
                    t = 0.5 + 0.3 * t;
                    break;
            }
            t = std::clamp(t, 0.0, 1.0);
            Rgb c = mix(a, b, t);
            // A light vignette gives every picture a recognisable middle for the puzzle.
            double vig = 1.0 - 0.35 * std::pow(std::hypot(u - 0.5, v - 0.5) * 1.4, 2);
            // Pixels lie row by row, three bytes each in the order red, green, blue.
            std::size_t i = (static_cast<std::size_t>(y) * kSize + x) * 3;
            px[i] = static_cast<std::uint8_t>(std::clamp(c.r * vig, 0.0, 1.0) * 255);
            px[i + 1] = static_cast<std::uint8_t>(std::clamp(c.g * vig, 0.0, 1.0) * 255);
            px[i + 2] = static_cast<std::uint8_t>(std::clamp(c.b * vig, 0.0, 1.0) * 255);
        }
    }
    return encodePng(kSize, kSize, px);
}

// One category to install. The English name is also the key by which a later run recognises the
// demo, and offered puts the category into the offer of the day.
struct DemoCategory {
    const char* en;
    const char* ru;
    const char* ko;
    const char* ja;
    std::int64_t price;
    bool offered;
    // The collection's folders that belong here, the cover first.
    std::vector<const char*> folders;
};

// Grouped by what each picture shows. A folder no group names (a newer collection) joins the
// last group.
const std::vector<DemoCategory>& photoCategories() {
    static const std::vector<DemoCategory> table = {
        {"Water and boats",
         "Вода и лодки",
         "물과 배",
         "水辺とボート",
         0,
         false,
         {"EveningGlow", "BytheWater", "ColdRipple", "DarkestHour"}},
        {"Leaves and forests",
         "Листья и леса",
         "나뭇잎과 숲",
         "木の葉と森",
         0,
         false,
         {"FallenLeaf", "Path", "OneStandsOut", "Autumn"}},
        {"Skies", "Небо", "하늘", "空", 30, true, {"Kite", "summer_1am", "MilkyWay", "Altai"}},
        {"Still life and drawings",
         "Натюрморты и рисунки",
         "정물과 그림",
         "静物とイラスト",
         40,
         false,
         {"ColorfulCups", "Grey", "FlyingKonqui", "SafeLanding"}},
        {"Shapes and colours",
         "Формы и цвета",
         "모양과 색",
         "形と色",
         50,
         true,
         {"Kokkini", "Opal", "Volna", "IceCold", "Canopee", "Cascade", "Cluster", "Elarun", "Flow",
          "Honeywave", "Kay", "PastelHills", "Patak", "Shell"}},
    };
    return table;
}

// The position in this table is the style passed to render, so reordering the rows would give the
// names the wrong patterns. The folders stay empty because these pictures are generated.
const std::vector<DemoCategory>& patternCategories() {
    static const std::vector<DemoCategory> table = {
        {"Rings", "Кольца", "고리", "リング", 0, false, {}},
        {"Waves", "Волны", "물결", "波", 0, false, {}},
        {"Mosaic", "Мозаика", "모자이크", "モザイク", 30, true, {}},
        {"Clouds", "Облака", "구름", "雲", 50, true, {}},
    };
    return table;
}

// Reading, checking and scaling photographs is most of the install's time: spread over the
// cores, while the rows still go in in catalogue order.
template <typename T, typename F>
std::vector<std::optional<T>> parallelMap(std::size_t count, F work,
                                          const std::function<bool()>& stopped) {
    // One slot per item, allocated before the threads start. Each worker writes only to the slots
    // whose index it drew, so the results need no lock and keep the input order.
    std::vector<std::optional<T>> out(count);
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        // The atomic increment hands each index to exactly one worker, and a slow item does not
        // hold up the others.
        for (std::size_t i = next++; i < count; i = next++) {
            // Items not yet started stay empty, just like failed ones, so the caller has to ask
            // stopped itself before it reads an empty slot as a failure. Several threads may call
            // stopped at once.
            if (stopped()) return;
            // An exception must not leave a worker thread: that would end the process.
            try {
                out[i] = work(i);
            } catch (const std::exception&) {
                out[i].reset();
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < n; ++t) threads.emplace_back(run);
    // The calling thread works too, which is why the loop above starts only n - 1 threads.
    run();
    // The workers use this function's locals by reference, so they must all end before it returns.
    for (auto& t : threads) t.join();
    return out;
}

constexpr int kCoverWidth = 1024;

// Each wallpaper's group, in the order the groups list them; unknown ones last, by name.
std::vector<std::vector<const Wallpaper*>> grouped(const std::vector<Wallpaper>& found) {
    const auto& groups = photoCategories();
    // members[g] belongs to groups[g], and a group without photographs keeps an empty list so that
    // the indexes still match. The pointers refer into found, which must outlive the result and
    // stay unchanged.
    std::vector<std::vector<const Wallpaper*>> members(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const char* folder : groups[g].folders)
            for (const auto& w : found)
                if (w.folder == folder) members[g].push_back(&w);
    for (const auto& w : found) {
        bool listed = false;
        for (const auto& g : groups)
            for (const char* folder : g.folders) listed = listed || w.folder == folder;
        if (!listed) members.back().push_back(&w);
    }
    return members;
}

// Must not exceed the number of entries in pictureNames in installDemoFrom, which is indexed up to
// this count.
constexpr int kPatternPictures = 5;

}  // namespace

// Lists category names and picture counts by the same grouping that the installation uses, without
// writing anything. Groups without photographs are left out, and the patterns appear only when no
// photograph was found. Pictures are not decoded here, so a file that later proves unreadable is
// still counted.
std::vector<std::pair<std::string, std::size_t>> Admin::demoPlan(const std::string& root,
                                                                 const std::string& copyrightFile) {
    std::vector<std::pair<std::string, std::size_t>> plan;
    const auto found = findWallpapers(root, copyrightFile);
    const auto members = grouped(found);
    for (std::size_t g = 0; g < members.size(); ++g)
        if (!members[g].empty()) plan.emplace_back(photoCategories()[g].en, members[g].size());
    if (plan.empty())
        for (const auto& c : patternCategories()) plan.emplace_back(c.en, kPatternPictures);
    return plan;
}

bool Admin::installDemo(std::ostream& log, const std::function<bool()>& stopRequested) {
    return installDemoFrom(kWallpaperRoot, kWallpaperCopyright, log, stopRequested);
}

// Ends early when the demo is already there; otherwise decodes the photographs in parallel, then
// adds them category by category, falls back to generated pictures if none was added, sets the
// offer and hands over to the music. Returns false when a stop was requested on the way.
bool Admin::installDemoFrom(const std::string& root, const std::string& copyrightFile,
                            std::ostream& log, const std::function<bool()>& stopRequested) {
    // An empty stopRequested means that nobody can ask for a stop; the wrapper makes it callable
    // either way.
    auto stopped = [&] { return stopRequested && stopRequested(); };
    bool installed = false;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        // Both tables are checked, since an earlier run may have installed either photographs or
        // patterns. The join makes a category count only if it holds a picture.
        for (const auto* table : {&photoCategories(), &patternCategories()})
            for (const auto& c : *table)
                if (tx.one("SELECT 1 FROM categories c JOIN pictures p ON p.category_id = c.id "
                           "WHERE c.name = ?",
                           {std::string(c.en)}))
                    installed = true;
    });
    if (installed) {
        log << "the demo catalogue is installed already\n";
        return true;
    }
    auto made = [&](const DemoCategory& c) {
        std::int64_t id = ensureCategory(c.en, c.price);
        setCategoryName(id, "ru", c.ru);
        setCategoryName(id, "ko", c.ko);
        setCategoryName(id, "ja", c.ja);
        return id;
    };
    std::vector<std::pair<std::int64_t, std::int64_t>> offered;  // id, price

    std::vector<std::string> skipped;
    const std::vector<Wallpaper> found = findWallpapers(root, copyrightFile, &skipped);
    for (const auto& s : skipped) log << "demo: left out " << s << "\n";
    const auto& groups = photoCategories();
    const auto members = grouped(found);
    // The groups flattened into one list, so that pictures[i] is the result for order[i].
    std::vector<const Wallpaper*> order;
    for (const auto& m : members) order.insert(order.end(), m.begin(), m.end());
    auto pictures = parallelMap<std::pair<std::string, std::string>>(
        order.size(),
        [&](std::size_t i) { return wallpaperPicture(*order[i], kWallpaperMaxWidth); }, stopped);
    // Must come before the slots are read: after a stop, the empty ones would be logged as
    // unreadable pictures.
    if (stopped()) return false;

    std::size_t at = 0, photos = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::int64_t id = 0;
        std::optional<std::string> cover;
        for (const Wallpaper* w : members[g]) {
            // at moves on for unreadable pictures too; otherwise each later photograph would get
            // its neighbour's bytes.
            const auto& picture = pictures[at++];
            if (!picture) {
                log << "demo: left out " << w->folder << ": " << w->file
                    << " is not a readable picture\n";
                continue;
            }
            if (stopped()) return false;
            // The category is created at its first readable picture, which also becomes the cover.
            // A group with no readable picture thus leaves no empty category behind, and id stays
            // 0.
            if (id == 0) {
                id = made(groups[g]);
                cover = coverPicture(picture->first, kCoverWidth);
            }
            addPicture(id, w->name, picture->first, picture->second, {w->author, w->license});
            ++photos;
        }
        if (id == 0) continue;
        if (cover) setCategoryCover(id, *cover, "jpg");
        if (groups[g].offered) offered.emplace_back(id, groups[g].price);
        log << "demo category " << id << " " << groups[g].en << " (price " << groups[g].price
            << ")\n";
    }

    // Also reached when files were found but none could be read.
    if (photos == 0) {
        log << "demo: no wallpaper photographs under " << root
            << " (scripts/setup installs them): generated pictures instead\n";
        const char* pictureNames[] = {"Dawn", "Lagoon", "Ember", "Meadow", "Amber", "Dusk"};
        const auto& cats = patternCategories();
        for (int c = 0; c < static_cast<int>(cats.size()); ++c) {
            std::int64_t id = made(cats[static_cast<std::size_t>(c)]);
            for (int p = 0; p < kPatternPictures; ++p) {
                if (stopped()) return false;
                // Category 1 with picture 2 becomes "Waves Ember", drawn in style 1 with variant
                // 3. Adding c to the variant makes each category start from a different palette.
                addPicture(
                    id, std::string(cats[static_cast<std::size_t>(c)].en) + " " + pictureNames[p],
                    render(c, p + c), "png");
            }
            if (cats[static_cast<std::size_t>(c)].offered)
                offered.emplace_back(id, cats[static_cast<std::size_t>(c)].price);
            log << "demo category " << id << " " << cats[static_cast<std::size_t>(c)].en
                << " (price " << cats[static_cast<std::size_t>(c)].price << ")\n";
        }
    } else {
        log << "demo: " << photos << " photographs from " << root << "\n";
    }

    // The offered categories for a quarter off, ending at the next midnight UTC and rolling on
    // daily.
    if (!offered.empty()) {
        std::vector<std::int64_t> ids;
        std::int64_t sum = 0;
        for (const auto& [id, price] : offered) {
            ids.push_back(id);
            sum += price;
        }
        // Three quarters of the sum, rounded to the nearest coin with halves going up: 80 gives
        // 242 / 4 = 60, and 82 gives 248 / 4 = 62.
        std::int64_t price = (sum * 3 + 2) / 4;
        auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // Taking off the remainder gives the start of the current UTC day: 100000 becomes 86400,
        // and the offer ends at 172800.
        setOffer(ids, price, now - now % 86400 + 86400, 86400);
        log << "demo offer: " << ids.size() << " categories for " << price << " coins\n";
    }
    return installDemoMusic(*this, log, stopRequested);
}

}  // namespace gs
