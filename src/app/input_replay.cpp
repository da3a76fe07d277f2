/*
 * Parses the --input replay format into compact records and hands them out step by step. load
 * reads the file under a 64 MB cap and passes the text to parse, which splits each line into
 * words, finds the event kind in kKinds and lets that kind's parser turn the words into one or
 * more InputEvents. append packs those into events_, with text bytes in texts_. After a stable
 * sort by step, takeDue unpacks records in order as the step count advances, moving next_ forward
 * so no event comes twice. The key-name helpers also serve recording: keyNameOf writes names that
 * virtualKeyOf reads back.
 */
#include "app/input_replay.h"

#include <algorithm>
#include <charconv>

#include "app/encoding.h"
#include "app/graphics.h"
#include "platform/files.h"
#include "world/text.h"

namespace tessaly {

namespace {

// The byte cap that load passes to readSmallFile: 64 << 20 is 67108864 bytes. It also keeps text
// offsets and lengths within the int32 fields of Packed.
constexpr size_t kMaxReplayBytes = size_t{64} << 20;

// A key name and its Windows virtual-key code. kKeys lists the documented names before the
// aliases, so keyNameOf, searching in order, writes a documented name (13 gives "return", 220
// gives "grave").
struct NamedKey {
    std::string_view name;
    int code;
};

// The names documented for --input first; the others are kept as aliases.
constexpr NamedKey kKeys[] = {
    {"backspace", 8},   {"tab", 9},       {"return", 13},   {"shift", 16},      {"ctrl", 17},     {"alt", 18},
    {"pause", 19},      {"escape", 27},   {"space", 32},    {"pageup", 33},     {"pagedown", 34}, {"end", 35},
    {"home", 36},       {"left", 37},     {"up", 38},       {"right", 39},      {"down", 40},     {"insert", 45},
    {"delete", 46},     {"kp_plus", 107}, {"kp_minus", 109}, {"grave", 220},    {"backslash", 220},
    // aliases
    {"enter", 13},      {"control", 17},  {"add", 107},     {"plus", 107},      {"subtract", 109}, {"minus", 109},
    {"console", 220},
};

// Splits at blanks and tabs into at most maxWords words, and the last allowed word takes the whole
// rest of the line, so words("5 type hi there", 3) gives "5", "type", "hi there". Surplus words
// are joined into the last one rather than dropped, which makes the parsers' word-count checks
// reject trailing extras.
std::vector<std::string_view> words(std::string_view line, size_t maxWords) {
    std::vector<std::string_view> out;
    while (!line.empty() && out.size() < maxWords) {
        line = trimView(line);
        if (line.empty()) break;
        size_t end = out.size() + 1 == maxWords ? line.size() : line.find_first_of(" \t");
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(0, end));
        line = line.substr(end);
    }
    return out;
}

// True only when the whole text is a number that fits Number: an empty text, trailing characters
// such as "12a", or an out-of-range value all give false. out is meaningful only after true.
template <class Number>
bool toNumber(std::string_view text, Number& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Each parser fills the event from the words after the step and the kind; an error
// text describes what is wrong.
using EventParser = std::string (*)(const std::vector<std::string_view>&, std::vector<InputEvent>&);

InputEvent eventOf(InputKind kind) {
    InputEvent event;
    event.kind = kind;
    return event;
}

// Reads X and Y from words at and at+1 and requires them to be the last words, so "10 move 3 4 5"
// fails. An empty return text means success.
std::string parsePoint(const std::vector<std::string_view>& w, size_t at, InputEvent& event) {
    if (w.size() != at + 2 || !toNumber(w[at], event.x) || !toNumber(w[at + 1], event.y))
        return "expected two whole numbers X Y";
    return {};
}

std::string parseMove(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    InputEvent event = eventOf(InputKind::mouseMove);
    std::string error = parsePoint(w, 2, event);
    if (error.empty()) out.push_back(event);
    return error;
}

// Shared by down and up: the button word becomes 1, 2 or 3 by its place in kButtons (left 1, right
// 2, middle 3), the same numbering the recorder writes from. The point must follow it.
std::string parseButton(InputKind kind, const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    InputEvent event = eventOf(kind);
    constexpr std::string_view kButtons[] = {"left", "right", "middle"};
    auto name = w.size() < 3 ? std::end(kButtons) : std::find(std::begin(kButtons), std::end(kButtons), w[2]);
    if (name == std::end(kButtons)) return "expected left, right or middle";
    event.button = static_cast<int>(name - std::begin(kButtons)) + 1;
    std::string error = parsePoint(w, 3, event);
    if (error.empty()) out.push_back(event);
    return error;
}

std::string parseDown(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    return parseButton(InputKind::mouseDown, w, out);
}

std::string parseUp(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    return parseButton(InputKind::mouseUp, w, out);
}

// One line is one notch: up gives +1 and down gives -1, matching the recorder's one line per
// notch.
std::string parseWheel(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    if (w.size() != 3 || (w[2] != "up" && w[2] != "down")) return "expected up or down";
    InputEvent event = eventOf(InputKind::wheel);
    event.wheel = w[2] == "up" ? 1 : -1;
    out.push_back(event);
    return {};
}

// A whole key stroke: pushes a key-down and then a key-up of the same code, which append stores as
// one record. A name virtualKeyOf does not know is tried as a display name such as "Keypad +"; in
// builds without graphics that lookup gives 0 and the line fails.
std::string parseKey(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    int code = w.size() == 3 ? virtualKeyOf(w[2]) : 0;
    if (code == 0 && w.size() == 3) code = virtualKeyByDisplayName(std::string(w[2]));
    if (code == 0) return "expected a key name such as escape, return, space, f1, a, 7, grave or kp_plus";
    InputEvent down = eventOf(InputKind::keyDown);
    down.virtualKey = code;
    InputEvent up = down;
    up.kind = InputKind::keyUp;
    out.push_back(down);
    out.push_back(up);
    return {};
}

// A key held down or let go alone, as a recording of play writes keys.
std::string parseKeyAlone(InputKind kind, const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    int code = w.size() == 3 ? virtualKeyOf(w[2]) : 0;
    if (code == 0) return "expected a key name such as escape, return, space, f1, a, 7 or vk186";
    InputEvent event = eventOf(kind);
    event.virtualKey = code;
    out.push_back(event);
    return {};
}

std::string parseKeyDown(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    return parseKeyAlone(InputKind::keyDown, w, out);
}

std::string parseKeyUp(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    return parseKeyAlone(InputKind::keyUp, w, out);
}

// The text is everything after "type", since parseLine re-splits the line so it arrives as one
// word. It is converted from UTF-8 to Windows-1252, and a character with no Windows-1252 form
// rejects the line.
std::string parseType(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    if (w.size() != 3) return "expected the text to type";
    auto text = utf8ToCp1252(w[2]);
    if (!text) return "the text is not UTF-8 or holds a character the game cannot show";
    InputEvent event = eventOf(InputKind::text);
    event.text = *text;
    out.push_back(event);
    return {};
}

// A replay-file name paired with an enum value for the controller tables below; findNamed reads
// these tables by name and nameOf reads them by value.
template <class Value>
struct Named {
    std::string_view name;
    Value value;
};

constexpr Named<PadButton> kPadButtons[] = {
    {"a", PadButton::a},
    {"b", PadButton::b},
    {"x", PadButton::x},
    {"y", PadButton::y},
    {"start", PadButton::start},
    {"back", PadButton::back},
    {"leftshoulder", PadButton::leftShoulder},
    {"rightshoulder", PadButton::rightShoulder},
    {"lefttrigger", PadButton::leftTrigger},
    {"righttrigger", PadButton::rightTrigger},
    {"dpup", PadButton::dpUp},
    {"dpdown", PadButton::dpDown},
    {"dpleft", PadButton::dpLeft},
    {"dpright", PadButton::dpRight},
};
constexpr Named<PadStick> kSticks[] = {{"left", PadStick::left}, {"right", PadStick::right}};
constexpr Named<InputKind> kPadMoves[] = {{"down", InputKind::padDown}, {"up", InputKind::padUp}};

// Linear search by exact name; nullptr when the name is absent, which callers treat as an unknown
// word.
template <class Value, size_t N>
const Value* findNamed(const Named<Value> (&table)[N], std::string_view name) {
    for (const Named<Value>& entry : table)
        if (entry.name == name) return &entry.value;
    return nullptr;
}

// Reverse lookup on the enum's int value. The first matching entry wins, and an unknown value
// gives an empty name.
template <class Value, size_t N>
std::string nameOf(const Named<Value> (&table)[N], int value) {
    for (const Named<Value>& entry : table)
        if (static_cast<int>(entry.value) == value) return std::string(entry.name);
    return {};
}

// STEP pad BUTTON down|up
std::string parsePad(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    // Exactly four words are required: step, "pad", button and direction. The direction word
    // itself picks the event kind, padDown or padUp.
    const PadButton* button = w.size() == 4 ? findNamed(kPadButtons, w[2]) : nullptr;
    const InputKind* kind = w.size() == 4 ? findNamed(kPadMoves, w[3]) : nullptr;
    if (!button || !kind)
        return "expected a controller button (a, b, x, y, start, back, leftshoulder, rightshoulder, lefttrigger, "
               "righttrigger, dpup, dpdown, dpleft, dpright) and down or up";
    InputEvent event = eventOf(*kind);
    event.button = static_cast<int>(*button);
    out.push_back(event);
    return {};
}

// STEP stick left|right X Y, each axis -32768..32767
std::string parseStick(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    // The stick name is checked first, so a bad name is reported before the numbers. parsePoint
    // then requires exactly two numbers, and the range check keeps both within a signed 16-bit
    // axis.
    const PadStick* stick = w.size() >= 3 ? findNamed(kSticks, w[2]) : nullptr;
    if (!stick) return "expected left or right";
    InputEvent event = eventOf(InputKind::padStick);
    event.button = static_cast<int>(*stick);
    if (std::string error = parsePoint(w, 3, event); !error.empty()) return error;
    auto axis = [](int v) { return v >= -32768 && v <= 32767; };
    if (!axis(event.x) || !axis(event.y)) return "stick values lie within -32768..32767";
    out.push_back(event);
    return {};
}

// One entry of kKinds: the second word of a line and the parser that reads the rest.
struct EventKind {
    std::string_view name;
    EventParser parse;
};

// One character by its Windows-1252 code, for texts "type" cannot carry (a blank).
std::string parseChar(const std::vector<std::string_view>& w, std::vector<InputEvent>& out) {
    // Only codes 1 to 255 are allowed, so a char event always carries exactly one nonzero byte.
    int code = 0;
    if (w.size() != 3 || !toNumber(w[2], code) || code < 1 || code > 255) return "expected a character code from 1 to 255";
    InputEvent event = eventOf(InputKind::text);
    event.text = std::string(1, static_cast<char>(code));
    out.push_back(event);
    return {};
}

// The event words parseLine accepts; they are matched exactly and case-sensitively against a
// line's second word.
constexpr EventKind kKinds[] = {
    {"move", parseMove},   {"down", parseDown}, {"up", parseUp},
    {"wheel", parseWheel}, {"key", parseKey},   {"type", parseType},
    {"keydown", parseKeyDown}, {"keyup", parseKeyUp}, {"char", parseChar},
    {"pad", parsePad},     {"stick", parseStick},
};

// Seed lines are the only lines without a step number, so parse checks for them before handing a
// line to parseLine.
constexpr std::string_view kSeedWord = "seed";

// Reads the step, which must be a non-negative integer, and the kind from the first two words,
// then hands all the words to that kind's parser. The first split into 16 words is only for
// finding the kind. type and key lines are split again into three, so "3 type hello world" passes
// "hello world" whole and "3 key Keypad +" passes "Keypad +".
std::string parseLine(std::string_view line, int64_t& step, std::vector<InputEvent>& out) {
    std::vector<std::string_view> w = words(line, 16);
    if (w.size() < 2 || !toNumber(w[0], step) || step < 0) return "expected a step number and an event";
    auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const EventKind& k) { return k.name == w[1]; });
    if (kind == std::end(kKinds)) return "unknown event '" + std::string(w[1]) + "'";
    // Texts and key names ("Keypad +") keep the rest of the line as one word.
    if (kind->parse == parseType || kind->parse == parseKey) w = words(line, 3);
    return kind->parse(w, out);
}

}  // namespace

