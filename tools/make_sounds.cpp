// Writes the game's own sound effects and its game music, synthesised here, into the resources:
//   Audio/Effects/Grab.wav, Drop.wav, Assemble.wav  piece picked up, put down, snapped or joined
//   Audio/Sounds/<name>.ogg                         the snap sounds the player chooses from: every
//                                                   file there is offered, so nothing else goes in
//   Audio/Music/GameMusic.wav                       an eight-second loop (C, Am, F, G arpeggios)
// Usage: make_sounds [resource directory]   (default: the source tree's resources/)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/ogg_vorbis.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Clip {
    int rate;
    std::vector<float> samples;  // -1 .. 1
};

// A fixed noise sequence, so every run writes the same bytes.
struct Noise {
    uint32_t state = 0x2545F491u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.f - 1.f;
    }
};

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}

std::vector<uint8_t> EncodeWav(const Clip& clip) {
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    for (char c : std::string("RIFF")) out.push_back(static_cast<uint8_t>(c));
    put32(out, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<uint32_t>(clip.rate));
    put32(out, static_cast<uint32_t>(clip.rate) * 2);
    put16(out, 2);
    put16(out, 16);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    put32(out, dataBytes);
    for (float s : clip.samples) {
        const float c = std::fmax(-1.f, std::fmin(1.f, s));
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.f))));
    }
    return out;
}

// Scales the loudest sample to peak, and fades the first and last milliseconds so the clip
// starts and stops without a click.
void Finish(Clip& clip, float peak, bool fadeEdges = true) {
    float m = 0;
    for (float s : clip.samples) m = std::fmax(m, std::fabs(s));
    if (m > 0)
        for (float& s : clip.samples) s *= peak / m;
    if (!fadeEdges) return;
    const size_t n =
        std::min<size_t>(clip.samples.size() / 2, static_cast<size_t>(clip.rate / 500));
    for (size_t i = 0; i < n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        clip.samples[i] *= k;
        clip.samples[clip.samples.size() - 1 - i] *= k;
    }
}

// A soft rising tick: the piece leaves the table.
Clip Grab() {
    Clip c{22050, {}};
    const int n = c.rate * 70 / 1000;
    Noise noise;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        const double f = 620 + 420 * t / 0.07;
        phase += 2 * kPi * f / c.rate;
        const double env = std::exp(-t * 55);
        const double click = i < c.rate / 400 ? noise.next() * (1 - i / (c.rate / 400.0)) : 0;
        c.samples.push_back(
            static_cast<float>(env * (std::sin(phase) + 0.3 * std::sin(2 * phase)) + 0.4 * click));
    }
    Finish(c, 0.6f);
    return c;
}

// A low wooden knock: the piece lands.
Clip Drop() {
    Clip c{22050, {}};
    const int n = c.rate * 140 / 1000;
    Noise noise;
    double phase = 0;
    float lp = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        const double f = 240 - 90 * std::min(1.0, t / 0.05);
        phase += 2 * kPi * f / c.rate;
        const double body = std::sin(phase) * std::exp(-t * 38);
        lp += 0.18f * (noise.next() - lp);  // a dull burst
        const double knock = lp * std::exp(-t * 90);
        c.samples.push_back(static_cast<float>(body + 1.6 * knock));
    }
    Finish(c, 0.7f);
    return c;
}

// A bright two-note chime: pieces snap into place or join.
Clip Assemble() {
    Clip c{22050, {}};
    const int n = c.rate * 420 / 1000;
    const double notes[2] = {880.0, 1318.5};  // A5, E6
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / c.rate;
        double s = 0;
        for (int k = 0; k < 2; ++k) {
            const double start = 0.06 * k;
            if (t < start) continue;
            const double u = t - start;
            const double env = std::exp(-u * 9) * std::min(1.0, u / 0.004);
            const double f = notes[k];
            s += env * (std::sin(2 * kPi * f * u) + 0.35 * std::sin(2 * kPi * 2 * f * u) +
                        0.12 * std::sin(2 * kPi * 3.01 * f * u));
        }
        c.samples.push_back(static_cast<float>(s));
    }
    Finish(c, 0.6f);
    return c;
}

