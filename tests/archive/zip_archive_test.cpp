/*
 * Tests that ZipArchiveService::extract unpacks only the entries its wildcard patterns name,
 * checks the password and keeps every file inside the target folder. It also checks that damaged
 * input, size limits and a stop flag end the run with an error that starts with the archive's file
 * name and leave no file behind. Archives come from three makers: Info-ZIP's zip command run
 * through std::system, writeZip, and test::writeZeroArchive. Each test checks the returned ok,
 * error, extracted and refused fields against what filesBelow finds on disk, in a fresh
 * TempFolder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/impl/zip_archive.h"
#include "platform/impl/zip_writer.h"
#include "temp_folder.h"
#include "zip_bomb.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::filesBelow;
using test::readText;
using test::TempFolder;
using test::writeText;
using Files = std::vector<std::string>;

// An archive made by Info-ZIP with traditional encryption, as authoring tools make them.
fs::path makeInfoZipArchive(const TempFolder& folder, const std::string& password) {
    // The names mix upper and lower case and one sits in a subfolder, so the tests can match a
    // pattern ignoring case and a wildcard that reaches into a folder.
    writeText(folder / "src/Hello.TXT", "hello");
    writeText(folder / "src/sub/Data.001", "first");
    writeText(folder / "src/other.bin", "other");
    fs::path archive = folder / "game.dat";
    // The command runs inside src, so the stored names are relative (Hello.TXT, sub/Data.001,
    // other.bin), and -r brings in the contents of sub.
    std::string command = "cd '" + (folder / "src").string() + "' && zip -q -r -P '" + password + "' '" +
                          archive.string() + "' Hello.TXT sub other.bin";
    // A non-zero exit status means no archive was made, usually because the zip command is not on
    // the PATH.
    EXPECT_EQ(std::system(command.c_str()), 0) << "Info-ZIP's zip is needed (scripts/install-deps.sh)";
    return archive;
}

// The same seed always gives the same bytes, so a failing test can be repeated exactly.
std::string noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random() % 7);  // compressible but not trivially
    return data;
}

// other.bin matches neither pattern, so it must stay out of the target.
TEST(ZipArchive, InfoZipArchiveIsMatchedByWildcardIgnoringCase) {
    TempFolder folder;
    fs::path archive = makeInfoZipArchive(folder, "secret");
    fs::path target = folder / "out";
    ZipArchiveService service;

    ExtractResult result = service.extract(archive, {"HELLO.txt", "*.001"}, target, "secret");

    ASSERT_TRUE(result.ok) << result.error;
    // The expected lists here and below are in byte order, with '/' between folders.
    EXPECT_EQ(filesBelow(target), (Files{"Hello.TXT", "sub/Data.001"}));
    EXPECT_EQ(readText(target / "Hello.TXT"), "hello");
    EXPECT_EQ(readText(target / "sub/Data.001"), "first");
    EXPECT_TRUE(result.refused.empty());
}

TEST(ZipArchive, WrongOrMissingPasswordNamesTheArchiveAndLeavesNoFile) {
    TempFolder folder;
    fs::path archive = makeInfoZipArchive(folder, "secret");
    // Both a wrong password and no password at all must fail the same way.
    for (const std::string password : {"hunter2-x", ""}) {
        SCOPED_TRACE("password '" + password + "'");
        fs::path target = folder / "out";
        ExtractResult result = ZipArchiveService().extract(archive, {"*"}, target, password);

        EXPECT_FALSE(result.ok);
        // rfind(prefix, 0) == 0 is a starts-with check, because the rest of the message names the
        // entry.
        EXPECT_EQ(result.error.rfind("game.dat: wrong password or corrupt entry '", 0), 0u) << result.error;
        if (!password.empty()) {
            // The error text must not repeat the password that was tried.
            EXPECT_EQ(result.error.find(password), std::string::npos);
        }
        EXPECT_TRUE(result.extracted.empty());
        EXPECT_EQ(filesBelow(target), Files{});
    }
}

TEST(ZipArchive, EntriesLeavingTheTargetAreRefusedAndTheOthersExtracted) {
    TempFolder folder;
    fs::path archive = folder / "gfx.dat";
    // "sub/../inside" would land inside the target, but a ".." is refused wherever it stands.
    Files hostile = {"../evil",      "..\\evil2",       "/abs", "\\abs2", "C:\\drive.txt", "sub/../../evil3",
                     "a\\..\\..\\evil4", "sub/../inside"};
    // The two good entries come first, so the test also shows that refusing the others does not
    // stop them.
    std::vector<ZipEntry> entries = {{"good.txt", "good"}, {"dir\\nested.txt", "nested"}};
    for (const std::string& name : hostile) entries.push_back({name, "bad"});
    // writeZip returns no value on success and an error otherwise.
    ASSERT_EQ(writeZip(archive, entries, "pw"), std::nullopt);
    fs::path target = folder / "area/out";

    ExtractResult result = ZipArchiveService().extract(archive, {"*"}, target, "pw");

    EXPECT_TRUE(result.ok) << result.error;
    // The refused list keeps the order of the archive, so it equals hostile exactly.
    EXPECT_EQ(result.refused, hostile);
    EXPECT_EQ(result.extracted, (Files{"good.txt", "dir/nested.txt"}));
    // The check covers the parent "area", so anything that escaped one level up from out would
    // show.
    EXPECT_EQ(filesBelow(folder / "area"), (Files{"out/dir/nested.txt", "out/good.txt"}));
    EXPECT_TRUE(fs::is_directory(target / "dir")) << "backslashes separate folders";
    EXPECT_FALSE(fs::exists("/abs"));
}

// The symlink target/link points outside, so "link/x.wav" would be written through it if only the
// names were checked.
TEST(ZipArchive, EntryThroughALinkOutOfTheTargetIsRefused) {
    TempFolder folder;
    fs::path archive = folder / "sfx.dat";
    ASSERT_EQ(writeZip(archive, {{"link/x.wav", "bad"}, {"y.wav", "good"}}, ""), std::nullopt);
    fs::path target = folder / "out";
    fs::create_directories(target);
    fs::create_directories(folder / "outside");
    fs::create_directory_symlink(folder / "outside", target / "link");

    ExtractResult result = ZipArchiveService().extract(archive, {"*.wav"}, target, "");

    EXPECT_EQ(result.refused, Files{"link/x.wav"});
    EXPECT_EQ(result.extracted, Files{"y.wav"});
    EXPECT_EQ(filesBelow(folder / "outside"), Files{});
}

TEST(ZipArchive, UnreadableArchivesGiveAnErrorNamingThem) {
    TempFolder folder;
    fs::path good = folder / "good.dat";
    // 5000 bytes of noise make the archive big enough that cutting it in half removes its end
    // record.
    ASSERT_EQ(writeZip(good, {{"a.txt", noise(5000, 1)}}, "pw"), std::nullopt);
    std::string bytes = readText(good);
    writeText(folder / "truncated.dat", bytes.substr(0, bytes.size() / 2));
    writeText(folder / "garbage.dat", std::string(300, 'x'));
    writeText(folder / "empty.dat", "");
    // The end record's directory size (4 bytes at 12 from its start) set to 0xFFFFFFFF.
    std::string hugeDirectory = bytes;
    // rfind finds the last signature, which is the end record itself rather than bytes inside the
    // data.
    hugeDirectory.replace(hugeDirectory.rfind("PK\x05\x06") + 12, 4, "\xFF\xFF\xFF\xFF");
    writeText(folder / "directory.dat", hugeDirectory);

    struct Case {
        const char* name;
        const char* says;
    };
    // An empty "says" only requires the message to start with "<name>: ", since the wording for
    // those files is left open.
    for (const Case& c : {Case{"missing.dat", "archive not found"}, Case{"truncated.dat", ""}, Case{"garbage.dat", ""},
                          Case{"empty.dat", ""}, Case{"directory.dat", "damaged archive"}}) {
        SCOPED_TRACE(c.name);
        fs::path target = folder / "out";
        ExtractResult result = ZipArchiveService().extract(folder / c.name, {"*"}, target, "pw");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.rfind(std::string(c.name) + ": " + c.says, 0), 0u) << result.error;
        // Only the missing file may say "not found", so a file that exists but is broken is not
        // reported as absent.
        if (std::string_view(c.name) != "missing.dat") {
            EXPECT_EQ(result.error.find("not found"), std::string::npos) << result.error;
        }
        EXPECT_EQ(filesBelow(target), Files{});
    }
}

TEST(ZipArchive, DamagedEntryDataLeavesNoPartialFile) {
    for (const std::string password : {"", "pw"}) {
        SCOPED_TRACE("password '" + password + "'");
        TempFolder folder;
        fs::path archive = folder / "music.dat";
        // 400000 bytes make the compressed data long enough that a third of the way in lands
        // inside the entry's data.
        ASSERT_EQ(writeZip(archive, {{"song.ogg", noise(400'000, 2)}}, password), std::nullopt);
        std::string bytes = readText(archive);
        // Inverting every bit of 64 bytes damages the data without changing the file's length.
        for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i) bytes[i] = static_cast<char>(~bytes[i]);
        writeText(archive, bytes);
        fs::path target = folder / "out";

        ExtractResult result = ZipArchiveService().extract(archive, {"song.ogg"}, target, password);

        EXPECT_FALSE(result.ok);
        // Damaged encrypted data may also read as a wrong password: both name the entry.
        EXPECT_EQ(result.error.rfind("music.dat: ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find("corrupt entry 'song.ogg'"), std::string::npos) << result.error;
        EXPECT_EQ(filesBelow(target), Files{});
    }
}

// Info-ZIP's other two ways of storing an encrypted entry: uncompressed, and streamed
// (sizes after the data, the password checked against the file time instead of the CRC).
// The entries are large enough to be decrypted ahead on a thread of their own; damaged
// in the middle, they are refused whole.
TEST(ZipArchive, StoredAndStreamedEncryptedEntriesAreReadAndCheckTheirPassword) {
    // Each case builds game.dat with a different zip command and names the entry that command
    // produces.
    struct Case {
        const char* what;
        const char* command;  // run in the source folder; makes ../game.dat from big.bin
        const char* entry;
    };
    for (const Case c : {Case{"stored", "zip -q -0 -P secret ../game.dat big.bin", "big.bin"},
                         Case{"streamed", "zip -q -P secret - - < big.bin > ../game.dat", "-"}}) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::mt19937 random(4);
        // mt19937 fills every byte over its full range, so deflate cannot shrink the data and it
        // spans many read chunks.
        std::string data(700'000, '\0');  // many read chunks, which compression does not shrink
        for (char& c : data) c = static_cast<char>(random());
        writeText(folder / "src/big.bin", data);
        const std::string command = "cd '" + (folder / "src").string() + "' && " + c.command;
        ASSERT_EQ(std::system(command.c_str()), 0);

        ExtractResult right = ZipArchiveService().extract(folder / "game.dat", {"*"}, folder / "out", "secret");
        ASSERT_TRUE(right.ok) << right.error;
        EXPECT_EQ(readText(folder / "out" / c.entry), data);

        // "Secret" differs only in case, which shows the password is compared case-sensitively.
        ExtractResult wrong = ZipArchiveService().extract(folder / "game.dat", {"*"}, folder / "other", "Secret");
        // The full message is compared here, so the entry name in quotes is its whole tail.
        EXPECT_EQ(wrong.error, std::string("game.dat: wrong password or corrupt entry '") + c.entry + "'");
        EXPECT_EQ(filesBelow(folder / "other"), Files{});

        std::string bytes = readText(folder / "game.dat");
        // Sixteen bytes in the middle of the file fall inside the entry's data, so the damage is
        // only found after decryption has begun.
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] = static_cast<char>(~bytes[i]);
        writeText(folder / "game.dat", bytes);
        ExtractResult damaged = ZipArchiveService().extract(folder / "game.dat", {"*"}, folder / "third", "secret");
        EXPECT_NE(damaged.error.find(std::string("corrupt entry '") + c.entry + "'"), std::string::npos)
            << damaged.error;
        EXPECT_EQ(filesBelow(folder / "third"), Files{});
    }
}

TEST(ZipArchive, WrittenArchivesRoundTripWithAndWithoutPassword) {
    for (const std::string password : {"", "Sesame"}) {
        SCOPED_TRACE("password '" + password + "'");
        TempFolder folder;
        fs::path archive = folder / "movie.dat";
        std::string big = noise(300'000, 3);  // larger than one copy chunk
        // The length argument keeps the embedded NUL, which would otherwise end the literal after
        // "a".
        std::string binary("a\0b\xff", 4);
        ASSERT_EQ(writeZip(archive, {{"Intro.AVI", big}, {"x.bin", binary}, {"empty", ""}}, password), std::nullopt);
        fs::path target = folder / "out";
        // A file already at the target path must be fully replaced, not appended to or kept.
        writeText(target / "x.bin", "stale contents to be replaced");

        ExtractResult result = ZipArchiveService().extract(archive, {"*"}, target, password);

        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(readText(target / "Intro.AVI"), big);
        EXPECT_EQ(readText(target / "x.bin"), binary);
        EXPECT_TRUE(fs::exists(target / "empty"));
        EXPECT_EQ(filesBelow(target), (Files{"Intro.AVI", "empty", "x.bin"}));
        if (!password.empty()) {
            // "sesame" differs from "Sesame" only in case, so success here would mean the entries
            // were stored without encryption.
            EXPECT_FALSE(ZipArchiveService().extract(archive, {"*"}, folder / "other", "sesame").ok)
                << "entries are encrypted";
        }
    }
}

// Every limit is checked against the sizes the archive declares, before any bytes are unpacked.
TEST(ZipArchive, EntriesBeyondTheLimitsAreRefusedBeforeAnythingIsWritten) {
    TempFolder folder;
    fs::path archive = folder / "gfx.dat";
    // 1 << 20 is 1048576, so 3 * MB is 3145728 and 7 * MB is 7340032, the numbers in the messages.
    constexpr std::uint64_t MB = 1 << 20;
    // The entries are runs of zeros, so 9 MB of declared data compress to a tiny file.
    test::writeZeroArchive(archive, {{"a.bmp", 3 * MB}, {"b.bmp", 3 * MB}, {"c.bmp", 3 * MB}}, "pw");
    // The archive is under a tenth of a megabyte, so only the declared sizes can trip the limits.
    ASSERT_LT(fs::file_size(archive), MB / 10);
    struct Case {
        ExtractLimits limits;
        Files written;
        std::string error;
    };
    // Case 1 refuses a.bmp at once (3 MB over the 2 MB entry limit). Case 2 writes a and b (6 MB),
    // but c would make 9 MB, over 7 MB. Case 3 allows exactly 9 MB, so the total limit includes
    // its bound.
    const Case cases[] = {
        {{2 * MB, 100 * MB}, {}, "gfx.dat: entry 'a.bmp' refused: 3145728 bytes is more than its use allows (2097152)"},
        {{4 * MB, 7 * MB}, {"a.bmp", "b.bmp"},
         "gfx.dat: entry 'c.bmp' refused: 3145728 bytes would take the archive past 7340032 bytes written"},
        {{4 * MB, 9 * MB}, {"a.bmp", "b.bmp", "c.bmp"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        fs::path target = folder / "out";
        // Earlier cases leave files behind, so the target is cleared before each run.
        fs::remove_all(target);
        ExtractResult result = ZipArchiveService().extract(archive, {"*.bmp"}, target, "pw", c.limits);
        // A case succeeds exactly when it expects no error.
        EXPECT_EQ(result.ok, c.error.empty());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(filesBelow(target), c.written);
        EXPECT_EQ(result.extracted, c.written);
    }
}

TEST(ZipArchive, StopSignalEndsAnExtractionAndLeavesNoPartialFile) {
    TempFolder folder;
    fs::path archive = folder / "music.dat";
    // 200 MB of zeros keep the first entry writing long enough for the other thread to see it.
    test::writeZeroArchive(archive, {{"song.wav", std::uint64_t{200} << 20}, {"next.wav", 10}}, "");
    fs::path target = folder / "out";
    // The flag is a volatile sig_atomic_t, the type a signal handler may set, and the service only
    // reads it.
    volatile std::sig_atomic_t stop = 0;
    ZipArchiveService service;
    service.setStopSignal(&stop);
    // The flag is raised once the first entry is being written.
    std::thread raiser([&] {
        // The loop waits at most 20000 × 100 µs = 2 s for the first entry's temporary ".part"
        // file, then raises the flag even if it never appeared.
        for (int i = 0; i < 20000 && !fs::exists(target / ".song.wav.part"); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        stop = 1;
    });
    // The thread is joined only after extract returns, so the flag is raised while the extraction
    // is running.
    ExtractResult result = service.extract(archive, {"*"}, target, "");
    raiser.join();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "music.dat: extraction stopped");
    // The stopped entry's ".part" file must be gone, and next.wav must never have been written.
    EXPECT_EQ(filesBelow(target), Files{});
    // The flag is never cleared, so the second call sees it already raised.
    result = service.extract(archive, {"*"}, target, "");  // a raised flag stops the next one at once
    EXPECT_EQ(result.error, "music.dat: extraction stopped");
    EXPECT_EQ(filesBelow(target), Files{});
}

// An archive with no entries, even with a password given, is a success with nothing extracted.
TEST(ZipArchive, EmptyArchiveIsValidAndExtractsNothing) {
    TempFolder folder;
    fs::path archive = folder / "fonts.dat";
    ASSERT_EQ(writeZip(archive, {}, "pw"), std::nullopt);
    ExtractResult result = ZipArchiveService().extract(archive, {"*"}, folder / "out", "pw");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.extracted.empty());
}

}  // namespace
}  // namespace tessaly
