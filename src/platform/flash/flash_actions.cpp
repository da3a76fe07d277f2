// Running a movie's action lists: the frame actions (stop, play, frame steps, jumps to
// frames and labels), the stack actions compiled movies carry for the same purposes
// (push, pop, registers, constant pools, computed jumps, tellTarget), and getURL, which
// is ignored. Any other action is skipped with one log line per movie.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/flash/flash_player.h"

namespace tessaly {

using namespace swf;

namespace {

// Values on the stack at most; pushes past it are dropped (compiled movies need a few).
constexpr size_t kMaxStackValues = 256;
constexpr size_t kRegisters = 4;

// A value on the stack. Strings point into the movie's own action records, so the stack
// holds no text of its own.
struct Value {
    enum class Kind { undefined, null, boolean, number, string };
    Kind kind = Kind::undefined;
    double number = 0;
    std::string_view text;
};

std::string hexByte(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

// A number as movies print it: whole numbers without a fraction.
std::string numberText(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::abs(n) < 1e15 && n == std::floor(n)) return std::to_string(static_cast<long long>(n));
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", n);
    return text;
}

std::string textOf(const Value& v) {
    switch (v.kind) {
    case Value::Kind::undefined: return "";
    case Value::Kind::null: return "null";
    case Value::Kind::boolean: return v.number != 0 ? "true" : "false";
    case Value::Kind::number: return numberText(v.number);
    case Value::Kind::string: return std::string(v.text);
    }
    return "";
}

// A whole string that reads as a number.
std::optional<double> numberIn(std::string_view text) {
    double n = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, n);
    if (error != std::errc{} || at != end || text.empty()) return std::nullopt;
    return n;
}

// Instance names compare without letter case, as in the movies of the first versions
// (the later ones tell case apart, but a name differing only in case is rare there).
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

struct FlashPlayer::ActionRun {
    FlashPlayer& player;
    const std::shared_ptr<TimelinePlayer>& owner;  // the timeline the list belongs to
    FrameEvents& events;
    size_t& budget;
    std::shared_ptr<TimelinePlayer> target = owner;  // null: a tellTarget found nothing
    std::vector<Value> stack{};
    const std::vector<std::string>* constants = nullptr;
    std::array<Value, kRegisters> registers{};

    using Handler = void (ActionRun::*)(const Action&);

    static const std::array<Handler, 256>& handlers() {
        static const std::array<Handler, 256> table = [] {
            std::array<Handler, 256> t{};
            t[actionStop] = &ActionRun::stop;
            t[actionPlay] = &ActionRun::play;
            t[actionNextFrame] = &ActionRun::nextFrame;
            t[actionPreviousFrame] = &ActionRun::previousFrame;
            t[actionGotoFrame] = &ActionRun::gotoFrame;
            t[actionGotoLabel] = &ActionRun::gotoLabel;
            t[actionGetUrl] = &ActionRun::getUrl;
            t[actionGetUrl2] = &ActionRun::getUrl2;
            t[actionPush] = &ActionRun::push;
            t[actionPop] = &ActionRun::pop;
            t[actionConstantPool] = &ActionRun::constantPool;
            t[actionStoreRegister] = &ActionRun::storeRegister;
            t[actionGotoFrame2] = &ActionRun::gotoFrame2;
            t[actionSetTarget] = &ActionRun::setTarget;
            t[actionSetTarget2] = &ActionRun::setTarget2;
            return t;
        }();
        return table;
    }

    void run(const ActionList& actions) {
        for (const Action& action : actions) {
            if (budget == 0) return;
            --budget;
            if (const Handler handler = handlers()[action.code]) (this->*handler)(action);
            else skipped(action);
        }
    }

    // --- The stack ---------------------------------------------------------------------
    void pushValue(Value v) {
        if (stack.size() >= kMaxStackValues) {
            player.logOnce("stack", "Flash movie " + player.name_ + ": the action stack is full; values are dropped.");
            return;
        }
        stack.push_back(v);
    }
    Value popValue() {
        if (stack.empty()) return {};
        const Value v = stack.back();
        stack.pop_back();
        return v;
    }

    void push(const Action& action) {
        for (const PushedValue& p : action.pushed) {
            if (budget == 0) return;
            --budget;
            pushValue(valueOf(p));
        }
    }
    Value valueOf(const PushedValue& p) const {
        switch (p.kind) {
        case PushedValue::Kind::string: return {Value::Kind::string, 0, p.text};
        case PushedValue::Kind::number: return {Value::Kind::number, p.number, {}};
        case PushedValue::Kind::null: return {Value::Kind::null, 0, {}};
        case PushedValue::Kind::undefined: return {};
        case PushedValue::Kind::boolean: return {Value::Kind::boolean, p.number, {}};
        case PushedValue::Kind::registerValue: return p.number < kRegisters ? registers[size_t(p.number)] : Value{};
        case PushedValue::Kind::constant:
            if (constants && p.number < constants->size()) return {Value::Kind::string, 0, (*constants)[size_t(p.number)]};
            return {};
        }
        return {};
    }
    void pop(const Action&) { popValue(); }
    void constantPool(const Action& action) { constants = &action.constants; }
    void storeRegister(const Action& action) {
        if (size_t(action.frame) < kRegisters) registers[size_t(action.frame)] = stack.empty() ? Value{} : stack.back();
    }

