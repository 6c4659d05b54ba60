#include "engine/audio/vorbis_stream.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

struct Cursor {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t at = 0;
};

size_t ReadMem(void* dst, size_t size, size_t count, void* source) {
    auto* c = static_cast<Cursor*>(source);
    const size_t left = c->bytes->size() - c->at;
    const size_t n = size == 0 ? 0 : std::min(left, size * count) / size * size;
    if (n) std::memcpy(dst, c->bytes->data() + c->at, n);
    c->at += n;
    return size == 0 ? 0 : n / size;
}

int SeekMem(void* source, ogg_int64_t offset, int whence) {
    auto* c = static_cast<Cursor*>(source);
    const auto size = static_cast<ogg_int64_t>(c->bytes->size());
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(c->at)
                                            : size;
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > size) return -1;
    c->at = static_cast<size_t>(to);
    return 0;
}

long TellMem(void* source) {
    return static_cast<long>(static_cast<Cursor*>(source)->at);
}

constexpr ov_callbacks kMemoryCallbacks = {ReadMem, SeekMem, nullptr, TellMem};

// The value of a "KEY=value" comment, the key compared without case as Vorbis comments are.
std::string Tag(vorbis_comment* vc, const char* key) {
    if (!vc) return {};
    const size_t n = std::strlen(key);
    for (int i = 0; i < vc->comments; ++i) {
        const char* c = vc->user_comments[i];
        const int len = vc->comment_lengths[i];
        if (!c || len <= static_cast<int>(n) || c[n] != '=') continue;
        if (SDL_strncasecmp(c, key, n) == 0) return std::string(c + n + 1, c + len);
    }
    return {};
}

bool LooksLikeOgg(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
}

}  // namespace

std::optional<VorbisInfo> ProbeVorbis(const std::vector<uint8_t>& bytes) {
    if (!LooksLikeOgg(bytes)) return std::nullopt;
    Cursor cursor{&bytes, 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&cursor, &vf, nullptr, 0, kMemoryCallbacks) != 0) return std::nullopt;
    std::optional<VorbisInfo> out;
    if (const vorbis_info* vi = ov_info(&vf, -1); vi && vi->rate > 0 && vi->channels > 0) {
        const ogg_int64_t frames = ov_pcm_total(&vf, -1);
        out.emplace();
        out->rate = static_cast<int>(vi->rate);
        out->channels = vi->channels;
        out->frames = frames > 0 ? frames : 0;
        vorbis_comment* vc = ov_comment(&vf, -1);
        out->artist = Tag(vc, "ARTIST");
        out->license = Tag(vc, "LICENSE");
        out->title = Tag(vc, "TITLE");
    }
    ov_clear(&vf);
    return out;
}

struct VorbisStream::Impl {
    Bytes bytes;
    Cursor cursor;
    OggVorbis_File vf{};
    bool open = false;
    SDL_AudioStream* convert = nullptr;
    int inRate = 0, inChannels = 0;
    int outFrame = 0;              // bytes of one converted sample frame
    std::vector<uint8_t> pending;  // the rest of a frame a read cut in two

    ~Impl() {
        if (convert) SDL_FreeAudioStream(convert);
        if (open) ov_clear(&vf);
    }
};

std::unique_ptr<VorbisStream> VorbisStream::Open(Bytes bytes, int outRate, int outChannels) {
    constexpr SDL_AudioFormat outFormat = AUDIO_S16SYS;
    if (!bytes || !LooksLikeOgg(*bytes) || outRate <= 0 || outChannels <= 0) return nullptr;
    std::unique_ptr<VorbisStream> s(new VorbisStream());
    s->impl_ = std::make_unique<Impl>();
    Impl& m = *s->impl_;
    m.bytes = std::move(bytes);
    m.cursor = {m.bytes.get(), 0};
    if (ov_open_callbacks(&m.cursor, &m.vf, nullptr, 0, kMemoryCallbacks) != 0) return nullptr;
    m.open = true;
    const vorbis_info* vi = ov_info(&m.vf, -1);
    if (!vi || vi->rate <= 0 || vi->channels <= 0) return nullptr;
    m.inRate = static_cast<int>(vi->rate);
    m.inChannels = vi->channels;
    m.convert = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(m.inChannels), m.inRate,
                                   outFormat, static_cast<Uint8>(outChannels), outRate);
    if (!m.convert) return nullptr;
    m.outFrame = SDL_AUDIO_BITSIZE(outFormat) / 8 * outChannels;
    return s;
}

VorbisStream::~VorbisStream() = default;

// One packet's worth into the converter. At the end of the file a looping stream seeks back to
// the start; a file that gives no audio at all from its start ends even when looping, or the
// mixer's thread would spin on it.
bool VorbisStream::Refill(bool loop) {
    Impl& m = *impl_;
    char buf[8192];
    for (int attempts = 0; attempts < 2; ++attempts) {
        int bitstream = 0;
        const long got = ov_read(&m.vf, buf, sizeof buf, SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0, 2,
                                 1, &bitstream);
        if (got > 0) {
            // A chained file whose later part has another layout would be misread; ours have
            // one part, and a different one is cut short rather than played as noise.
            const vorbis_info* vi = ov_info(&m.vf, bitstream);
            if (!vi || vi->channels != m.inChannels || vi->rate != m.inRate) return false;
            return SDL_AudioStreamPut(m.convert, buf, static_cast<int>(got)) == 0;
        }
        if (got == OV_HOLE) {
            --attempts;  // a gap in the data: the next read goes on after it
            continue;
        }
        if (got < 0 || !loop) return false;
        if (ov_pcm_seek(&m.vf, 0) != 0) return false;
    }
    return false;
}

// The converter hands out whole sample frames only; a read that ends inside one keeps the
// frame's rest for the next read.
int VorbisStream::Read(uint8_t* out, int len, bool loop) {
    if (len <= 0 || !impl_) return 0;
    Impl& m = *impl_;
    int written = 0;
    const int carried = std::min(len, static_cast<int>(m.pending.size()));
    if (carried > 0) {
        std::memcpy(out, m.pending.data(), static_cast<size_t>(carried));
        m.pending.erase(m.pending.begin(), m.pending.begin() + carried);
        written = carried;
    }
    const int need = len - written;
    if (need <= 0) return written;
    const int frames = (need + m.outFrame - 1) / m.outFrame;
    while (!ended_ && SDL_AudioStreamAvailable(m.convert) < frames * m.outFrame) {
        if (!Refill(loop)) {
            SDL_AudioStreamFlush(m.convert);
            ended_ = true;
        }
    }
    const int whole = std::min(need / m.outFrame * m.outFrame,
                               SDL_AudioStreamAvailable(m.convert) / m.outFrame * m.outFrame);
    if (whole > 0) written += std::max(0, SDL_AudioStreamGet(m.convert, out + written, whole));
    const int part = len - written;
    if (part > 0 && part < m.outFrame && SDL_AudioStreamAvailable(m.convert) >= m.outFrame) {
        std::vector<uint8_t> frame(static_cast<size_t>(m.outFrame));
        if (SDL_AudioStreamGet(m.convert, frame.data(), m.outFrame) == m.outFrame) {
            std::memcpy(out + written, frame.data(), static_cast<size_t>(part));
            m.pending.assign(frame.begin() + part, frame.end());
            written += part;
        }
    }
    return written;
}

bool VorbisStream::ended() const {
    return ended_ &&
           (!impl_ || (impl_->pending.empty() && SDL_AudioStreamAvailable(impl_->convert) == 0));
}

}  // namespace engine
