/*
 * Turns a movie file into its uncompressed body and reads that body field by field. openContainer
 * checks the signature and stated length, then copies the body or inflates it with zlib or LZMA.
 * It grows its output a chunk at a time, and marks a body shorter than stated as truncated instead
 * of failing. A BitReader read past the end returns zero and sets a failure that stays, so callers
 * check failed() once after a run of reads. ColourTransform applies and composes multiply-then-add
 * colour changes.
 */
#include "platform/flash/swf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <lzma.h>
#include <zlib.h>

namespace tessaly::swf {

namespace {

uint32_t le32(std::span<const uint8_t> d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

// Output grows a chunk at a time, so a stated length larger than the data costs
// nothing until the data is really there.
constexpr size_t kChunk = 1u << 20;

// E.g. with 3 MB wanted, out grows to 1, 2 and then 3 MB as the decoder fills it.
size_t nextChunk(size_t have, size_t wanted) { return std::min(wanted, have + kChunk); }

// The raw LZMA1 stream of a ZWS movie: 5 property bytes, then data without a size field.
std::optional<std::vector<uint8_t>> inflateLzma(std::span<const uint8_t> properties, std::span<const uint8_t> data,
                                                size_t wanted, bool& truncated) {
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, properties.data(), properties.size()) != LZMA_OK)
        return std::nullopt;
    // The file states the dictionary size (up to 4 GB), and the decoder allocates it at
    // once; nothing can refer further back than the movie's own length.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    options->dict_size = static_cast<uint32_t>(
        std::clamp<size_t>(std::min<size_t>(options->dict_size, wanted), LZMA_DICT_SIZE_MIN, kMaxMovieBytes));
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret started = lzma_raw_decoder(&stream, filters);
    free(filters[0].options);
    if (started != LZMA_OK) return std::nullopt;
    std::vector<uint8_t> out;
    stream.next_in = data.data();
    stream.avail_in = data.size();
    lzma_ret result = LZMA_OK;
    size_t produced = 0;
    // All input is offered at once, with LZMA_FINISH asked for once it is used up. The loop stops
    // at wanted bytes, at stream end, on an error, or when a call with no input left produces
    // nothing.
    while (result == LZMA_OK && produced < wanted) {
        out.resize(nextChunk(produced, wanted));
        stream.next_out = out.data() + produced;
        stream.avail_out = out.size() - produced;
        result = lzma_code(&stream, stream.avail_in ? LZMA_RUN : LZMA_FINISH);
        const size_t now = out.size() - stream.avail_out;
        if (now == produced && stream.avail_in == 0) break;
        produced = now;
    }
    lzma_end(&stream);
    // An error after some output keeps that output, marked truncated when short; only a stream
    // that yields nothing returns nullopt.
    if (result != LZMA_OK && result != LZMA_STREAM_END && result != LZMA_BUF_ERROR && produced == 0) return std::nullopt;
    truncated = produced < wanted;
    out.resize(produced);
    return out;
}

std::optional<std::vector<uint8_t>> inflateInto(std::span<const uint8_t> data, size_t wanted, bool& truncated) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::vector<uint8_t> out;
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
    int result = Z_OK;
    size_t produced = 0;
    while (result == Z_OK && produced < wanted) {
        out.resize(nextChunk(produced, wanted));
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
    }
    inflateEnd(&stream);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR && produced == 0) return std::nullopt;
    truncated = produced < wanted;
    out.resize(produced);
    return out;
}

}  // namespace

// Unlike a container body, a short result is refused here: the data must inflate to at least
// maxBytes bytes, and exactly maxBytes are kept.
std::optional<std::vector<uint8_t>> inflateZlib(std::span<const uint8_t> data, size_t maxBytes) {
    bool truncated = false;
    auto out = inflateInto(data, maxBytes, truncated);
    if (!out || truncated) return std::nullopt;
    return out;
}

std::optional<Container> openContainer(std::span<const uint8_t> file, std::string& error) {
    // Bytes 0 to 2 are the signature and byte 3 is the version. Bytes 4 to 7 are the little-endian
    // length of the whole uncompressed file.
    if (file.size() < 8 || file[1] != 'W' || file[2] != 'S' || (file[0] != 'F' && file[0] != 'C' && file[0] != 'Z')) {
        error = "not a Flash movie";
        return std::nullopt;
    }
    Container c;
    c.version = file[3];
    const uint32_t length = le32(file, 4);
    // length < 8 is tested first so that length - 8 cannot wrap; a stated 1000 gives a wanted body
    // of 992 bytes.
    if (length < 8 || length - 8 > kMaxMovieBytes) {
        error = "stated length " + std::to_string(length) + " is out of range";
        return std::nullopt;
    }
    const size_t wanted = length - 8;
    const auto payload = file.subspan(8);
    std::optional<std::vector<uint8_t>> body;
    switch (file[0]) {
    case 'F':
        body.emplace(payload.begin(), payload.begin() + std::min(payload.size(), wanted));
        c.truncated = payload.size() < wanted;
        break;
    case 'C':
        body = inflateInto(payload, wanted, c.truncated);
        break;
    default:
        // The payload's first four bytes are passed over; five property bytes follow, then the
        // stream. A shorter payload leaves body empty, and the read fails below.
        if (payload.size() < 9) break;
        body = inflateLzma(payload.subspan(4, 5), payload.subspan(9), wanted, c.truncated);
        break;
    }
    if (!body) {
        error = "its compressed data cannot be read";
        return std::nullopt;
    }
    c.body = std::move(*body);
    return c;
}