// Case-insensitive: after lowering, the table is searched first. A single letter gives its
// upper-case code ("a" gives 65) and a digit its own character code ("7" gives 55). "f1" to "f12"
// give 112 to 123, and "vk1" to "vk255" give the number itself. Anything else, such as "f13" or
// "vk0", gives 0, which every caller treats as unknown.
int virtualKeyOf(std::string_view name) {
    std::string lower = toLower(name);
    for (const NamedKey& key : kKeys)
        if (key.name == lower) return key.code;
    if (lower.size() == 1 && ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9')))
        return lower[0] >= 'a' ? lower[0] - 'a' + 'A' : lower[0];
    int number = 0;
    if (lower.size() >= 2 && lower[0] == 'f' && toNumber(std::string_view(lower).substr(1), number) && number >= 1 &&
        number <= 12)
        return 111 + number;
    // Any other key by its code, as recordings write keys without a name.
    if (lower.size() >= 3 && lower.compare(0, 2, "vk") == 0 && toNumber(std::string_view(lower).substr(2), number) &&
        number >= 1 && number <= 255)
        return number;
    return 0;
}

std::string padButtonName(int button) { return nameOf(kPadButtons, button); }

std::string stickName(int stick) { return nameOf(kSticks, stick); }

// The inverse of virtualKeyOf: letters come back lower-case, 112 to 123 come back as "f1" to
// "f12", and table codes come back by their first, documented name. Anything else becomes "vkN",
// which virtualKeyOf reads back for 1 to 255.
std::string keyNameOf(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return std::string(1, static_cast<char>(virtualKey - 'A' + 'a'));
    if (virtualKey >= '0' && virtualKey <= '9') return std::string(1, static_cast<char>(virtualKey));
    if (virtualKey >= 112 && virtualKey <= 123) return "f" + std::to_string(virtualKey - 111);
    for (const NamedKey& key : kKeys)
        if (key.code == virtualKey) return std::string(key.name);
    return "vk" + std::to_string(virtualKey);
}

namespace {

// A Packed kind value marking a single record that stands for a key-down followed by a key-up of
// the same key.
constexpr uint8_t kKeyStroke = 0xFF;
// Eight bytes of step, two 4-byte coordinates, two bytes of key and two one-byte fields make 20
// bytes, padded to 24 by the 8-byte alignment of step.
static_assert(sizeof(InputReplay::Packed) == 24);

// Only the exact pair parseKey produces, down then up of one key, qualifies; separate keydown and
// keyup lines stay separate records.
bool isKeyStroke(const std::vector<InputEvent>& events) {
    return events.size() == 2 && events[0].kind == InputKind::keyDown && events[1].kind == InputKind::keyUp &&
           events[0].virtualKey == events[1].virtualKey;
}

}  // namespace

// Packs one line's events into records at step. Text bytes are appended to texts_, and the record
// keeps their offset and length, so "4 type hi" after three earlier text bytes stores x 3 and y 2.
// detail keeps the wheel value for wheel events and the button otherwise.
void InputReplay::append(int64_t step, const std::vector<InputEvent>& events) {
    if (isKeyStroke(events)) {
        events_.push_back({step, 0, 0, static_cast<uint16_t>(events[0].virtualKey), kKeyStroke, 0});
        return;
    }
    for (const InputEvent& event : events) {
        Packed packed{step, event.x, event.y, static_cast<uint16_t>(event.virtualKey), static_cast<uint8_t>(event.kind),
                      static_cast<int8_t>(event.kind == InputKind::wheel ? event.wheel : event.button)};
        if (event.kind == InputKind::text) {
            // The file is at most 64 MB, so offsets and lengths fit.
            packed.x = static_cast<int32_t>(texts_.size());
            packed.y = static_cast<int32_t>(event.text.size());
            texts_ += event.text;
        }
        events_.push_back(packed);
    }
}

// Rebuilds events from a record. A key-stroke record yields keyDown and then keyUp with the same
// key, and a text record copies its slice of texts_. Other kinds get back x, y and the detail as
// wheel or button.
void InputReplay::unpack(const Packed& packed, std::vector<InputEvent>& out) const {
    InputEvent event;
    event.virtualKey = packed.virtualKey;
    if (packed.kind == kKeyStroke) {
        event.kind = InputKind::keyDown;
        out.push_back(event);
        event.kind = InputKind::keyUp;
        out.push_back(event);
        return;
    }
    event.kind = static_cast<InputKind>(packed.kind);
    if (event.kind == InputKind::text) {
        event.text = texts_.substr(static_cast<size_t>(packed.x), static_cast<size_t>(packed.y));
    } else {
        event.x = packed.x;
        event.y = packed.y;
        (event.kind == InputKind::wheel ? event.wheel : event.button) = packed.detail;
    }
    out.push_back(std::move(event));
}

// Counts every line, blank and comment lines included, so an error names the line an editor shows.
// The first bad line stops parsing and returns nothing, so a file is accepted whole or not at all.
std::optional<InputReplay> InputReplay::parse(std::string_view text, const std::string& fileName, std::string& error) {
    InputReplay replay;
    int64_t lineNumber = 0;
    std::vector<InputEvent> events;
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = trimView(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        // A line starting with "seed" is read as a seed line. It must be exactly "seed N" with N
        // fitting 32 bits, must appear only once, and must come before any event; otherwise the
        // whole file is refused.
        if (line.substr(0, kSeedWord.size()) == kSeedWord) {
            std::vector<std::string_view> w = words(line, 3);
            uint32_t seed = 0;
            if (w.size() != 2 || w[0] != kSeedWord || !toNumber(w[1], seed) || replay.seed_ || !replay.events_.empty()) {
                error = fileName + ", line " + std::to_string(lineNumber) +
                        ": a seed line is \"seed N\" (0 to 4294967295), once, before the first event";
                return std::nullopt;
            }
            replay.seed_ = seed;
            continue;
        }
        int64_t step = 0;
        events.clear();
        std::string problem = parseLine(line, step, events);
        if (!problem.empty()) {
            error = fileName + ", line " + std::to_string(lineNumber) + ": " + problem;
            return std::nullopt;
        }
        replay.append(step, events);
    }
    // The stable sort orders records by step and keeps file order among records of the same step,
    // which takeDue relies on to return events in file order.
    auto byStep = [](const Packed& a, const Packed& b) { return a.step < b.step; };
    // Files written step by step need no sorting (nor the sort's buffer).
    if (!std::is_sorted(replay.events_.begin(), replay.events_.end(), byStep))
        std::stable_sort(replay.events_.begin(), replay.events_.end(), byStep);
    // Releases spare capacity, since a replay of millions of lines is kept for the whole run.
    replay.events_.shrink_to_fit();
    return replay;
}

// When reading fails, readSmallFile's reason is passed on after the file name. A readable file
// goes to parse under the same name, which then appears in line errors.
std::optional<InputReplay> InputReplay::load(const std::string& fileName, std::string& error) {
    std::string reason;
    const std::optional<std::string> text = readSmallFile(fileName, kMaxReplayBytes, reason);
    if (!text) {
        error = fileName + ": cannot be read as an input replay: " + reason;
        return std::nullopt;
    }
    return parse(*text, fileName, error);
}

// Unpacks every record whose step is at most stepsRun and advances next_ past them. With records
// at steps 0, 0 and 3, takeDue(0) returns both step-0 events, takeDue(2) returns none and
// takeDue(3) returns the last. Records left due by an earlier call come out on the next call.
std::vector<InputEvent> InputReplay::takeDue(int64_t stepsRun) {
    std::vector<InputEvent> due;
    while (next_ < events_.size() && events_[next_].step <= stepsRun) unpack(events_[next_++], due);
    return due;
}

// Unpacks every record without touching next_, so listing the events does not consume them. A
// key-stroke record gives two ReplayEvents with the same step.
std::vector<ReplayEvent> InputReplay::events() const {
    std::vector<ReplayEvent> all;
    std::vector<InputEvent> unpacked;
    for (const Packed& packed : events_) {
        unpacked.clear();
        unpack(packed, unpacked);
        for (InputEvent& event : unpacked) all.push_back({packed.step, std::move(event)});
    }
    return all;
}

}  // namespace tessaly
