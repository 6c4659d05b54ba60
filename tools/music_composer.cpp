/*
 * Composes short pieces of music from a table of styles and renders them to interleaved stereo
 * samples. A style's seed starts one random generator, which first drives the writing of two
 * themes with their answers and then the small timing and loudness variations of the performance.
 * The sections of a fixed form are walked in time order, and the instrument functions add their
 * notes into a shared set of dry and reverb-send buffers. Once the notes are in, the sends run
 * through one reverb per side, the result is faded at both ends and its loudest sample is scaled
 * to 0.85. Because the generator is shared, adding, removing or reordering a draw changes what
 * follows it.
 */
#include "tools/music_composer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tools {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sample rate of the synthesis and the output. The reverb's delay lengths are plain sample counts,
// so changing the rate would also change the size and decay of the room.
constexpr int kRate = 44100;

// A small fixed generator (PCG-style), so a track is the same on every machine and run.
struct Rng {
    uint64_t state;
    // Advances the 64-bit state, then mixes its high bits down to 32 and rotates them by the top
    // five bits. The mask on the left shift matters when rot is 0: a shift by 32 would be
    // undefined, while 32 & 31 gives 0 and the result is simply x.
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const uint32_t x = static_cast<uint32_t>(((state >> 18) ^ state) >> 27);
        const uint32_t rot = static_cast<uint32_t>(state >> 59);
        return (x >> rot) | (x << ((32 - rot) & 31));
    }
    // Dividing by 2^32 keeps the result in 0 <= u < 1, so for the small ranges used here below(n)
    // yields 0 to n - 1 and can index an array directly.
    double uniform() { return next() / 4294967296.0; }
    int below(int n) { return static_cast<int>(uniform() * n); }
    // Symmetric offset: u = 0 gives -spread, u = 0.5 gives 0, and +spread itself is not reached.
    double around(double spread) { return (uniform() * 2 - 1) * spread; }
};

// Equal temperament, with note 69 at 440 Hz and 12 steps to the octave, so 81 gives 880. Fractions
// are allowed, and the pad uses them for its detuning.
double Hz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Two buses: dry, and the send into the room.
struct Mix {
    // The four buffers share one length, so checking an index against dryL covers the rest.
    std::vector<float> dryL, dryR, sendL, sendR;
    explicit Mix(size_t frames) : dryL(frames), dryR(frames), sendL(frames), sendR(frames) {}
    size_t frames() const { return dryL.size(); }
    struct Gains {
        float l, r, send;
    };
    // Equal-power pan, -1 left .. 1 right.
    static Gains Place(double pan, double send) {
        // Maps pan to an angle from 0 to a quarter turn. The centre gives cos = sin = 0.707, and
        // since the squares sum to 1 the power stays the same wherever the sound is placed. A pan
        // outside -1 to 1 would turn one side's gain negative.
        const double a = (pan + 1) * kPi / 4;
        return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)),
                static_cast<float>(send)};
    }
    // Accumulates, so notes may overlap and be added in whatever order. The send is taken after
    // panning, so the reverb input keeps the note's position.
    void add(size_t i, double v, Gains g) {
        // Notes write their release without knowing where the track ends; what falls beyond the
        // buffers is dropped here.
        if (i >= dryL.size()) return;
        const float l = static_cast<float>(v) * g.l;
        const float r = static_cast<float>(v) * g.r;
        dryL[i] += l;
        dryR[i] += r;
        sendL[i] += g.send * l;
        sendR[i] += g.send * r;
    }
};

// Placement of an instrument. Each note turns it into gains once, before its sample loop, which
// keeps the sine and cosine out of the loop.
struct Voice {
    double pan = 0;
    double send = 0.3;
    Mix::Gains gains() const { return Mix::Place(pan, send); }
};

// Serves both as a start position and as a length in samples. Negative times become 0, since
// converting a negative double to size_t is undefined.
size_t At(double seconds) {
    return static_cast<size_t>(std::max(0.0, seconds) * kRate);
}

