/*
 * Checks how applyConfigText turns the config file's lines into LaunchSwitches, how
 * applyCommandLineSwitches then adds the command-line flags, and how applyConfigFile finds the
 * file. Only the exact values "0" and "-1" on the first four lines switch away from the defaults;
 * other text, empty lines and missing lines leave them. Lines six to eight set the controller,
 * stick speed and clickables key. Flags only ever switch on, so neither the file nor the command
 * line can undo the other.
 */
#include "app/config_file.h"

#include <gtest/gtest.h>

#include "archive/temp_folder.h"

namespace tessaly {
namespace {

// The flags of the first four lines, compared as one value through the defaulted ==.
struct Switches {
    bool windowed, devMode, vsync, eax;
    bool operator==(const Switches&) const = default;
};

// A fresh LaunchSwitches each call, so every case starts from the defaults.
Switches fromText(const std::string& text) {
    LaunchSwitches s;
    applyConfigText(s, text);
    return {s.windowed, s.devMode, s.vsync, s.eax};
}

TEST(ConfigFile, LinesSwitchOnlyTheirWayAndOtherTextLeavesDefaults) {
    // Fullscreen, developer mode off, vsync and EAX on.
    const Switches defaults{false, false, true, true};
    struct Case {
        const char* text;
        Switches expected;
    };
    const Case cases[] = {
        {"", defaults},
        {"1\n0\n-1\n-1\n0\n", defaults},                              // as the dialog writes the defaults
        {"0\r\n-1\r\n0\r\n0\r\n-1\r\n", {true, true, false, false}},  // everything changed, Windows lines
        {"0", {true, false, true, true}},                             // a short file
        {"1\n-1\n", {false, true, true, true}},
        {"True\nTrue\nFalse\nFalse\n", defaults},  // only the exact numbers count
        {"00\n1\n-0\n x\n", defaults},
        {" 0 \n -1\n", {true, true, true, true}},
        {"\n\n0\n", {false, false, false, true}},
        {"1\n0\n-1\n-1\n0\n0\n0\n", defaults},  // the lines after the fifth set other things
    };
    for (const Case& c : cases) EXPECT_EQ(fromText(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ConfigFile, ControllerLinesAfterTheFifth) {
    struct Case {
        const char* text;
        bool controller;
        int stickSpeed, clickablesKey;
    };
    // "-1" on line six keeps the controller on and "0" turns it off; a speed of 5 is held at 25,
    // key names are read in any case with a trailing "\r" dropped, and unreadable lines keep speed
    // 100 and key 0.
    const Case cases[] = {
        {"1\n0\n-1\n-1\n0\n", true, 100, 0},                 // the Windows dialog's file
        {"1\n0\n-1\n-1\n0\n0\n250\ntab\n", false, 250, 9},
        {"1\n0\n-1\n-1\n0\n-1\n5\nF2\r\n", true, 25, 113},  // speed held at its least
        {"1\n0\n-1\n-1\n0\nno\nfast\nnokey\n", true, 100, 0},
    };
    for (const Case& c : cases) {
        LaunchSwitches s;
        applyConfigText(s, c.text);
        EXPECT_EQ(s.controller, c.controller) << c.text;
        EXPECT_EQ(s.stickSpeed, c.stickSpeed) << c.text;
        EXPECT_EQ(s.clickablesKey, c.clickablesKey) << c.text;
    }
}

TEST(ConfigFile, CommandLineAndFileCombineAndNothingSwitchesBack) {
    struct Case {
        const char* config;
        std::vector<bool CommandLine::*> flags;
        Switches expected;
    };
    const Case cases[] = {
        {"0\n", {}, {true, false, true, true}},
        {"1\n", {&CommandLine::window}, {true, false, true, true}},
        {"1\n", {&CommandLine::devMode}, {true, true, true, true}},  // -devmode also means a window
        {"1\n-1\n", {}, {false, true, true, true}},                  // the file's devmode alone does not
        {"1\n0\n-1\n-1\n", {&CommandLine::noVsync, &CommandLine::noEax}, {false, false, false, false}},
        {"0\n-1\n0\n0\n", {&CommandLine::window}, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        LaunchSwitches s;
        applyConfigText(s, c.config);
        CommandLine line;
        // Sets each listed CommandLine flag through its member pointer, leaving the rest false.
        for (auto flag : c.flags) line.*flag = true;
        applyCommandLineSwitches(s, line);
        EXPECT_EQ((Switches{s.windowed, s.devMode, s.vsync, s.eax}), c.expected) << c.config;
    }
}

TEST(ConfigFile, ReadFromTheDataFolderInAnyLetterCase) {
    test::TempFolder dir;
    // Upper-case "CONFIG.CFG" is still found in the given folder.
    test::writeText(dir / "CONFIG.CFG", "0\n-1\n");
    LaunchSwitches s;
    applyConfigFile(s, dir.path());
    EXPECT_TRUE(s.windowed);
    EXPECT_TRUE(s.devMode);

    LaunchSwitches none;
    // A folder without the file leaves every switch at its default.
    applyConfigFile(none, dir / "missing");
    EXPECT_FALSE(none.windowed);
}

}  // namespace
}  // namespace tessaly
