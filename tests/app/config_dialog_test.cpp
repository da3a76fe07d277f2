#include "app/config_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/pixel_font.h"

#include "app/dialog_font.h"
#include "data/image_decode.h"
#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ConfigChoices read(std::string_view text) {
    auto result = readConfigChoices(text, "config.cfg");
    EXPECT_TRUE(std::holds_alternative<ConfigChoices>(result)) << std::get<std::string>(result);
    return std::holds_alternative<ConfigChoices>(result) ? std::get<ConfigChoices>(result) : ConfigChoices{};
}

// Lines 6 to 8 as written when the file has none: controller on, stick speed 100 %, no
// key for the clickable names.
const std::string kRuntimeDefaults = "-1\r\n100\r\n\r\n";

TEST(ConfigDialog, ReadsAndWritesItsLines) {
    EXPECT_EQ(configChoicesText(ConfigChoices{}), "1\r\n0\r\n-1\r\n-1\r\n0\r\n" + kRuntimeDefaults);
    const ConfigChoices c = read("0\r\n-1\r\nFalse\r\n0\r\nTrue\r\n");
    EXPECT_EQ(configChoicesText(c), "0\r\n-1\r\n0\r\n0\r\n-1\r\n" + kRuntimeDefaults);
    // Four lines are accepted; the fifth is then written as "0".
    EXPECT_EQ(configChoicesText(read("0\n0\n-1\n-1\n")), "0\r\n0\r\n-1\r\n-1\r\n0\r\n" + kRuntimeDefaults);
    // The runtime's own lines: kept as read, the speed held within 25..400 %.
    EXPECT_EQ(configChoicesText(read("1\n0\n-1\n-1\n0\n0\n900\nTab\n")),
              "1\r\n0\r\n-1\r\n-1\r\n0\r\n0\r\n400\r\ntab\r\n");
    for (const auto& [text, error] : {std::pair{"1\n0\n-1\n-1\n0\n0\nfast\n", "line 7: 'fast' is not a valid integer"},
                                      std::pair{"1\n0\n-1\n-1\n0\n0\n100\nnokey\n", "line 8: 'nokey' is not a valid key name"}}) {
        auto failed = readConfigChoices(text, "data/config.cfg");
        ASSERT_TRUE(std::holds_alternative<std::string>(failed)) << text;
        EXPECT_NE(std::get<std::string>(failed).find(error), std::string::npos) << std::get<std::string>(failed);
    }
    auto bad = readConfigChoices("1\n0\nmaybe\n", "data/config.cfg");
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    EXPECT_EQ(std::get<std::string>(bad), "data/config.cfg, line 3: 'maybe' is not a valid boolean value");
}

TEST(ConfigDialog, HideConfirmedKeepsDeveloperModeOnAndHidesTheOption) {
    ConfigDialog dialog(read("1\n-1\n-1\n-1\n0\n"));
    dialog.click(200, 316);  // Hide DEV Mode
    ASSERT_TRUE(dialog.asking());
    dialog.click(100, 250);  // Yes
    EXPECT_FALSE(dialog.asking());
    EXPECT_TRUE(dialog.choices().devOptionHidden);
    dialog.click(30, 205);  // where Dev-Mode was: hidden now, nothing changes
    dialog.click(200, 316);
    EXPECT_FALSE(dialog.asking());
    dialog.click(60, 316);  // OK
    EXPECT_TRUE(dialog.finished());
    EXPECT_EQ(configChoicesText(dialog.choices()), "1\r\n-1\r\n-1\r\n-1\r\n-1\r\n" + kRuntimeDefaults);
}

TEST(ConfigDialog, ControlsAndKeys) {
    ConfigDialog dialog(ConfigChoices{});
    dialog.click(40, 75);   // Window
    dialog.click(40, 150);  // V-Sync off
    dialog.click(40, 178);  // EAX off
    dialog.click(40, 206);  // Dev-Mode on
    dialog.click(40, 234);  // Game Controller off
    dialog.click(330, 262);  // Stick Speed +
    dialog.key('N');        // no question shown: nothing
    EXPECT_EQ(configChoicesText(dialog.choices()), "0\r\n-1\r\n0\r\n0\r\n0\r\n0\r\n125\r\n\r\n");
    for (int i = 0; i < 20; ++i) dialog.click(230, 262);  // Stick Speed -, down to its least
    EXPECT_EQ(dialog.choices().stickSpeed, 25);
    dialog.click(200, 316);
    dialog.key('N');
    EXPECT_FALSE(dialog.choices().devOptionHidden);
    dialog.key(27);  // closing the dialog is OK
    EXPECT_TRUE(dialog.finished());
}

