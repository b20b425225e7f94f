/*
 * Feeds float samples to a LAME encoder and writes the bytes it returns to a file. Open sets up
 * both or neither, Append encodes block by block, and Close drains the encoder and rewrites the
 * first frame. A failed write is remembered in failed_ until the next successful Open, so the
 * result of Close covers the whole file.
 */
#include "platform/sound/mp3_file.h"

#include <lame/lame.h>

#include <algorithm>

namespace sonteq {

bool Mp3File::Open(const std::string& path, int sampleRate, int channels) {
    Close();
    if (channels < 1 || channels > 2) return false;
    lame_ = lame_init();
    if (lame_ == nullptr) return false;
    lame_set_in_samplerate(lame_, sampleRate);
    // MP3 has no sample rate above 48 kHz, so LAME resamples faster input.
    if (sampleRate > 48000) lame_set_out_samplerate(lame_, 48000);
    lame_set_num_channels(lame_, channels);
    lame_set_mode(lame_, channels == 2 ? JOINT_STEREO : MONO);
    lame_set_brate(lame_, kKbps);
    lame_set_quality(lame_, 3);
    // Makes LAME reserve the first frame for the tag that Close fills in.
    lame_set_bWriteVbrTag(lame_, 1);
    if (lame_init_params(lame_) < 0) {
        lame_close(lame_);
        lame_ = nullptr;
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        lame_close(lame_);
        lame_ = nullptr;
        return false;
    }
    channels_ = channels;
    failed_ = false;
    return true;
}

bool Mp3File::Write(const unsigned char* bytes, int count) {
    // A negative count is an error code from LAME; zero only means that it is still collecting
    // samples.
    if (count < 0) failed_ = true;
    else if (count > 0 && std::fwrite(bytes, 1, static_cast<size_t>(count), file_) != static_cast<size_t>(count))
        failed_ = true;
    return !failed_;
}

bool Mp3File::Append(const float* samples, int frames) {
    if (file_ == nullptr || frames <= 0) return file_ != nullptr;
    // LAME's worst case is 1.25 bytes per sample plus 7200: 4096 frames need 12320 bytes.
    buffer_.resize(static_cast<size_t>(frames) * 5 / 4 + 7200);
    int bytes = 0;
    if (channels_ == 2) {
        bytes = lame_encode_buffer_interleaved_ieee_float(lame_, samples, frames, buffer_.data(),
                                                          static_cast<int>(buffer_.size()));
    } else {
        bytes = lame_encode_buffer_ieee_float(lame_, samples, samples, frames, buffer_.data(),
                                              static_cast<int>(buffer_.size()));
    }
    return Write(buffer_.data(), bytes);
}

bool Mp3File::Close() {
    if (file_ == nullptr) return true;
    buffer_.resize(std::max<size_t>(buffer_.size(), 7200));
    Write(buffer_.data(), lame_encode_flush(lame_, buffer_.data(), static_cast<int>(buffer_.size())));
    // The first frame holds the length and the encoder's delay and padding: write it again.
    size_t tagBytes = lame_get_lametag_frame(lame_, buffer_.data(), buffer_.size());
    // LAME returns the size it needs when the buffer is too small, and has then copied nothing.
    if (tagBytes > 0 && tagBytes <= buffer_.size() && std::fseek(file_, 0, SEEK_SET) == 0)
        Write(buffer_.data(), static_cast<int>(tagBytes));
    // Buffered bytes may reach the disk only here, so a full disk can first show up in fclose.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    lame_close(lame_);
    lame_ = nullptr;
    return !failed_;
}

}  // namespace sonteq
