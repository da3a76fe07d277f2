// The silent service stands in for the device when there is none: for every file it must
// report the channel states the real one does. Both play the same files side by side, the
// real one on OpenAL Soft's null backend, and are asked at the same moments. (OpenAL Soft
// reads its settings once a process; ctest runs each test in a process of its own.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio_fixture.h"
#include "platform/impl/openal_audio.h"
#include "platform/impl/silent_audio.h"

namespace tessaly::test {
namespace {

using Clock = std::chrono::steady_clock;

TEST_F(AudioTest, SilentAndRealServicesReportTheSameChannelStates) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::string error;
    std::unique_ptr<AudioService> real = openDeviceAudio(false, error);
    ASSERT_NE(real, nullptr) << error;
    const auto opened = Clock::now();
    std::unique_ptr<AudioService> silent =
        makeSilentAudio([opened] { return std::chrono::duration<double>(Clock::now() - opened).count(); }, false);

    writeFile(root / "short.wav", wavBytes(44100, 1, 0.1));
    writeFile(root / "long.wav", wavBytes(22050, 2, 3.0));
    writeFile(root / "empty.wav", wavBytes(44100, 1, 0.0));
    writeFile(root / "song.mod", modBytes(2));
    struct Case {
        const char* file;
        bool loop;
        bool playingAfterHalfASecond;
    };
    const Case cases[] = {
        {"short.wav", false, false}, {"short.wav", true, true}, {"long.wav", false, true},
        {"empty.wav", false, false}, {"empty.wav", true, false}, {"song.mod", true, true},
    };
    struct Opened {
        AudioHandle real = 0, silent = 0;
    };
    std::vector<Opened> handles;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = root / c.file;
        const bool module = file.extension() == ".mod";
        ModuleOptions options;
        options.loop = c.loop;
        Opened h;
        h.real = module ? real->openModule(file, options, false) : real->openStream(file, false);
        h.silent = module ? silent->openModule(file, options, false) : silent->openStream(file, false);
        ASSERT_NE(h.real, 0u);
        ASSERT_NE(h.silent, 0u);
        EXPECT_DOUBLE_EQ(real->lengthSeconds(h.real), silent->lengthSeconds(h.silent));
        for (AudioService* service : {real.get(), silent.get()}) {
            const AudioHandle handle = service == real.get() ? h.real : h.silent;
            service->setLoop(handle, c.loop);
            service->play(handle);
        }
        handles.push_back(h);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    for (size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].file) + (cases[i].loop ? ", looped" : ""));
        EXPECT_EQ(real->playing(handles[i].real), cases[i].playingAfterHalfASecond);
        EXPECT_EQ(silent->playing(handles[i].silent), cases[i].playingAfterHalfASecond);
    }
}

}  // namespace
}  // namespace tessaly::test
