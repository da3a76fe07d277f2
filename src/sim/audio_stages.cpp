#include "sim/audio_stages.h"

#include <algorithm>
#include <cmath>

#include "data/sounds.h"
#include "platform/flash.h"
#include "platform/video.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr double kDuckedLevel = 0.28;

bool anyoneSpeaking(const Engine& engine) {
    if (engine.schedule.offSpeechTicks > 0) return true;
    return std::any_of(engine.characters.begin(), engine.characters.end(),
                       [](const Rroomchar& c) { return c.speechTicks > 0; });
}

int rounded(double value) { return static_cast<int>(roundHalfEven(value)); }

// The side values 0..100 of A (side 1) and B (side 2) for a balance and played volume.
int sideValue(int side, int balance, int volume) {
    const int share = side == 1 ? rounded((balance + 1000) / 20.0) : -rounded((balance - 1000) / 20.0);
    return std::clamp(rounded(static_cast<double>(share) * volume / 1000.0), 0, 100);
}

void applyPercent(Engine& engine, int side, int percent) {
    AudioState& a = engine.audio;
    a.appliedPercent[side] = percent;
    setChannelVolume(engine, a.music[side].stream, percent);
    setChannelVolume(engine, a.music[side].module, percent);
}

// The percentage a side is heard at: its value under the ducking level; a fading side
// whose product falls below 25 keeps at most 25.
int heardPercent(int value, double level) {
    const int product = rounded(value * level);
    return product < 25 ? std::min(value, 25) : product;
}

void stopSide(Engine& engine, int side) {
    stopChannel(engine, engine.audio.music[side].stream);
    stopChannel(engine, engine.audio.music[side].module);
}

}  // namespace

void advanceVideo(Engine& engine) {
    if (engine.sim.videoTicksLeft > 0 && engine.services.video) engine.services.video->advance();
    // The Flash movie's time is the game's: a step is 1/50 s of it, so slow motion and
    // the speed factor carry over. The built-in menu holds it.
    if (engine.audio.flashPlaying && engine.services.flash && !engine.sim.menuOpen) engine.services.flash->advanceStep();
}

void repitchForStepRate(Engine& engine) { repitchChannels(engine); }

void advanceMusicDucking(Engine& engine) {
    AudioState& a = engine.audio;
    if (!anyoneSpeaking(engine)) a.voiceActive = false;
    if (!engine.header.musicDucking) return;
    double& level = a.musicLevel;
    if (a.voiceActive) {
        if (level > kDuckedLevel) level -= 0.07;
        if (level < 0.3) level = kDuckedLevel;
    } else {
        if (level < 1.0) level += 0.004;
        if (level > 1.0) level = 1.0;
    }
}

void advanceMusicCrossFade(Engine& engine) {
    AudioState& a = engine.audio;
    const int step = std::max(0, a.musicFadeStep);
    if (a.playedMusicVolume != a.musicVolume) {
        const int difference = a.musicVolume - a.playedMusicVolume;
        a.playedMusicVolume += std::clamp(difference, -step, step);
        // A settled balance is nudged so that it moves again and the volume is applied.
        if (a.musicBalance == 1000) a.musicBalance = 999;
        if (a.musicBalance == -1000) a.musicBalance = -999;
    }
    if (a.musicBalance != a.musicBalanceTarget) {
        const bool rising = a.musicBalance < a.musicBalanceTarget;
        const int fadingSide = rising ? 2 : 1;
        const int next = rising ? a.musicBalance + step : a.musicBalance - step;
        if (rising ? next >= a.musicBalanceTarget : next <= a.musicBalanceTarget) {
            a.musicBalance = a.musicBalanceTarget;
            stopSide(engine, fadingSide);
        } else {
            a.musicBalance = next;
        }
        for (int side = 1; side <= 2; ++side) {
            const int value = sideValue(side, a.musicBalance, a.playedMusicVolume);
            const int product = rounded(value * a.musicLevel);
            applyPercent(engine, side, side == fadingSide && product < 25 ? std::min(value, 25) : product);
        }
    }
    for (int side = 1; side <= 2; ++side) {
        const int value = sideValue(side, a.musicBalance, a.playedMusicVolume);
        if (rounded(value * a.musicLevel) != a.appliedPercent[side])
            applyPercent(engine, side, heardPercent(value, a.musicLevel));
    }
}

}  // namespace tessaly
