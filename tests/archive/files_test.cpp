/*
 * Tests the file helpers the program uses on game folders: resolving Windows-style relative names
 * inside a base folder while ignoring case, finding the first file that matches a wildcard,
 * writing a file through a ".tmp" sibling, and reading small regular files. Each test makes its
 * own TempFolder, plants files, links or a FIFO in it, then runs a table of cases. SCOPED_TRACE
 * labels each case so that a failure names the input that caused it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/files.h"
#include "temp_folder.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeText;

// A null expected value means resolveInside must return nothing for that input.
struct ResolveCase {
    const char* input;
    const char* expected;  // relative to the base, '/'-separated; nullptr when refused
};

TEST(Files, ResolveInsideMatchesComponentsIgnoringCaseAndRefusesEscapes) {
    TempFolder base;
    writeText(base / "Data/Game.DAT", "");
    fs::create_directories(base / "Data/temp");
    writeText(base / "case/Readme", "");
    // These two names differ only in case, so the table below can check which one wins when a name
    // matches both.
    writeText(base / "case/README", "");

    // Backslashes, doubled separators and "." parts are accepted, and parts that do not exist are
    // kept as written. A part such as "..x" is a plain name, not a step up. Any ".." that rises to
    // or above the base, any rooted path and any drive letter is refused, even "data/..", which
    // would end at the base itself.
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
        // An empty expected value stands for the base itself, and fs::relative reports that as
        // ".".
        EXPECT_EQ(fs::relative(*resolved, base.path()).generic_string(), fs::path(c.expected).empty() ? "." : c.expected);
    }
}

// "First by name" is byte order, so "C.001" comes before "b.001". Matching ignores case ("B.*"
// finds b.001), "?" stands for one character, and the folder A.001 is skipped although it would
// sort first. A folder that does not exist gives nothing and does not throw.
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

// The whole file read as raw bytes, so the test compares exact contents.
std::string textOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whatever lies under the temporary name, the write never reaches another file: a planted
// link (to a file or a missing one) and other kinds are refused, a stale plain file is
// replaced; a link at the final name is replaced itself.
TEST(Files, AtomicWriteNeverFollowsALink) {
    // `written` says whether the new contents are expected to replace the old save. When it is
    // false, an error naming the temporary file is expected instead.
    struct Case {
        const char* label;
        void (*plant)(const fs::path& temporary, const fs::path& victim);
        bool written;
    };
    const Case cases[] = {
        {"link to a file", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v, t); }, false},
        {"link to a missing file", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v.string() + "x", t); },
         false},
        {"directory", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }, false},
        {"stale plain file", [](const fs::path& t, const fs::path&) { writeText(t, "half a save"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const fs::path target = folder / "save.005", victim = folder / "victim";
        writeText(victim, "precious");
        writeText(target, "old save");
        // The obstacle sits at the target's name plus ".tmp", the temporary name
        // writeFileAtomically uses.
        c.plant(folder / "save.005.tmp", victim);
        const std::optional<std::string> error = writeFileAtomically(target, "new save");
        EXPECT_EQ(textOf(victim), "precious");
        // In the "missing file" case, following the link would create "victimx", so that file must
        // not exist afterwards.
        EXPECT_FALSE(fs::exists(folder / "victimx"));
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(textOf(target), c.written ? "new save" : "old save");
        EXPECT_EQ(error.has_value(), !c.written);
        if (error) {
            EXPECT_NE(error->find("save.005.tmp"), std::string::npos) << *error;
        }
    }

    // A link at the final name is not written through. It is replaced by a regular file, and the
    // file it pointed to stays untouched.
    TempFolder folder;
    writeText(folder / "victim", "precious");
    fs::create_symlink(folder / "victim", folder / "saves.ini");
    EXPECT_EQ(writeFileAtomically(folder / "saves.ini", "names"), std::nullopt);
    EXPECT_EQ(textOf(folder / "victim"), "precious");
    EXPECT_EQ(textOf(folder / "saves.ini"), "names");
    EXPECT_FALSE(fs::is_symlink(folder / "saves.ini"));
}

// A FIFO, a device or an oversized file under a name the program reads is refused at
// once with its reason; the FIFO case would block in open() before.
TEST(Files, ReadSmallFileTakesOnlyRegularFilesWithinTheLimit) {
    // The limit below is 4096, so "large" at 4097 bytes is one byte over it.
    TempFolder folder;
    writeText(folder / "small", "12345");
    writeText(folder / "large", std::string(4097, 'x'));
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    // Both links are judged by what they point to: the link to "small" is read, and the link to
    // the device /dev/zero is refused.
    fs::create_symlink("/dev/zero", folder / "zero");
    fs::create_symlink(folder / "small", folder / "link");
    struct Case {
        const char* name;
        const char* contents;  // nullptr: refused with the reason below
        const char* reason;
    };
    const Case cases[] = {
        {"small", "12345", ""},
        {"link", "12345", ""},
        {"large", nullptr, "larger than 4 KB"},
        {"fifo", nullptr, "not a regular file"},
        {"zero", nullptr, "not a regular file"},
        {"missing", nullptr, "No such file"},
        {".", nullptr, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // On refusal, the reason goes into `error`. For a missing file it is the system's own
        // text, hence the check for "No such file".
        const std::optional<std::string> text = readSmallFile(folder / c.name, 4096, error);
        if (c.contents) {
            ASSERT_TRUE(text) << error;
            EXPECT_EQ(*text, c.contents);
        } else {
            EXPECT_FALSE(text);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace tessaly