// Electric piano: two-operator FM whose brightness fades as the note rings, plus a short tine.
void ElectricPiano(Mix& mix, double start, double length, double midi, double velocity, Voice v) {
    const double f = Hz(midi);
    const double release = 0.5;
    const size_t s0 = At(start), n = At(length + release);
    // Higher notes die away faster: the rate is about 1.39 per second at 440 Hz and 1.88 at 880
    // Hz.
    const double decay = 0.9 + f / 900;
    const Mix::Gains g = v.gains();
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double env = std::min(1.0, t / 0.003) * std::exp(-t * decay);
        // The extra damping starts at a factor of 1 when the key is let go, so there is no jump.
        // After the half second of release it has reached exp(-4.5), about 0.011, and the note can
        // be cut off there.
        if (t > length) env *= std::exp(-(t - length) * 9);
        // The modulation depth falls from 1.6 towards 0.2. The modulator runs at the note's own
        // frequency, so the added partials are harmonics, and they fade faster than the note does.
        const double index = 1.4 * std::exp(-t * 3.5) + 0.2;
        const double w = 2 * kPi * f * t;
        const double s =
            std::sin(w + index * std::sin(w)) + 0.07 * std::exp(-t * 24) * std::sin(7.0 * w);
        mix.add(s0 + i, 0.22 * velocity * env * s, g);
    }
}

// A soft bell: FM with an inharmonic ratio, long decay.
void Bell(Mix& mix, double start, double length, double midi, double velocity, Voice v) {
    const double f = Hz(midi);
    // Length only decides how long the note is computed; the envelope ignores it. Even the
    // shortest bell rings for 2 seconds, by which time exp(-1.9 * 2) has brought it down to about
    // 0.022.
    const size_t s0 = At(start), n = At(std::max(length, 0.4) + 1.6);
    const Mix::Gains g = v.gains();
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::min(1.0, t / 0.004) * std::exp(-t * 1.9);
        const double index = 0.9 * std::exp(-t * 2.5) + 0.1;
        const double w = 2 * kPi * f * t;
        // A modulator at 3.5 times the note puts partials at 2.5 and 4.5 times its frequency,
        // between the harmonics, which gives the metallic colour.
        const double s = 0.8 * std::sin(w + index * std::sin(3.5 * w)) + 0.2 * std::sin(2 * w);
        mix.add(s0 + i, 0.2 * velocity * env * s, g);
    }
}

// Plucked string (Karplus-Strong), tuned by an all-pass for the fraction of a sample.
void Pluck(Mix& mix, double start, double length, double midi, double velocity, Voice v, Rng& rng) {
    const double period = kRate / Hz(midi);
    int delay = static_cast<int>(period - 0.5);
    double frac = period - 0.5 - delay;
    // The all-pass behaves poorly for a fraction close to 0, where c nears 1. One whole sample is
    // then moved from the line to the filter, leaving their sum unchanged: a fraction of 0.04
    // becomes 1.04 and c about -0.02. The fraction thus stays between 0.1 and 1.1.
    if (frac < 0.1) {
        --delay;
        frac += 1;
    }
    const double c = (1 - frac) / (1 + frac);
    // The delay line is the string. It starts out full of filtered noise, and each trip round the
    // loop below smooths that noise into a tone.
    std::vector<double> line(static_cast<size_t>(delay));
    double lp = 0;
    // Takes one random draw per slot, so the number of draws depends on the pitch. Changing a
    // single plucked note therefore shifts the random values of everything rendered after it.
    for (double& x : line) {  // a darker burst for a softer pluck
        lp += (0.35 + 0.4 * velocity) * (rng.around(1) - lp);
        x = lp;
    }
    const size_t s0 = At(start), n = At(length + 1.2);
    const Mix::Gains g = v.gains();
    double x1 = 0, y1 = 0;
    size_t at = 0;
    // Two samples are summed with this weight, so the gain per trip is at most twice the value:
    // 0.9994 up to 200 Hz and about 0.9981 at 440 Hz. It has to stay below 1, or the string would
    // grow instead of fading.
    const double damp = 0.4985 + 0.0012 * std::min(1.0, 200 / Hz(midi));
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double out = line[at];
        const double avg = damp * (out + line[(at + 1) % line.size()]);
        // First-order all-pass: it delays by a fraction of a sample without changing the level, so
        // the decay is left to damp and the averaging.
        const double ap = c * avg + x1 - c * y1;
        x1 = avg;
        y1 = ap;
        // The oldest slot has been read and now takes the newest value. Writing before advancing
        // keeps the line exactly one loop long.
        line[at] = ap;
        at = (at + 1) % line.size();
        double env = std::min(1.0, t / 0.002);
        // The string may still be sounding at the end, so the last 0.3 seconds fade linearly to
        // silence, just where n cuts the note off.
        if (t > length + 0.9) env *= std::max(0.0, 1 - (t - length - 0.9) / 0.3);
        mix.add(s0 + i, 0.5 * velocity * env * out, g);
    }
}

