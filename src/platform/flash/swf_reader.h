// Reading SWF bytes: the container (uncompressed FWS, zlib CWS, LZMA ZWS) and a bit
// reader over untrusted data. A read past the end yields zeros and marks the reader
// failed, so a parser checks `failed()` once per record instead of per field.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/flash/swf_types.h"

namespace tessaly::swf {

// The largest movie body the player inflates; bigger movies are refused.
inline constexpr uint32_t kMaxMovieBytes = 256u << 20;

struct Container {
    int version = 0;
    std::vector<uint8_t> body;  // everything after the 8-byte header, inflated
    bool truncated = false;     // the compressed stream ended before the stated length
};

// nullopt with a reason when the bytes are not a movie that can be read.
std::optional<Container> openContainer(std::span<const uint8_t> file, std::string& error);

// Inflates a zlib stream of at most maxBytes; nullopt when it is not one or is longer.
std::optional<std::vector<uint8_t>> inflateZlib(std::span<const uint8_t> data, size_t maxBytes);

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

    bool failed() const { return failed_; }
    size_t position() const { return pos_; }
    size_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    void align();  // to the next whole byte

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int16_t s16() { return static_cast<int16_t>(u16()); }
    double fixed8();   // 8.8
    double fixed16();  // 16.16
    uint32_t ubits(int count);
    int32_t sbits(int count);
    double fbits(int count) { return sbits(count) / 65536.0; }
    std::span<const uint8_t> bytes(size_t count);
    std::span<const uint8_t> rest() { return bytes(remaining()); }
    std::string string();  // zero-terminated
    void skip(size_t count) { bytes(count); }

    Rect rect();
    Matrix matrix();
    ColourTransform colourTransform(bool withAlpha);
    Rgba rgb();
    Rgba rgba();
    Rgba argb();

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    int bit_ = 0;  // bits of data_[pos_] already read (0 = byte aligned)
    bool failed_ = false;
};

}  // namespace tessaly::swf