// --- Bits and bytes ----------------------------------------------------------------

uint8_t BitReader::u8() {
    // Byte reads drop any partly read byte first. A read at the end sets the failure, which then
    // stays.
    align();
    if (failed_ || pos_ >= data_.size()) {
        failed_ = true;
        return 0;
    }
    return data_[pos_++];
}

uint16_t BitReader::u16() {
    const uint16_t low = u8();
    return static_cast<uint16_t>(low | u8() << 8);
}

uint32_t BitReader::u32() {
    const uint32_t low = u16();
    return low | uint32_t(u16()) << 16;
}

// 8.8 fixed point: 0x0180 is 384, giving 1.5. fixed16 is 16.16, so 0x00018000 also gives 1.5.
double BitReader::fixed8() { return s16() / 256.0; }
double BitReader::fixed16() { return static_cast<int32_t>(u32()) / 65536.0; }

void BitReader::align() {
    if (bit_ == 0) return;
    bit_ = 0;
    ++pos_;
}

uint32_t BitReader::ubits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        if (failed_ || pos_ >= data_.size()) {
            failed_ = true;
            return 0;
        }
        // Bits come most significant first: from byte 0xB0, ubits(3) gives 101, that is 5.
        value = value << 1 | ((data_[pos_] >> (7 - bit_)) & 1u);
        if (++bit_ == 8) {
            bit_ = 0;
            ++pos_;
        }
    }
    return value;
}

int32_t BitReader::sbits(int count) {
    if (count == 0) return 0;
    const uint32_t value = ubits(count);
    // For count 5, value 30 (11110) has its top bit set and becomes -2; a 32-bit value needs no
    // extension.
    if (count < 32 && (value >> (count - 1)) & 1u) return static_cast<int32_t>(value | ~((1u << count) - 1));
    return static_cast<int32_t>(value);
}

std::span<const uint8_t> BitReader::bytes(size_t count) {
    align();
    if (failed_ || count > data_.size() - pos_) {
        failed_ = true;
        return {};
    }
    const auto out = data_.subspan(pos_, count);
    pos_ += count;
    return out;
}

std::string BitReader::string() {
    align();
    std::string out;
    // Reads up to the NUL; a string without one fails the reader and returns what was read.
    while (!failed_) {
        const uint8_t c = u8();
        if (c == 0) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

Rect BitReader::rect() {
    align();
    // A 5-bit width is shared by the four signed fields, and the rect ends on a byte boundary.
    const int bits = static_cast<int>(ubits(5));
    Rect r;
    r.xMin = sbits(bits);
    r.xMax = sbits(bits);
    r.yMin = sbits(bits);
    r.yMax = sbits(bits);
    align();
    return r;
}

Matrix BitReader::matrix() {
    align();
    Matrix m;
    // The scale pair and the rotate pair each follow a presence bit and their own 5-bit width, and
    // they stay at Matrix's defaults when absent. The translation is always present.
    if (ubits(1)) {
        const int bits = static_cast<int>(ubits(5));
        m.a = fbits(bits);
        m.d = fbits(bits);
    }
    if (ubits(1)) {
        const int bits = static_cast<int>(ubits(5));
        m.b = fbits(bits);
        m.c = fbits(bits);
    }
    const int bits = static_cast<int>(ubits(5));
    m.tx = sbits(bits);
    m.ty = sbits(bits);
    align();
    return m;
}

ColourTransform BitReader::colourTransform(bool withAlpha) {
    align();
    ColourTransform t;
    // The add flag comes before the multiply flag, but multipliers are read first. They are 8.8,
    // so 256 means 1. Without alpha, the fourth entries keep their defaults.
    const bool hasAdd = ubits(1), hasMul = ubits(1);
    const int bits = static_cast<int>(ubits(4));
    const int channels = withAlpha ? 4 : 3;
    if (hasMul)
        for (int i = 0; i < channels; ++i) t.mul[i] = sbits(bits) / 256.0;
    if (hasAdd)
        for (int i = 0; i < channels; ++i) t.add[i] = sbits(bits);
    align();
    return t;
}

Rgba BitReader::rgb() {
    Rgba c;
    c.r = u8();
    c.g = u8();
    c.b = u8();
    return c;
}

Rgba BitReader::rgba() {
    Rgba c = rgb();
    c.a = u8();
    return c;
}

Rgba BitReader::argb() {
    Rgba c;
    c.a = u8();
    c.r = u8();
    c.g = u8();
    c.b = u8();
    return c;
}

// --- Colour transforms ------------------------------------------------------------

Rgba ColourTransform::apply(Rgba c) const {
    auto channel = [&](uint8_t v, int i) {
        // Multiply, add, round and clamp: 200 times 1.5 minus 10 gives 290, clamped to 255.
        return static_cast<uint8_t>(std::clamp(std::lround(v * mul[i] + add[i]), 0L, 255L));
    };
    return {channel(c.r, 0), channel(c.g, 1), channel(c.b, 2), channel(c.a, 3)};
}

ColourTransform ColourTransform::operator*(const ColourTransform& inner) const {
    ColourTransform t;
    for (int i = 0; i < 4; ++i) {
        t.mul[i] = mul[i] * inner.mul[i];
        // The product applies inner first, then this: (v·mi + ai)·m + a equals v·(m·mi) + (ai·m +
        // a).
        t.add[i] = inner.add[i] * mul[i] + add[i];
    }
    return t;
}

}  // namespace tessaly::swf