// A warm, slowly breathing pad: three detuned voices from a soft saw-like wavetable.
struct PadTable {
    std::vector<float> table;
    // Stores one cycle of 14 harmonics. The 1/h of a sawtooth is weakened further by exp(-h/4),
    // which takes off the edge. With so few harmonics even the highest chord note, 67 at 392 Hz,
    // stays below 5.5 kHz and cannot alias.
    PadTable() : table(4096) {
        for (size_t k = 0; k < table.size(); ++k) {
            double s = 0;
            for (int h = 1; h <= 14; ++h)
                s += std::exp(-h / 4.0) / h *
                     std::sin(2 * kPi * h * static_cast<double>(k) / table.size());
            table[k] = static_cast<float>(s);
        }
    }
    // Drops the whole cycles and interpolates between neighbouring entries: phase 1.25 reads entry
    // 1024 of 4096. The last entry is blended with the first, so the cycle closes without a step.
    double read(double phase) const {  // phase in cycles
        const double p = (phase - std::floor(phase)) * table.size();
        const size_t i = static_cast<size_t>(p);
        const double f = p - i;
        return table[i] * (1 - f) + table[(i + 1) % table.size()] * f;
    }
};

void Pad(Mix& mix, const PadTable& pad, double start, double length, double midi, double velocity) {
    const double attack = 1.2, release = 1.6;
    const size_t s0 = At(start), n = At(length + release);
    // Offsets in semitones. The slightly different pitches drift against one another, which makes
    // the sound move.
    const double detune[3] = {-0.07, 0.0, 0.08};
    const Mix::Gains gains[3] = {Mix::Place(-0.6, 0.6), Mix::Place(0, 0.6), Mix::Place(0.6, 0.6)};
    double step[3];
    for (int k = 0; k < 3; ++k) step[k] = Hz(midi + detune[k]) / kRate;
    // Different starting phases, in cycles, keep the three voices from lining up at the start of
    // each note.
    double phase[3] = {0.0, 0.31, 0.67};
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double env = std::min(1.0, t / attack);
        // Smoothstep: the ramp leaves 0 and reaches 1 with no corner, passing 0.5 halfway through
        // the attack.
        env = env * env * (3 - 2 * env);
        if (t > length) env *= std::max(0.0, 1 - (t - length) / release);
        // Uses the time within the track, not within the note, so the notes of a chord, and chords
        // that overlap, swell together. One swell takes about 4.3 seconds.
        const double breathe = 1 + 0.12 * std::sin(2 * kPi * 0.23 * (start + t));
        for (int k = 0; k < 3; ++k) {
            phase[k] += step[k];
            mix.add(s0 + i, 0.035 * velocity * env * breathe * pad.read(phase[k]), gains[k]);
        }
    }
}

void Bass(Mix& mix, double start, double length, double midi, double velocity) {
    const double f = Hz(midi);
    const size_t s0 = At(start), n = At(length + 0.15);
    const Mix::Gains g = Mix::Place(0, 0.08);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The level settles at 0.55 instead of dying away, so the note holds for its whole length.
        // The linear release after it is needed to bring it to zero without a click.
        double env = std::min(1.0, t / 0.012) * (0.55 + 0.45 * std::exp(-t * 2.2));
        if (t > length) env *= std::max(0.0, 1 - (t - length) / 0.15);
        const double w = 2 * kPi * f * t;
        const double s = std::sin(w) + 0.25 * std::sin(2 * w) + 0.06 * std::sin(3 * w);
        mix.add(s0 + i, 0.3 * velocity * env * s, g);
    }
}

