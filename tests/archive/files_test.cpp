#include <gtest/gtest.h>

#include "platform/files.h"
#include "temp_folder.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeText;

struct ResolveCase {
    const char* input;
    const char* expected;  // relative to the base, '/'-separated; nullptr when refused
};

TEST(Files, ResolveInsideMatchesComponentsIgnoringCaseAndRefusesEscapes) {
    TempFolder base;
    writeText(base / "Data/Game.DAT", "");
    fs::create_directories(base / "Data/temp");
    writeText(base / "case/Readme", "");
    writeText(base / "case/README", "");

    const ResolveCase cases[] = {
        {"data\\game.dat", "Data/Game.DAT"},
        {"DATA/TEMP", "Data/temp"},
        {".\\data\\\\game.dat", "Data/Game.DAT"},
        {"data\\missing\\New.txt", "Data/missing/New.txt"},
        {"data\\..x", "Data/..x"},
        {"case\\Readme", "case/Readme"},  // the exact spelling wins
        {"case\\README", "case/README"},
        {"case\\readme", "case/README"},  // otherwise the first by name
        {"", ""},
        {"..\\outside", nullptr},
        {"data\\..\\..\\x", nullptr},
        {"data/..", nullptr},
        {"\\abs", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\x", nullptr},
        {"c:x", nullptr},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.input);
        std::optional<fs::path> resolved = resolveInside(base.path(), c.input);
        if (!c.expected) {
            EXPECT_EQ(resolved, std::nullopt);
            continue;
        }
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(fs::relative(*resolved, base.path()).generic_string(), fs::path(c.expected).empty() ? "." : c.expected);
    }
}

TEST(Files, FindFirstMatchingTakesTheFirstFileByName) {
    TempFolder dir;
    writeText(dir / "b.001", "");
    writeText(dir / "C.001", "");
    writeText(dir / "x.002", "");
    fs::create_directories(dir / "A.001");  // a folder, not a file

    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {{"*.001", "C.001"}, {"B.*", "b.001"}, {"*.00?", "C.001"}, {"*.003", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::optional<fs::path> found = findFirstMatching(dir.path(), c.pattern);
        if (!c.expected)
            EXPECT_EQ(found, std::nullopt);
        else
            EXPECT_EQ(found, dir.path() / c.expected);
    }
    EXPECT_EQ(findFirstMatching(dir / "missing", "*"), std::nullopt);
}

}  // namespace
}  // namespace tessaly
