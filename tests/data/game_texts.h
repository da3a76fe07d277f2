// Composes small game data texts line by line for a given file version, so reader
// tests state only what they look at. Every optional line carries a distinctive value:
// a reader that skips or reads one line too many ends up with visibly wrong fields.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/game_reader.h"

namespace tessaly::testing {

// Version code of the data being composed; each block builder asks it which optional lines to
// write.
struct V {
    int code;
    // True from code v on, but false for 99: for 9.9, lines guarded by from are left out while
    // those guarded by fromOr99 stay.
    bool from(int v) const { return code >= v && code != 99; }
    bool fromOr99(int v) const { return code >= v; }
};

// Turns 'X.Y' into (X - 1) * 10 + Y, so '3.2' gives 22 and '1.1' gives 1; it only handles one
// digit on each side, and '9.9' maps to 99.
inline int codeOf(const std::string& version) {
    if (version == "9.9") return 99;
    return (version[0] - '1') * 10 + (version[2] - '0');
}

// Lines joined with CR LF.
struct Lines {
    std::vector<std::string> lines;
    Lines& operator<<(std::string line) {
        lines.push_back(std::move(line));
        return *this;
    }
    // Appends count copies of line, empty by default.
    Lines& repeat(int count, const std::string& line = "") {
        for (int i = 0; i < count; ++i) lines.push_back(line);
        return *this;
    }
    // Every line gets CR LF, the last one too.
    std::string str() const {
        std::string out;
        for (const std::string& l : lines) out += l + "\r\n";
        return out;
    }
};

// A labelled header line whose value starts at `column`.
inline std::string at(int column, const std::string& value) { return std::string(column - 1, '.') + value; }

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Header contents that header001 varies; the defaults give version 3.2, the 640 x 480 code and one
// action.
struct HeaderSpec {
    std::string version = "3.2";
    std::string resolution = "640";
    std::vector<std::string> booleans;
    Pairs actions{{"Use", "Use it"}};
    Pairs images, sounds, music, movies;
};

// Writes game.001 for h.version and leaves out the lines that version lacks, so line positions
// shift from version to version.
inline std::string header001(const HeaderSpec& h) {
    const V v{codeOf(h.version)};
    Lines t;
    t << h.version + " Tessaly game"
      << "ignored";
    if (v.from(8)) t << "ignored";
    t << at(16, h.resolution);
    if (v.from(6))
        t << "Arial;1;2;3;4;5;6;7;500"
          << "Serif;1;2;3;4;5;6;7;0"
          << "GameFont";
    else
        t << "ignored";
    t.repeat(2, "ignored");
    if (v.from(5)) t.repeat(3, "ignored");
    t << "ignored";
    if (v.from(7)) t << "unused";
    if (v.from(10))
        t << "True"
          << "Backdrop.PNG";
    t << at(15, "Intro");
    if (v.fromOr99(4))
        t << "Main"
          << "Overlay";
    // '3' is expected as the fade kind, and '1010011' as header flags, one character each.
    t << at(16, "3") << at(10, "1010011");
    if (v.from(11)) t << "7";
    if (v.fromOr99(2))
        t << "True"
          << "Hall";
    // '040' gives a taskbar y of 2 * 480 - 40, and 'Bar' gives the taskbar room.
    t << at(14, "040") << at(12, "Bar") << at(13, "2") << "x;hide;2";
    if (v.from(14))
        t << "True"
          << "500"
          << "50"
          << "50";
    // '123;456' holds the off and info text colours.
    t << at(14, "255") << at(15, "1") << at(19, "2") << at(13, "3") << at(16, "123;456");
    if (v.fromOr99(5))
        t << "3"
          << "1"
          << "0"
          << "5"
          << "6";
    if (v.from(15)) t << "99";
    if (v.fromOr99(5)) t << "True";
    if (v.fromOr99(16)) t << "True";
    if (v.fromOr99(17))
        t << "True"
          << "False"
          << "Coin"
          << "5"
          << "75"
          << "100";
    t << at(12, "with") << at(12, "to") << at(12, "walk to") << "ignored";
    // Boolean names are written as given; the reader derives the name and value from each.
    for (const auto& b : h.booleans) t << b;
    t << "Commands :";
    for (const auto& [key, label] : h.actions) t << key << label;
    t << "Mediapool :"
      << "ignored"
      << "Gamepool :"
      << "ignored"
      << "Images :";
    auto pairs = [&](const Pairs& p) {
        for (const auto& [name, file] : p) t << name << file;
    };
    pairs(h.images);
    t << "Sounds :";
    pairs(h.sounds);
    t << "Music :";
    pairs(h.music);
    // The movie section exists from code 3 on, but not for 99.
    if (v.from(3)) {
        t << "Movie :";
        pairs(h.movies);
    }
    return t.str();
}

// Two ignored lines and ten cursors; cursor 1 has images 1 and 3.
inline std::string cursors002() {
    Lines t;
    t << "ignored"
      << "ignored";
    for (int c = 1; c <= 10; ++c) {
        // Cursor 1 gets images named arrow1 and arrow3, and all other image lines stay empty; the
        // last two of the four lines after them are expected as the hotspot (4, 5).
        for (int i = 1; i <= 25; ++i) t << (c == 1 && (i == 1 || i == 3) ? "arrow" + std::to_string(i) : "");
        t << "3"
          << "20"
          << "4"
          << "5";
    }
    return t.str();
}

// 30 object-layout frames; frame 1 shows `image` when it is not empty.
inline void frames(Lines& t, const std::string& image) {
    // Three lines per frame: an image, an empty line and '0;0;0;0;'.
    for (int n = 1; n <= 30; ++n)
        t << (n == 1 ? image : "") << ""
          << "0;0;0;0;";
}

// State 1 frames as "image;command" lines; state 2 frame 1 is "key2.bmp".
inline std::string itemBlock(const V& v, const std::string& name, const std::vector<std::string>& state1) {
    Lines t;
    t << "//Item " + name;
    // Ten states from code 22 on and one before; each state has 25 frame lines and a delay line of
    // 15.
    for (int s = 1; s <= (v.from(22) ? 10 : 1); ++s) {
        for (int n = 1; n <= 25; ++n) {
            if (s == 1)
                t << (n <= static_cast<int>(state1.size()) ? state1[static_cast<size_t>(n - 1)] : "");
            else
                t << (s == 2 && n == 1 ? "key2.bmp;" : "");
        }
        t << "15";
    }
    return t.str();
}

inline std::string objectBlock(const V& v, const std::string& name) {
    Lines t;
    t << "//Object " + name << "40"
      << "80";
    // The 'True' line is written for every code above 0.
    if (v.code > 0) t << "True";
    for (int s = 1; s <= 10; ++s) {
        frames(t, s == 1 ? "door.bmp" : "");
        t << "6";
    }
    return t.str();
}

// State s has the anchor (s, 10 s); state 13 frame 1 has an image (idle animation).
inline std::string characterDefBlock(const V& v, const std::string& name) {
    Lines t;
    t << "//Character " + name << "255"
      << "4";
    // From code 8 on, flag lines follow, then 'Step' and, from code 20, 'Wave;Jump', whose first
    // name is expected as extraNames[1], 'wave'.
    if (v.from(8)) {
        t << "True"
          << "False";
        if (v.from(12)) t << "True";
        if (v.from(21)) t << "True";
        t << "Step";
        if (v.from(20)) t << "Wave;Jump";
        t << "4";
    }
    if (v.from(9)) t << "80";
    // Each of the 36 states has two lines, the anchor pair, 30 frames and a closing '3'.
    for (int s = 1; s <= 36; ++s) {
        t << "50"
          << "90" << std::to_string(s) << std::to_string(10 * s);
        frames(t, s == 13 ? "idle.bmp" : "");
        t << "3";
    }
    return t.str();
}

// visible defaults to 'True'; the boolean error case passes 'yes'.
inline std::string characterBlock(const std::string& name, const std::string& def, const std::string& room, int x,
                                  int y, int direction, const std::string& visible = "True") {
    Lines t;
    t << "//Rcharacter " + name << def << room << std::to_string(x) << std::to_string(y) << std::to_string(direction)
      << visible << "ignored";
    return t.str();
}

struct RoomSpec {
    std::string name = "Hall";
    std::string walkmap;
    std::vector<std::pair<std::string, std::string>> objects;  // instance, definition
};

// Writes one room for version v; placed objects follow the walkmap line, which is always written,
// even when empty.
inline std::string roomBlock(const V& v, const RoomSpec& room) {
    Lines t;
    t << "//Room " + room.name << "640"
      << "480"
      << "-1"
      << "0"
      << "10"
      << "40";
    if (v.fromOr99(5)) t << "5";
    t << "back.bmp";
    // far.bmp is expected as the parallax image.
    if (v.code > 0) t << "far.bmp";
    // This 'True' is expected to make the walkmap fine.
    if (v.fromOr99(19)) t << "True";
    // Three effect shapes of nine lines each.
    if (v.fromOr99(18))
        for (int k = 1; k <= 3; ++k)
            t << "True;True"
              << "1"
              << "Mirror"
              << "20"
              << "-5"
              << "-6"
              << "0"
              << "1;2;3;4;5;6;7;8";
    t << "True"
      << "10;20;5;2;1,5;" << room.walkmap;
    // Each placed object takes its instance name after ';;Roomobject ', then its definition name,
    // then position and setting lines.
    for (const auto& [instance, def] : room.objects)
        t << ";;Roomobject " + instance << def << "100"
          << "200"
          << "1"
          << "1"
          << "24"
          << "ignored";
    return t.str();
}

// Two ignored lines come before the script blocks.
inline std::string scripts003(const std::string& blocks) { return "ignored\r\nignored\r\n" + blocks; }

// Builds game.001 to game.003 under the base name 'game'; file004 and file005 stay as GameTexts
// leaves them.
inline GameTexts texts(const HeaderSpec& header, const std::string& world, const std::string& scripts) {
    GameTexts t;
    t.baseName = "game";
    t.file001 = header001(header);
    t.file002 = cursors002() + world;
    t.file003 = scripts003(scripts);
    return t;
}

// Line number (from 1) of the first line equal to `line`, 0 when none.
inline int lineOf(const std::string& text, const std::string& line) {
    // Splits on CR LF, so text should end with CR LF, as the output of Lines::str does.
    int number = 1;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (text.compare(pos, end - pos, line) == 0 && end - pos == line.size()) return number;
        pos = end + 2;
        ++number;
    }
    return 0;
}

}  // namespace tessaly::testing