// Freeverb's layout: eight damped combs into four all-passes per side, the right side's lines a
// little longer so the room is wide.
struct Room {
    // A feedback echo with a low-pass in its loop. A higher damp keeps more of the previous value
    // in store, so treble fades sooner than bass on each repeat.
    struct Comb {
        std::vector<float> buf;
        size_t at = 0;
        float store = 0;
        float process(float in, float feedback, float damp) {
            const float out = buf[at];
            store = out * (1 - damp) + store * damp;
            buf[at] = in + store * feedback;
            at = (at + 1) % buf.size();
            return out;
        }
    };
    // Repeats its input at the buffer's length with halved feedback, which thickens the separate
    // comb echoes into a denser tail.
    struct AllPass {
        std::vector<float> buf;
        size_t at = 0;
        float process(float in) {
            const float b = buf[at];
            buf[at] = in + b * 0.5f;
            at = (at + 1) % buf.size();
            return b - in;
        }
    };
    // The combs run side by side and are summed; the all-passes run one after another on that sum.
    std::vector<Comb> combs;
    std::vector<AllPass> passes;
    // Lengths are in samples, 1116 being about 25 ms. They differ so that the echoes do not pile
    // up at the same moments. Spread must keep each length above zero, because the positions wrap
    // modulo the buffer size.
    explicit Room(int spread) {
        for (int len : {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617})
            combs.push_back({std::vector<float>(static_cast<size_t>(len + spread)), 0, 0});
        for (int len : {556, 441, 341, 225})
            passes.push_back({std::vector<float>(static_cast<size_t>(len + spread)), 0});
    }
    // Call once per sample, in time order, with one Room per channel, as the buffers carry the
    // past sound. The small input gain offsets the build-up in the loops: a steady 1 settles at
    // 0.015 / (1 - 0.86), about 0.107, in each comb, or about 0.86 over the eight.
    float process(float in) {
        float out = 0;
        for (Comb& c : combs) out += c.process(in * 0.015f, 0.86f, 0.35f);
        for (AllPass& a : passes) out = a.process(out);
        return out;
    }
};

// MIDI notes. The voicing is listed from low to high and needs at least four notes, because the
// arpeggio indexes 0 to 3.
struct Chord {
    int bass;
    std::vector<int> voicing;
};

enum class Lead { ElectricPiano, Bell, Pluck };

// What sets one track apart from another. Both progressions need four chords, one for each bar of
// a phrase. The melody's range is inclusive and must contain notes of the scale; the lead plays it
// an octave higher than written.
struct Style {
    TrackInfo info;
    double bpm;
    int tonic;               // pitch class
    std::vector<int> scale;  // pitch classes from the tonic
    std::vector<Chord> a, b;
    int low, high;  // the melody's range
    Lead lead;
    bool comping;  // electric-piano chords
    bool arpeggio;
    uint64_t seed;
};

// The order here is the track index, shared by ComposedTracks and ComposeTrack, so a new entry
// must be complete in both its file details and its music.
std::vector<Style> Styles() {
    const std::vector<int> major = {0, 2, 4, 5, 7, 9, 11};
    const std::vector<int> dorian = {0, 2, 3, 5, 7, 9, 10};
    const char* author = "Tessellar";
    const char* license = "CC0-1.0";
    return {
        {{"morning-light.ogg", "Morning Light", author, license},
         76,
         0,
         major,
         {{36, {55, 59, 62, 64}},
          {45, {57, 60, 64, 67}},
          {41, {53, 57, 60, 64}},
          {43, {55, 59, 62, 64}}},
         {{38, {53, 57, 60, 62}},
          {40, {55, 59, 62, 64}},
          {41, {53, 57, 60, 64}},
          {43, {53, 55, 60, 62}}},
         64,
         79,
         Lead::Bell,
         true,
         true,
         0x6d6f726eull},
        {{"river-stones.ogg", "River Stones", author, license},
         70,
         2,
         dorian,
         {{38, {53, 57, 62, 64}},
          {43, {53, 57, 59, 62}},
          {41, {53, 57, 60, 64}},
          {40, {55, 60, 64, 67}}},
         {{46, {53, 57, 58, 62}},
          {45, {55, 57, 60, 64}},
          {43, {53, 58, 62, 65}},
          {45, {55, 57, 62, 64}}},
         62,
         79,
         Lead::Pluck,
         true,
         false,
         0x72697665ull},
        {{"evening-lanterns.ogg", "Evening Lanterns", author, license},
         64,
         5,
         major,
         {{41, {55, 57, 60, 64}},
          {45, {55, 60, 64, 67}},
          {46, {57, 58, 62, 65}},
          {48, {55, 58, 62, 65}}},
         {{38, {57, 60, 62, 65}},
          {46, {53, 57, 62, 65}},
          {43, {57, 58, 62, 65}},
          {48, {55, 58, 60, 65}}},
         60,
         77,
         Lead::ElectricPiano,
         false,
         true,
         0x6576656eull},
    };
}