double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Four bars of two seconds (120 beats per minute): eighth-note arpeggios over a soft bass. Every
// note ends inside the loop, so it repeats without a seam.
Clip Music() {
    Clip c{16000, {}};
    const double bar = 2.0;
    const int bars = 4;
    const int total = static_cast<int>(c.rate * bar * bars);
    c.samples.assign(static_cast<size_t>(total), 0.f);
    // C major, A minor, F major, G major: root (bass) and the arpeggio's notes.
    const int roots[4] = {48, 45, 41, 43};
    const int chords[4][4] = {
        {60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    auto add = [&](double start, double length, double freq, double gain, double decay, bool warm) {
        const int s0 = static_cast<int>(start * c.rate);
        const int n = static_cast<int>(length * c.rate);
        for (int i = 0; i < n && s0 + i < total; ++i) {
            const double u = static_cast<double>(i) / c.rate;
            const double attack = std::min(1.0, u / 0.01);
            const double release = std::min(1.0, (length - u) / 0.05);
            const double env = attack * release * std::exp(-u * decay);
            double v = std::sin(2 * kPi * freq * u);
            if (warm)
                v += 0.25 * std::sin(2 * kPi * 2 * freq * u) +
                     0.08 * std::sin(2 * kPi * 3 * freq * u);
            c.samples[static_cast<size_t>(s0 + i)] += static_cast<float>(gain * env * v);
        }
    };
    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        add(t0, bar * 0.95, Midi(roots[b]), 0.5, 1.2, false);
        add(t0 + bar / 2, bar * 0.45, Midi(roots[b] + 7), 0.25, 1.5, false);
        for (int e = 0; e < 8; ++e)
            add(t0 + e * bar / 8, bar / 8 * 0.9, Midi(chords[b][pattern[e]]), 0.28, 4.0, true);
        // A quiet bell on the downbeat.
        add(t0, 0.9, Midi(chords[b][3] + 12), 0.08, 3.0, false);
    }
    Finish(c, 0.5f, false);
    return c;
}

// Snap sounds: a piece clicking into place. Each is modal synthesis: a short burst of noise (the
// contact) rings a few resonators tuned to the modes of a material (wood, card, glass, stone...),
// optionally a second, later contact (the piece seating) and a pitched thump (soft materials).
struct Mode {
    double hz;
    double decay;  // amplitude falls by e every 1/decay seconds
    double gain;
};
struct Hit {
    double at;  // seconds after the start
    double gain;
    double exciteMs;  // length of the noise burst
    double bright;    // 0..1: how much of the burst's treble reaches the resonators
    std::vector<Mode> modes;
};
struct Thump {
    double fromHz = 0, toHz = 0, glideMs = 10, decay = 50, gain = 0;
};
struct SnapRecipe {
    const char* name;
    std::vector<Hit> hits;
    Thump thump;
    double contact = 0.3;  // the raw burst heard directly, against the ringing
};

// The materials. Names sort into the order the player's list shows them in.
std::vector<SnapRecipe> SnapRecipes() {
    return {
        {"Bamboo", {{0, 1, 1.5, 0.5, {{620, 60, 1}, {1710, 90, 0.5}, {3300, 140, 0.2}}}}, {}, 0.2},
        {"Birch",
         {{0, 1, 0.8, 0.9, {{1850, 110, 1}, {3900, 170, 0.6}, {5600, 250, 0.3}}},
          {0.009, 0.35, 0.5, 0.9, {{2100, 140, 1}, {4300, 200, 0.4}}}},
         {},
         0.25},
        {"Button",
         {{0, 0.8, 0.5, 1.0, {{2400, 200, 1}, {4100, 260, 0.5}}},
          {0.022, 1, 0.5, 1.0, {{3000, 220, 1}, {5200, 300, 0.4}}}},
         {},
         0.35},
        {"Cardboard",
         {{0, 1, 6, 0.25, {{380, 45, 0.6}, {900, 70, 0.4}, {2100, 120, 0.25}}}},
         {140, 100, 20, 40, 0.3},
         0.6},
        {"Clasp",
         {{0, 1, 0.3, 1.0, {{3150, 35, 1}, {4870, 45, 0.7}, {7230, 60, 0.4}, {9100, 80, 0.2}}},
          {0.014, 0.6, 0.3, 1.0, {{3150, 40, 1}, {4870, 50, 0.6}, {7230, 70, 0.3}}}},
         {},
         0.15},
        {"Cork", {{0, 0.3, 2, 0.4, {{1200, 150, 1}}}}, {500, 900, 15, 70, 1}, 0.15},
        {"Felt", {{0, 0.3, 8, 0.1, {{420, 55, 1}}}}, {180, 120, 25, 35, 1}, 0.5},
        {"Glass",
         {{0, 1, 0.3, 1.0, {{2637, 18, 1}, {4380, 24, 0.6}, {6950, 30, 0.4}, {9800, 40, 0.2}}}},
         {},
         0.1},
        {"Latch",
         {{0, 1, 0.7, 0.8, {{1400, 120, 1}, {2900, 160, 0.5}}},
          {0.038, 0.8, 0.7, 0.8, {{1650, 100, 1}, {3400, 150, 0.5}}}},
         {},
         0.3},
        {"Maple",
         {{0, 1, 1, 0.7, {{980, 75, 1}, {2540, 110, 0.5}, {4200, 160, 0.25}}}},
         {220, 180, 10, 60, 0.25},
         0.25},
        {"Pebble",
         {{0, 1, 0.4, 1.0, {{2200, 70, 1}, {3050, 80, 0.8}, {5900, 120, 0.3}}},
          {0.006, 0.4, 0.3, 1.0, {{2250, 90, 1}, {3100, 100, 0.6}}}},
         {},
         0.2},
        {"Pop", {{0, 0.15, 1, 0.3, {{2200, 200, 1}}}}, {350, 1100, 25, 55, 1}, 0.05},
        {"Porcelain",
         {{0, 1, 0.25, 1.0, {{3520, 40, 1}, {5230, 50, 0.5}, {8100, 70, 0.3}}},
          {0.011, 0.3, 0.25, 1.0, {{3520, 45, 1}, {5230, 60, 0.4}}}},
         {},
         0.1},
        {"Snap",
         {{0, 1, 3, 0.5, {{760, 80, 0.7}, {1900, 120, 0.6}, {3600, 180, 0.4}}},
          {0.016, 0.7, 0.8, 0.9, {{2300, 150, 0.8}, {4700, 220, 0.4}}}},
         {},
         0.45},
        {"Walnut",
         {{0, 1, 2, 0.5, {{430, 45, 1}, {1190, 70, 0.5}, {2650, 120, 0.2}}}},
         {160, 110, 20, 40, 0.4},
         0.25},
    };
}

// A two-pole resonator rung by the input; its output is scaled to a peak of 1 so the modes'
// gains are the mix, whatever the filter's own gain at that frequency.
std::vector<double> Ring(const std::vector<double>& input, int rate, const Mode& mode) {
    const double r = std::exp(-mode.decay / rate);
    const double c = 2 * r * std::cos(2 * kPi * mode.hz / rate);
    std::vector<double> out(input.size());
    double y1 = 0, y2 = 0, peak = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        const double y = input[i] + c * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        out[i] = y;
        peak = std::max(peak, std::fabs(y));
    }
    if (peak > 0)
        for (double& v : out) v /= peak;
    return out;
}

