// Sound channels the engine keeps: the sound-effect cache, the speech voices, the loop
// slots and the two music sides, with the music cross-fade and ducking state, reverb,
// video and Flash. The audio service (platform/audio.h) owns what the handles name.
#pragma once

#include <cstdint>
#include <string>

#include "world/records.h"

namespace tessaly {

// One channel as the engine remembers it: the service handle, the name it plays and
// the file's own rate, which re-pitching scales.
struct SoundChannel {
    std::string name;
    uint32_t handle = 0;  // AudioHandle; 0 none
    double baseFrequency = 0.0;
    int volume = 100;  // percent, as last set
    bool loop = false;
};

// A music side holds a stream or a module; volumes go to both.
struct MusicSide {
    SoundChannel stream;
    SoundChannel module;
};

struct AudioState {
    // Sound effects, most recently played first.
    Array1<SoundChannel, 10> cache;
    // Speech voices and loop slots, used in turn; the counters name the last one used.
    Array1<SoundChannel, 5> voices;
    int voiceCounter = 3;
    Array1<SoundChannel, 5> loops;
    int loopCounter = 1;

    // Music: side 1 is A, side 2 is B. balance +1000 = only A heard, -1000 only B.
    Array1<MusicSide, 2> music;
    int musicBalance = 1000;
    int musicBalanceTarget = 1000;
    int musicFadeStep = 20;
    int musicVolume = 1000;        // target, 0..1000
    int playedMusicVolume = 1000;  // moves toward musicVolume
    Array1<int, 2> appliedPercent{{-1, -1}};
    double musicLevel = 1.0;  // ducking under voices
    std::string currentMusic;
    int speechVolume = 100;
    bool voiceActive = false;

    // Reverb.
    bool eaxAvailable = false;
    bool eaxEnabled = false;
    std::string reverbName = "off";

    // The step rate the channels were last pitched for.
    double pitchedRate = 50.0;

    // Video shown over the game, and the Flash movie with its rectangle (game pixels).
    std::string videoName;
    int videoX = 0, videoY = 0, videoWidth = 0, videoHeight = 0;
    bool flashPlaying = false;
    std::string flashName;
    int flashX = 0, flashY = 0, flashWidth = 0, flashHeight = 0;
    bool flashPressed = false;  // a press inside the movie: its release goes there too
};

}  // namespace tessaly