// The beat runs from 0 to below 16 over the four bars of a phrase.
struct Note {
    double beat;  // from the phrase's start
    double beats;
    int midi;
};

// Rhythms of one bar in beats; a negative length is a rest.
const std::vector<std::vector<double>>& BarRhythms() {
    // The lengths of each row, rests counted as positive, add up to 4 beats. A row that did not
    // would overlap the next bar or leave a gap before it.
    static const std::vector<std::vector<double>> r = {
        {1, 1, 2},     {0.5, 0.5, 1, 2},  {1.5, 0.5, 2}, {1, 0.5, 0.5, 1, 1},     {2, 1, 1},
        {-1, 1, 1, 1}, {-0.5, 0.5, 1, 2}, {1, 1, 1, 1},  {0.5, 0.5, 0.5, 0.5, 2},
    };
    return r;
}
const std::vector<std::vector<double>>& EndRhythms() {
    // The final entry must be a sounding note, because the phrase's closing pitch is chosen on it.
    static const std::vector<std::vector<double>> r = {{1, 3}, {0.5, 0.5, 3}, {4}, {1, 1, 2}};
    return r;
}

// Writes a melody as a walk along the scale notes in range. The position carries over from bar to
// bar and call to call, so the order of calls affects the result.
class MelodyWriter {
  public:
    // Keeps references to the style and the generator, so both must outlive the writer. Pitches
    // are stored in rising order, and one step of the walk means one scale note, not one semitone.
    MelodyWriter(const Style& style, Rng& rng) : style_(style), rng_(rng) {
        for (int m = style.low; m <= style.high; ++m)
            if (InScale(m)) pitches_.push_back(m);
        at_ = pitches_.size() / 2;
    }

    // Four bars over four chords. The last note lands on the tonic when closing, otherwise on
    // another tone of the last chord, so the phrase asks for an answer.
    std::vector<Note> Phrase(const std::vector<Chord>& chords, bool closing, size_t centre) {
        std::vector<Note> notes;
        for (int bar = 0; bar < 4; ++bar)
            AppendBar(notes, bar, chords[bar], bar == 3, closing, centre);
        return notes;
    }
    // The same phrase with a new last bar: the answer to a question, or the other way round.
    std::vector<Note> Answer(const std::vector<Note>& phrase, const std::vector<Chord>& chords,
                             bool closing, size_t centre) {
        std::vector<Note> notes;
        // Beats below 12 are the first three bars, which are kept note for note.
        for (const Note& n : phrase)
            if (n.beat < 12) notes.push_back(n);
        // The position still stands on the closing note of the phrase written last. Moving it back
        // to the end of the third bar makes the new bar continue from there.
        if (!notes.empty()) at_ = IndexOf(notes.back().midi);
        AppendBar(notes, 3, chords[3], true, closing, centre);
        return notes;
    }