Clip Snap(const SnapRecipe& recipe, uint32_t seed) {
    const int rate = 44100;
    const size_t n = static_cast<size_t>(rate * 0.36);
    std::vector<double> mix(n, 0.0);
    Noise noise;
    noise.state = seed;
    for (const Hit& hit : recipe.hits) {
        const size_t start = static_cast<size_t>(hit.at * rate);
        const size_t burst = std::max<size_t>(2, static_cast<size_t>(hit.exciteMs * rate / 1000));
        std::vector<double> excite(n - start, 0.0);
        double lp = 0;
        const double k = 0.05 + 0.95 * hit.bright;
        for (size_t i = 0; i < burst && i < excite.size(); ++i) {
            const double env = std::exp(-5.0 * static_cast<double>(i) / burst);
            lp += k * (noise.next() - lp);
            excite[i] = lp * env;
        }
        for (const Mode& m : hit.modes) {
            const std::vector<double> ring = Ring(excite, rate, m);
            for (size_t i = 0; i < ring.size(); ++i) mix[start + i] += hit.gain * m.gain * ring[i];
        }
        double burstPeak = 0;
        for (double v : excite) burstPeak = std::max(burstPeak, std::fabs(v));
        if (burstPeak > 0)
            for (size_t i = 0; i < burst && i < excite.size(); ++i)
                mix[start + i] += hit.gain * recipe.contact * excite[i] / burstPeak;
    }
    if (recipe.thump.gain > 0) {
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double glide = std::min(1.0, t * 1000 / recipe.thump.glideMs);
            const double hz =
                recipe.thump.fromHz * std::pow(recipe.thump.toHz / recipe.thump.fromHz, glide);
            phase += 2 * kPi * hz / rate;
            const double env = std::min(1.0, t / 0.0008) * std::exp(-t * recipe.thump.decay);
            mix[i] += recipe.thump.gain * env * std::sin(phase);
        }
    }
    // The clip ends where it has died away to -60 dB of its peak, so none lasts longer than heard.
    double peak = 0;
    for (double v : mix) peak = std::max(peak, std::fabs(v));
    size_t end = n;
    while (end > 1 && std::fabs(mix[end - 1]) < peak * 1e-3) --end;
    end = std::min(n, end + static_cast<size_t>(rate / 200));
    Clip c{rate, {}};
    c.samples.reserve(end);
    for (size_t i = 0; i < end; ++i) c.samples.push_back(static_cast<float>(mix[i]));
    // A few milliseconds of fade at the end only: the attack is the sound.
    const size_t fade = std::min<size_t>(end / 4, static_cast<size_t>(rate / 200));
    for (size_t i = 0; i < fade; ++i)
        c.samples[end - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    Finish(c, 0.8f, false);
    return c;
}

