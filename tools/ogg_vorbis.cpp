/*
 * Turns interleaved float PCM into an Ogg Vorbis byte vector in memory, and separately saves bytes
 * to disk. Samples pass through libvorbis's analysis state into blocks, then packets, which the
 * Ogg stream gathers into pages that are appended to the result. The three header packets must go
 * in before any audio. The two public functions share no state, so a caller has to check for an
 * empty encoding before writing it.
 */
#include "tools/ogg_vorbis.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tools {

namespace {

// Copies at once, because a page only points into memory owned by the stream, which later calls on
// that stream may reuse.
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOggVorbis(
    const PcmBuffer& pcm, float quality,
    const std::vector<std::pair<std::string, std::string>>& comments) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Rejected settings give an empty vector; only info exists yet, so only it is cleared.
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const auto& [key, value] : comments)
        vorbis_comment_add_tag(&vc, key.c_str(), value.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x54455353);  // fixed, so the output is reproducible

    ogg_packet header, headerComments, headerCode;
    vorbis_analysis_headerout(&dsp, &vc, &header, &headerComments, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComments);
    ogg_stream_packetin(&os, &headerCode);
    ogg_page page;
    // The headers get pages of their own, so audio starts on a fresh page as decoders expect.
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

    const std::size_t frames = pcm.frames();
    const std::size_t step = 1024;
    bool eos = false;
    // For 2500 frames the passes take 1024, 1024, 452 and then 0; the zero pass signals the end
    // and drains what the encoder still holds.
    for (std::size_t at = 0; !eos;) {
        const std::size_t n = std::min(step, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // Splits interleaved samples into one array per channel: in stereo, frame 1024 of
            // channel 1 is sample 2049.
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < pcm.channels; ++c)
                    buffer[c][i] = pcm.samples[(at + i) * static_cast<std::size_t>(pcm.channels) +
                                               static_cast<std::size_t>(c)];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // Pushes out a last, partly filled page, then ends the loop even if no page carried the
        // end mark.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) {
                Append(out, page);
                if (ogg_page_eos(&page)) eos = true;
            }
            eos = true;
        }
    }
    // info goes last because the analysis state keeps a pointer to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&info);
    return out;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    // A sibling of the target, so the rename stays within one directory.
    const std::filesystem::path tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // On failure the existing target is untouched, but the temporary file stays behind.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", tmp.string().c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::fprintf(stderr, "cannot replace %s: %s\n", path.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

}  // namespace tools