  private:
    bool InScale(int midi) const {
        // The remainder of a negative number is negative in C++, so 12 is added before the second
        // modulo to get 0 to 11 for notes below the tonic too.
        const int pc = ((midi - style_.tonic) % 12 + 12) % 12;
        return std::find(style_.scale.begin(), style_.scale.end(), pc) != style_.scale.end();
    }
    size_t IndexOf(int midi) const {
        size_t best = 0;
        for (size_t i = 0; i < pitches_.size(); ++i)
            if (std::abs(pitches_[i] - midi) < std::abs(pitches_[best] - midi)) best = i;
        return best;
    }
    // Compares note names regardless of octave, and counts the bass note as part of the chord.
    static bool InChord(int midi, const Chord& c) {
        const int pc = midi % 12;
        if (c.bass % 12 == pc) return true;
        for (int v : c.voicing)
            if (v % 12 == pc) return true;
        return false;
    }
    size_t NearestChordTone(size_t from, const Chord& c) const {
        // Searches outwards in scale steps and tries the lower note first at each distance. A note
        // already in the chord is kept, since d starts at 0. SIZE_MAX marks a position below the
        // range and fails the bounds check.
        for (size_t d = 0; d < pitches_.size(); ++d) {
            // Prefer the lower neighbour on even steps and the upper on odd ones: no drift.
            const size_t candidates[2] = {from >= d ? from - d : SIZE_MAX, from + d};
            for (size_t k : candidates)
                if (k < pitches_.size() && InChord(pitches_[k], c)) return k;
        }
        return from;
    }
    void Step(size_t centre) {
        const double r = rng_.uniform();
        // Mostly neighbouring notes: 60% single steps, 25% double, and the remaining 15% leaps of
        // three or four scale notes.
        int step = r < 0.6 ? 1 : r < 0.85 ? 2 : 3 + rng_.below(2);
        // Lean back towards the middle of the range, harder the further the line strays.
        const double pull = (static_cast<double>(at_) - static_cast<double>(centre)) /
                            std::max<double>(1, pitches_.size() / 2.0);
        // At the centre both directions are equally likely. Half a range above it pull is 1 and
        // the threshold 0.95, so only 5% of the steps still go up; below the centre the odds are
        // mirrored.
        const bool up = rng_.uniform() > 0.5 + 0.45 * pull;
        // Signed arithmetic, as a downward step from a low index would wrap round in size_t. The
        // clamp then shortens steps that would leave the range.
        long next = static_cast<long>(at_) + (up ? step : -step);
        next = std::clamp<long>(next, 0, static_cast<long>(pitches_.size()) - 1);
        at_ = static_cast<size_t>(next);
    }
    void AppendBar(std::vector<Note>& notes, int bar, const Chord& chord, bool last, bool closing,
                   size_t centre) {
        const auto& choices = last ? EndRhythms() : BarRhythms();
        const std::vector<double>& rhythm =
            choices[static_cast<size_t>(rng_.below(static_cast<int>(choices.size())))];
        double beat = bar * 4.0;
        for (size_t k = 0; k < rhythm.size(); ++k) {
            const double len = rhythm[k];
            // Subtracting the negative length moves the beat forward. The walk does not move
            // during a rest.
            if (len < 0) {
                beat -= len;
                continue;
            }
            Step(centre);
            const double inBar = beat - bar * 4.0;
            // Notes on the first and third beat, and those of 1.5 beats or more, are pulled onto a
            // chord tone; short notes between them may be passing tones. In 1, 0.5, 0.5, 1, 1 the
            // notes at beats 0 and 2 are the strong ones.
            const bool strong = std::fmod(inBar, 2.0) == 0 || len >= 1.5;
            if (strong) at_ = NearestChordTone(at_, chord);
            // Chooses the phrase's last pitch by searching outwards again: the tonic when closing,
            // otherwise a chord tone that is not the tonic. If none is in range, the note stays
            // where it was.
            if (last && k + 1 == rhythm.size()) {
                size_t best = at_;
                for (size_t d = 0; d < pitches_.size(); ++d) {
                    bool found = false;
                    for (size_t i : {at_ >= d ? at_ - d : SIZE_MAX, at_ + d}) {
                        if (i >= pitches_.size()) continue;
                        const int pc = ((pitches_[i] - style_.tonic) % 12 + 12) % 12;
                        const bool tonic = pc == 0;
                        if (closing ? tonic : (!tonic && InChord(pitches_[i], chord))) {
                            best = i;
                            found = true;
                            break;
                        }
                    }
                    if (found) break;
                }
                at_ = best;
            }
            notes.push_back({beat, len, pitches_[at_]});
            beat += len;
        }
    }

    const Style& style_;
    Rng& rng_;
    std::vector<int> pitches_;
    size_t at_ = 0;
};

struct Section {
    bool b;      // the second progression
    // Melodies are placed in whole phrases of four bars, so a remainder would get accompaniment
    // but no tune.
    int bars;    // a multiple of 4
    int melody;  // 0 none, 1 the first theme, 2 the second
    bool arpeggio;
    bool ending;   // the last chord is held and everything thins out
    double level;  // the accompaniment's loudness: the form's rise and fall
};

}  // namespace

std::vector<TrackInfo> ComposedTracks() {
    std::vector<TrackInfo> out;
    for (const Style& s : Styles()) out.push_back(s.info);
    return out;
}

