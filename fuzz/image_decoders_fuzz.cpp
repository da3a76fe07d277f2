// Fuzzes the picture decoders. Every decoder sees every input (TGA has no signature, the
// others refuse foreign data at once). Seeds: the files in tests/fixtures/images.
#include <cstddef>
#include <cstdint>

#include "data/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tessaly::Bytes bytes(data, size);
    auto colour = tessaly::decodeJpeg(bytes);
    tessaly::decodeBmp(bytes);
    tessaly::decodeTga(bytes);
    tessaly::decodeGif(bytes);
    auto png = tessaly::decodePng(bytes);
    // A ".pnj" pair whose halves differ in size.
    if (colour && png) tessaly::opacityFromBlue(*colour, *png);
    return 0;
}
