#include "app/input_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/input_replay.h"
#include "world/text.h"

namespace tessaly {

namespace {

using Lines = std::vector<std::string>;

std::string point(const InputEvent& event) { return std::to_string(event.x) + " " + std::to_string(event.y); }

Lines buttonLine(const char* kind, const InputEvent& event) {
    constexpr const char* kButtons[] = {" left ", " right ", " middle "};
    if (event.button < 1 || event.button > 3) return {};
    return {kind + std::string(kButtons[event.button - 1]) + point(event)};
}

// The replay format knows one wheel notch at a time: a line a notch.
Lines wheelLines(int notches) {
    return Lines(static_cast<size_t>(std::abs(notches)), notches > 0 ? "wheel up" : "wheel down");
}

// "type" takes the rest of its line without the blanks at its ends, so a text with a
// blank or control character at an end is written a character at a time as "char N".
Lines typedLines(const std::string& text) {
    auto plain = [](char c) { return static_cast<unsigned char>(c) > ' '; };
    if (text.empty()) return {};
    if (plain(text.front()) && plain(text.back()) && text.find('\n') == std::string::npos)
        return {"type " + cp1252ToUtf8(text)};
    Lines out;
    for (char c : text) out.push_back("char " + std::to_string(static_cast<unsigned char>(c)));
    return out;
}

Lines eventLines(const InputEvent& event) {
    switch (event.kind) {
        case InputKind::mouseMove: return {"move " + point(event)};
        case InputKind::mouseDown: return buttonLine("down", event);
        case InputKind::mouseUp: return buttonLine("up", event);
        case InputKind::wheel: return wheelLines(event.wheel);
        case InputKind::keyDown: return {"keydown " + keyNameOf(event.virtualKey)};
        case InputKind::keyUp: return {"keyup " + keyNameOf(event.virtualKey)};
        case InputKind::text: return typedLines(event.text);
        case InputKind::padDown: return {"pad " + padButtonName(event.button) + " down"};
        case InputKind::padUp: return {"pad " + padButtonName(event.button) + " up"};
        case InputKind::padStick: return {"stick " + stickName(event.button) + " " + point(event)};
        case InputKind::closeRequest: return {};
    }
    return {};
}

}  // namespace

std::vector<std::string> replayLinesOf(int64_t step, const InputEvent& event) {
    Lines lines = eventLines(event);
    for (std::string& line : lines) line = std::to_string(step) + " " + line;
    return lines;
}

std::optional<std::string> InputRecorder::open(const std::string& fileName) {
    out_.open(fileName, std::ios::binary | std::ios::trunc);
    if (!out_) return fileName + ": the recording cannot be written";
    fileName_ = fileName;
    return std::nullopt;
}

void InputRecorder::writeSeed(uint32_t seed) { writeLine("seed " + std::to_string(seed)); }

void InputRecorder::record(int64_t step, const InputEvent& event) {
    for (const std::string& line : replayLinesOf(step, event)) writeLine(line);
}

// Each line is flushed, so a recording survives the game ending in a crash or a kill;
// the first failed write is reported and the recording stops.
void InputRecorder::writeLine(const std::string& line) {
    if (!out_.is_open() || failed_) return;
    out_ << line << '\n' << std::flush;
    if (out_) return;
    failed_ = true;
    std::fprintf(stderr, "tessaly: %s: the recording cannot be written; it stops here\n", fileName_.c_str());
}

}  // namespace tessaly