bool WriteOgg(const std::filesystem::path& file, const Clip& clip, const std::string& title) {
    tools::PcmBuffer pcm;
    pcm.rate = clip.rate;
    pcm.channels = 1;
    pcm.samples = clip.samples;
    // High quality: a click is all attack, and low rates smear it (pre-echo).
    const std::vector<uint8_t> bytes = tools::EncodeOggVorbis(
        pcm, 0.7f, {{"TITLE", title}, {"ARTIST", "Tessellar"}, {"LICENSE", "CC0-1.0"}});
    if (bytes.empty()) {
        std::fprintf(stderr, "cannot encode %s\n", file.string().c_str());
        return false;
    }
    if (!tools::WriteFileAtomically(file.string(), bytes)) return false;
    std::printf("%s (%zu bytes, %.3f s)\n", file.string().c_str(), bytes.size(),
                static_cast<double>(clip.samples.size()) / clip.rate);
    return true;
}

bool Write(const std::filesystem::path& file, const Clip& clip) {
    std::filesystem::create_directories(file.parent_path());
    const std::vector<uint8_t> bytes = EncodeWav(clip);
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", tmp.string().c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::fprintf(stderr, "cannot replace %s: %s\n", file.string().c_str(),
                     ec.message().c_str());
        return false;
    }
    std::printf("%s (%zu bytes)\n", file.string().c_str(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path root = argc > 1 ? argv[1] : TESSELLAR_RESOURCE_DIR;
    bool ok = Write(root / "Audio/Effects/Grab.wav", Grab());
    ok = Write(root / "Audio/Effects/Drop.wav", Drop()) && ok;
    ok = Write(root / "Audio/Effects/Assemble.wav", Assemble()) && ok;
    ok = Write(root / "Audio/Music/GameMusic.wav", Music()) && ok;
    uint32_t seed = 0x51A9u;
    for (const SnapRecipe& recipe : SnapRecipes()) {
        ok = WriteOgg(root / "Audio/Sounds" / (std::string(recipe.name) + ".ogg"),
                      Snap(recipe, seed), recipe.name) &&
             ok;
        seed = seed * 747796405u + 2891336453u;
    }
    return ok ? 0 : 1;
}