    // --- Timelines ---------------------------------------------------------------------
    // A jump costs the frames it replays (going back replays from the first).
    void jump(TimelinePlayer& timeline, int frame) {
        const int before = timeline.frame();
        timeline.gotoFrame(frame, events);
        const int after = timeline.frame();
        const size_t replayed = static_cast<size_t>(after < before ? after + 1 : after - before);
        budget -= std::min(budget, replayed);
    }
    // Frame index of a label, paying for the search; -1 when there is none.
    int labelled(const TimelinePlayer& timeline, const std::string& label) {
        budget -= std::min(budget, static_cast<size_t>(timeline.frameCount()));
        return timeline.labelFrame(label);
    }

    void stop(const Action&) {
        if (target) target->setPlaying(false);
    }
    void play(const Action&) {
        if (target) target->setPlaying(true);
    }
    void nextFrame(const Action&) { step(+1); }
    void previousFrame(const Action&) { step(-1); }
    void step(int by) {
        if (!target) return;
        jump(*target, target->frame() + by);
        target->setPlaying(false);
    }
    void gotoFrame(const Action& action) {
        if (target) jump(*target, action.frame);
    }
    void gotoLabel(const Action& action) {
        if (!target) return;
        const int frame = labelled(*target, action.label);
        if (frame >= 0) jump(*target, frame);
    }

    // The frame comes from the stack: a number counts from 1 (plus the scene bias), a
    // string is a label or a frame number, either after "path:" naming another timeline.
    void gotoFrame2(const Action& action) {
        const Value frame = popValue();
        std::shared_ptr<TimelinePlayer> timeline = target;
        std::optional<double> number;
        std::string label;
        if (frame.kind == Value::Kind::string) {
            std::string_view text = frame.text;
            if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
                timeline = resolve(text.substr(0, colon));
                text = text.substr(colon + 1);
            }
            number = numberIn(text);
            if (!number) label = std::string(text);
        } else if (frame.kind == Value::Kind::number || frame.kind == Value::Kind::boolean) {
            number = frame.number;
        }
        if (!timeline) return;
        int index = -1;
        if (number && std::isfinite(*number))
            index = static_cast<int>(std::clamp(std::floor(*number), -1e9, 1e9)) - 1 + action.frame;
        else if (!label.empty())
            index = labelled(*timeline, label);
        if (index < 0) return;
        jump(*timeline, index);
        timeline->setPlaying(action.play);
    }

    void setTarget(const Action& action) { target = resolve(action.label); }
    void setTarget2(const Action&) { target = resolve(textOf(popValue())); }

    // A path to a timeline, from the list's own: "/" or "_root" (or "_level0") starts at
    // the root, "_parent" or ".." goes up, "this" or "." stays, other parts name sprites
    // on the display list; "/" or "." separates them. Empty: the list's own timeline.
    std::shared_ptr<TimelinePlayer> resolve(std::string_view path) {
        std::shared_ptr<TimelinePlayer> at = owner;
        if (path.empty()) return at;
        const char separator = path.find('/') != std::string_view::npos ? '/' : '.';
        if (path.front() == '/') at = player.root_;
        while (at && !path.empty()) {
            const size_t end = std::min(path.find(separator), path.size());
            const std::string_view part = path.substr(0, end);
            path = end < path.size() ? path.substr(end + 1) : std::string_view{};
            if (part.empty() || part == "this" || (separator == '/' && part == ".")) continue;
            if (sameName(part, "_root") || sameName(part, "_level0")) at = player.root_;
            else if (sameName(part, "_parent") || (separator == '/' && part == "..")) at = parentOf(*at);
            else at = child(*at, part);
        }
        if (!at) player.logOnce("target", "Flash movie " + player.name_ + ": actions for a missing target are skipped.");
        return at;
    }
    static std::shared_ptr<TimelinePlayer> child(const TimelinePlayer& timeline, std::string_view name) {
        for (const auto& [depth, object] : timeline.displayList()) {
            (void)depth;
            if (object.sprite && sameName(object.name, name)) return object.sprite;
        }
        return nullptr;
    }
    std::shared_ptr<TimelinePlayer> parentOf(const TimelinePlayer& timeline) const {
        std::shared_ptr<TimelinePlayer> found;
        auto search = [&](auto& self, const std::shared_ptr<TimelinePlayer>& at, int nesting) -> void {
            if (found || nesting > TimelinePlayer::kMaxNesting) return;
            for (const auto& [depth, object] : at->displayList()) {
                (void)depth;
                if (!object.sprite) continue;
                if (object.sprite.get() == &timeline) found = at;
                else self(self, object.sprite, nesting + 1);
            }
        };
        search(search, player.root_, 0);
        return found;
    }

    // --- Ignored and skipped -------------------------------------------------------------
    void getUrl(const Action& action) { urlIgnored(action.label); }
    void getUrl2(const Action&) {
        popValue();  // the window
        urlIgnored(textOf(popValue()));
    }
    void urlIgnored(const std::string& url) {
        if (!player.logged_.count("getURL"))
            player.logOnce("getURL", "Flash movie " + player.name_ + ": getURL(" + url + ") is ignored.");
    }
    void skipped(const Action& action) {
        if (!player.logged_.count("action"))
            player.logOnce("action", "Flash movie " + player.name_ + ": action " + hexByte(action.code) +
                                         " and other script actions are skipped.");
    }
};

void FlashPlayer::runActions(const std::shared_ptr<TimelinePlayer>& owner, const ActionList& actions,
                             FrameEvents& events, size_t& budget) {
    ActionRun{*this, owner, events, budget}.run(actions);
}

}  // namespace tessaly