// The columns of the band of rows [top, bottom) from x = left on with dark ink.
std::vector<int> inkColumns(const PanelPixels& p, int top, int bottom, int left) {
    std::vector<int> columns;
    for (int x = left; x < p.width; ++x)
        for (int y = top; y < bottom; ++y)
            if (p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4] < 100) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// The dialog writes with the game's built-in font, read with the game's own archive
// password; a game without one gets the pixel font.
TEST(ConfigDialog, LettersOfTheGamesBuiltInFont) {
    TempFolder game;
    GameBuilder g = test::smallGame();
    g.password = "Tessaly-Dialog-Font1";
    ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);
    const std::optional<DialogFont> font = loadDialogFont(game.path(), "game.dat");
    ASSERT_TRUE(font);
    const Rfont expected = test::builtinFont();
    EXPECT_EQ(font->height(), expected.cellHeight);
    EXPECT_EQ(font->metrics.charWidths, expected.charWidths);
    EXPECT_FALSE(fs::exists(game / "data" / "temp")) << "the game's folders stay untouched";

    // "Hardware EAX Sound" beside its check box at (16, 170): as wide as the font writes it.
    const std::string caption = "Hardware EAX Sound";
    const std::vector<int> ink = inkColumns(ConfigDialog({}, &*font).render(), 166, 190, 36);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.front(), 38);
    EXPECT_LT(ink.back(), 38 + font->width(caption));
    EXPECT_GT(ink.back(), 38 + font->width(caption.substr(0, caption.size() - 1)));

    fs::remove(game / "data" / "font.dat");
    EXPECT_FALSE(loadDialogFont(game.path(), "game.dat"));
    EXPECT_FALSE(loadDialogFont(game.path(), "../data/game.dat")) << "only the data folder";
    const std::vector<int> pixelInk = inkColumns(ConfigDialog({}).render(), 166, 190, 36);
    ASSERT_FALSE(pixelInk.empty());
    EXPECT_EQ(pixelInk.back() + 1, 38 + pixelTextWidth(caption, 2));
}

// Under the offscreen driver: clicks from an input file, a screenshot, the file written.
TEST(ConfigDialog, OnScreenHeadlessWithScreenshot) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    std::ofstream(work / "input.txt") << "0 down left 40 150\n0 up left 40 150\n";
    test::ProgramRun run = test::runInProcess({"-config", "--headless", "--input", (work / "input.txt").string(),
                                               "--screenshot", "0:" + (work / "shot.png").string(), game.path().string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(readAll(game / "data" / "config.cfg"), "1\r\n0\r\n0\r\n-1\r\n0\r\n" + kRuntimeDefaults);
    // The window shows the dialog as drawn, in the game's built-in font.
    const std::optional<Picture> shot = test::readScreenshot(work / "shot.png");
    ASSERT_TRUE(shot);
    const std::optional<DialogFont> font = loadDialogFont(game.path(), "game.dat");
    ASSERT_TRUE(font);
    ConfigDialog expected({}, &*font);
    expected.click(40, 150);
    const PanelPixels drawn = expected.render();
    ASSERT_EQ(shot->width, drawn.width);
    ASSERT_EQ(shot->height, drawn.height);
    int different = 0;
    for (size_t i = 0; i < drawn.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) different += std::abs(int(shot->rgba[i + c]) - int(drawn.rgba[i + c])) > 1;
    EXPECT_EQ(different, 0);

    std::ofstream(game / "data" / "config.cfg") << "x\n";
    run = test::runInProcess({"-config", "--headless", game.path().string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("data/config.cfg, line 1: 'x' is not a valid integer value"), std::string::npos)
        << run.errors;
}

}  // namespace
}  // namespace tessaly