// Renders the track at this index of ComposedTracks; an index past the end throws
// std::out_of_range.
PcmBuffer ComposeTrack(size_t index) {
    const std::vector<Style> styles = Styles();
    const Style& style = styles.at(index);
    Rng rng{style.seed};
    // At 76 beats per minute a beat lasts 0.789 seconds and a bar 3.16.
    const double beat = 60.0 / style.bpm;
    const double bar = 4 * beat;
    const std::vector<Section> form = {
        {false, 4, 0, false, false, 0.6}, {false, 8, 1, false, false, 0.8},
        {true, 8, 2, true, false, 1.0},   {false, 8, 1, true, false, 1.0},
        {true, 4, 2, false, false, 0.65}, {false, 4, 1, true, false, 0.85},
        {false, 4, 0, false, true, 0.7},
    };
    int bars = 0;
    for (const Section& s : form) bars += s.bars;
    // Leaves time after the last bar for the held chord's release and the reverb to die away.
    const double tail = 4.5;
    const double lead = 0.25;  // a breath of silence before the first note
    Mix mix(At(lead + bars * bar + tail));
    const PadTable pad;

    // The two themes, each a question and its answer, written once and repeated.
    MelodyWriter writer(style, rng);
    // Counts the same notes the writer collects, so that the centres passed below are valid
    // positions in its list. For 64 to 79 in C major there are 10, which centres the first theme
    // on index 4 (note 71) and the second on 6 (note 74).
    const size_t rangeSize = [&] {
        size_t n = 0;
        for (int m = style.low; m <= style.high; ++m) {
            const int pc = ((m - style.tonic) % 12 + 12) % 12;
            n += std::find(style.scale.begin(), style.scale.end(), pc) != style.scale.end();
        }
        return n;
    }();
    // The themes are written before a note is rendered, so changes to the form or the
    // accompaniment leave the melodies as they are.
    const std::vector<Note> themeA = writer.Phrase(style.a, false, rangeSize / 2 - 1);
    const std::vector<Note> answerA = writer.Answer(themeA, style.a, true, rangeSize / 2 - 1);
    const std::vector<Note> themeB = writer.Phrase(style.b, false, rangeSize / 2 + 1);
    const std::vector<Note> answerB = writer.Answer(themeB, style.b, true, rangeSize / 2 + 1);

    const Voice leadVoice{-0.15, 0.35};
    const Voice compVoice{0.2, 0.3};
    const Voice arpVoice{0.45, 0.4};
    double t0 = lead;
    int barIndex = 0;
    for (const Section& section : form) {
        const std::vector<Chord>& prog = section.b ? style.b : style.a;
        for (int i = 0; i < section.bars; ++i, ++barIndex) {
            const double start = t0 + i * bar;
            // The ending's final two bars share one held chord, the first of the main progression.
            // It is struck in the first of them for two bars, and held is 0 in the second, so
            // nothing is struck again.
            const bool lastBars = section.ending && i >= section.bars - 2;
            const Chord& chord = lastBars ? style.a[0] : prog[static_cast<size_t>(i % 4)];
            const double held = lastBars ? (i == section.bars - 2 ? 2 * bar : 0) : bar;
            if (held > 0) {
                const double level = section.level;
                for (int m : chord.voicing) Pad(mix, pad, start, held + 0.1, m, level);
                // Bass: the root, and the fifth halfway through the bar.
                Bass(mix, start, lastBars ? held : 2.5 * beat, chord.bass, 0.75 * level);
                // The fifth, 7 semitones up, enters as the root ends at 2.5 beats and stops
                // shortly before the next bar.
                if (!lastBars)
                    Bass(mix, start + 2.5 * beat, 1.3 * beat, chord.bass + 7, 0.5 * level);
                // Styles without comping still get these chords in the opening four bars and for
                // the final chord. The notes are spread 12 ms apart, more than the jitter of 4 ms
                // either way can undo, so they sound from low to high.
                if (style.comping || lastBars || barIndex < 4) {
                    for (size_t k = 0; k < chord.voicing.size(); ++k)
                        ElectricPiano(mix, start + 0.012 * k + rng.around(0.004),
                                      lastBars ? held : 1.6 * beat, chord.voicing[k],
                                      section.level * (0.55 + rng.around(0.05)), compVoice);
                    if (!lastBars && style.comping)
                        for (size_t k = 2; k < chord.voicing.size(); ++k)
                            ElectricPiano(mix, start + 2.5 * beat + rng.around(0.006), beat,
                                          chord.voicing[k],
                                          section.level * (0.32 + rng.around(0.04)), compVoice);
                }
            }
            if (section.arpeggio && style.arpeggio && !lastBars) {
                // Steps 0 to 3 are the chord notes an octave up, and 4 is the lowest one two
                // octaves up. The voicing 55, 59, 62, 64 plays 67, 71, 74, 76, 79, 76, 74, 71.
                static const int pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};
                for (int e = 0; e < 8; ++e) {
                    const int step = pattern[e];
                    const int midi = step < 4 ? chord.voicing[static_cast<size_t>(step)] + 12
                                              : chord.voicing[0] + 24;
                    Pluck(mix, start + e * beat / 2 + rng.around(0.005), beat / 2, midi,
                          (e % 2 == 0 ? 0.32 : 0.24) + rng.around(0.03), arpVoice, rng);
                }
            }
        }
        if (section.melody > 0) {
            const std::vector<Note>& q = section.melody == 1 ? themeA : themeB;
            const std::vector<Note>& ans = section.melody == 1 ? answerA : answerB;
            // Questions and answers alternate, so an eight-bar section plays both and a four-bar
            // one stays on the open question.
            for (int p = 0; p < section.bars / 4; ++p) {
                const std::vector<Note>& phrase = p % 2 == 0 ? q : ans;
                const double pStart = t0 + p * 4 * bar;
                for (size_t k = 0; k < phrase.size(); ++k) {
                    const Note& n = phrase[k];
                    // Louder towards the middle of the phrase, a little loose in time.
                    const double arch = std::sin(kPi * (n.beat + 0.5) / 16.0);
                    // Rises from about 0.73 on the first beat to 1.05 in the middle of the phrase,
                    // before the random part.
                    const double vel = 0.7 + 0.35 * arch + rng.around(0.06);
                    // The phrase's first note is exactly on time; only the later ones wander, by
                    // up to 8 ms.
                    const double when = pStart + n.beat * beat + (k ? rng.around(0.008) : 0);
                    const double len = n.beats * beat * 0.92;
                    switch (style.lead) {
                        case Lead::ElectricPiano:
                            ElectricPiano(mix, when, len, n.midi + 12, vel, leadVoice);
                            break;
                        case Lead::Bell:
                            Bell(mix, when, len, n.midi + 12, vel, leadVoice);
                            break;
                        case Lead::Pluck:
                            Pluck(mix, when, len, n.midi + 12, vel, leadVoice, rng);
                            break;
                    }
                }
            }
        }
        // Advanced only here, since the bars and the melody above both count from the section's
        // start.
        t0 += section.bars * bar;
    }

    // The right side's lines are 23 samples longer, so its echoes fall at slightly different times
    // from the left's.
    Room left(0), right(23);
    PcmBuffer out;
    out.rate = kRate;
    out.channels = 2;
    out.samples.resize(mix.frames() * 2);
    const size_t fadeIn = At(1.0), fadeOut = At(9.0);
    double peak = 0;
    for (size_t i = 0; i < mix.frames(); ++i) {
        // A fifth of the opposite send is mixed in, so a sound panned to one side is also heard in
        // the other side's reverb.
        const float wl = left.process(mix.sendL[i] + 0.2f * mix.sendR[i]);
        const float wr = right.process(mix.sendR[i] + 0.2f * mix.sendL[i]);
        double g = 1;
        if (i < fadeIn) g = static_cast<double>(i) / fadeIn;
        const size_t fromEnd = mix.frames() - 1 - i;
        // Squaring makes the fade gentle towards the end: halfway through, the gain is 0.25. It
        // reaches exactly 0 on the last sample.
        if (fromEnd < fadeOut) {
            const double x = static_cast<double>(fromEnd) / fadeOut;
            g *= x * x;
        }
        out.samples[2 * i] = static_cast<float>(g * (mix.dryL[i] + 0.9 * wl));
        out.samples[2 * i + 1] = static_cast<float>(g * (mix.dryR[i] + 0.9 * wr));
        // Measured after the fades and the reverb, so the scaling below fits what is actually
        // output.
        peak = std::max({peak, std::fabs(static_cast<double>(out.samples[2 * i])),
                         std::fabs(static_cast<double>(out.samples[2 * i + 1]))});
    }
    // Instrument levels matter only relative to each other, since the loudest sample ends up at
    // 0.85. A silent track is left alone, as dividing by its peak would fail.
    if (peak > 0)
        for (float& s : out.samples) s = static_cast<float>(s * 0.85 / peak);
    return out;
}

}  // namespace tools
