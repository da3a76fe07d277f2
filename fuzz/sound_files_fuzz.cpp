// Sound files as the game's archives deliver them: whatever the bytes, opening them as a
// stream or as a module, measuring them and decoding them must end without a crash,
// a hang or unbounded memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/impl/silent_audio.h"
#include "platform/impl/sound_decoder.h"

namespace {

// Decodes at most this much of a file: enough to reach every part of a small one.
constexpr int kMaxBlocks = 64;

void drain(tessaly::SoundDecoder& decoder) {
    std::vector<float> frames(4096 * 2);
    for (int i = 0; i < kMaxBlocks; ++i)
        if (decoder.read(frames.data(), 4096) <= 0) break;
    decoder.rewind();
    decoder.read(frames.data(), 4096);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The decoders open files by name; a memory file keeps the fuzzer off the disk.
    const int fd = memfd_create("sound", 0);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string error;
    if (auto stream = tessaly::openStreamDecoder(path, error)) drain(*stream);
    if (auto module = tessaly::openModuleDecoder(path, {true, true}, error)) {
        module->setPosition(static_cast<int>(size % 7), 0);
        drain(*module);
    }
    auto silent = tessaly::makeSilentAudio(nullptr, true);
    if (const tessaly::AudioHandle h = silent->openStream(path, true)) {
        silent->play(h);
        (void)silent->playing(h);
        (void)silent->lengthSeconds(h);
    }
    close(fd);
    return 0;
}
