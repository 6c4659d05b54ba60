// Writes the game's own sound effects and its game music, synthesised here, as 16-bit mono WAV
// files into the resources:
//   Audio/Sounds/Grab.wav, Drop.wav, Assemble.wav   piece picked up, put down, snapped or joined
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
    bool ok = Write(root / "Audio/Sounds/Grab.wav", Grab());
    ok = Write(root / "Audio/Sounds/Drop.wav", Drop()) && ok;
    ok = Write(root / "Audio/Sounds/Assemble.wav", Assemble()) && ok;
    ok = Write(root / "Audio/Music/GameMusic.wav", Music()) && ok;
    return ok ? 0 : 1;
}
