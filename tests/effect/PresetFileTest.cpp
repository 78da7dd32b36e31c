// Preset files on their own, byte for byte, and the names on the buttons.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <fstream>
#include <string>

#include "platform/os/AtomicFile.h"
#include "platform/os/Utf.h"
#include "plugin/model/RecordText.h"
#include "plugin/pages/ButtonText.h"
#include "plugin/workspace/PresetFile.h"
#include "tests/effect/fuzz/PresetImportFuzz.h"

namespace {

namespace fs = std::filesystem;

// Zero-initialising the record keeps padding and unused values at zero, so byte-for-byte
// comparisons with memcmp and the hex form below are stable. The ten values are 1, 4, 7 … 28.
GroupPreset SamplePreset() {
    GroupPreset p{};
    SetFieldText(p.name, u"暖声 A");
    for (int i = 0; i < 10; ++i) p.values[i] = 3 * i + 1;
    p.valueCount = 10;
    return p;
}

// The record in the profile struct form: upper-case hex, then the byte sum.
std::string StructHex(const GroupPreset& p, bool lowerCase = false) {
    // Import is expected to accept either case of hex, so the lower-case form exists only to feed
    // that case.
    const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    // The hex covers the record's raw bytes in memory order, padding included, exactly as the
    // profile struct form stores it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
    std::string hex;
    unsigned sum = 0;
    auto put = [&](unsigned char b) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    };
    // Each byte becomes two digits, high nibble first, and is added to the sum. The sum is then
    // cut to its low byte, so bytes totalling 0x1A3 end the record with "A3". The asserted length
    // of 338 therefore means 168 record bytes plus one sum byte.
    for (std::size_t i = 0; i < sizeof p; ++i) {
        put(bytes[i]);
        sum += bytes[i];
    }
    put(static_cast<unsigned char>(sum));
    return hex;
}

// Builds what an export is expected to write: the FF FE mark, then each UTF-16 code unit low byte
// first. For example, '[' (0x5B) becomes 5B 00; a character outside the BMP stays two units.
std::string Utf16File(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : qv::os::Utf8ToUtf16(text)) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

class PresetFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing a folder.
        m_dir = fs::temp_directory_path() / ("qv-preset-" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    // Removes the folder with everything the test made in it, links included.
    void TearDown() override { fs::remove_all(m_dir); }
    std::u16string Path(const char* name) { return (m_dir / name).u16string(); }
    // A failed write ends only this helper, not the test. The failure is still recorded.
    void Write(const char* name, const std::string& bytes) { ASSERT_TRUE(qv::os::ReplaceFileAtomically((m_dir / name).string(), bytes)); }
    std::string Read(const char* name) { return qv::os::ReadWholeFile((m_dir / name).string()).value_or("<none>"); }

    fs::path m_dir;
};

// Another user who can write to the folder plants links at the names an
// export's temporary file once took: the files they name stay as they were.
TEST_F(PresetFileTest, AnExportNeverWritesThroughALinkPlantedBesideIt) {
    Write("victim", "keep");
    const std::string target = (m_dir / "out.data").string();
    // These are the two names next to the target: target plus ".new" plus this process's id, and
    // target plus ".tmp".
    for (const std::string& planted : {target + ".new" + std::to_string(getpid()), target + ".tmp"})
        fs::create_symlink(m_dir / "victim", planted);
    ASSERT_TRUE(WritePresetFile(Path("out.data"), SamplePreset()));
    EXPECT_EQ(Read("victim"), "keep");
    EXPECT_EQ(Read("out.data"), Utf16File("[CustomPreset]\r\npresetValue=" + StructHex(SamplePreset()) + "\r\n"));
    // Four entries means the links were neither followed nor removed, and no temporary file was
    // left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), {}), 4);  // victim, two links, the export
}

// A name the user chose that is a link (to a file in another folder, or to
// none yet): the export writes the file the link names, and the link stays.
TEST_F(PresetFileTest, AnExportToALinkTheUserChoseWritesTheFileItNames) {
    fs::create_directories(m_dir / "elsewhere");
    Write("elsewhere/old.data", "old");
    // One link names an existing file and the other names a file that does not exist yet, so both
    // cases are covered by the loop below.
    fs::create_symlink(m_dir / "elsewhere" / "old.data", m_dir / "link.data");
    fs::create_symlink(m_dir / "elsewhere" / "new.data", m_dir / "dangling.data");
    const GroupPreset preset = SamplePreset();
    const std::string expected = Utf16File("[CustomPreset]\r\npresetValue=" + StructHex(preset) + "\r\n");
    for (const char* name : {"link.data", "dangling.data"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WritePresetFile(Path(name), preset));
        // The link itself survives the export instead of being replaced by a regular file.
        EXPECT_TRUE(fs::is_symlink(m_dir / name));
        EXPECT_TRUE(ReadPresetFile(Path(name)));
    }
    EXPECT_EQ(Read("elsewhere/old.data"), expected);
    EXPECT_EQ(Read("elsewhere/new.data"), expected);
    // Exactly two files means the export left no temporary file beside the targets either.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "elsewhere"), fs::directory_iterator()), 2);
}

TEST_F(PresetFileTest, AnExportIsTheMarkTheSectionAndTheRecordInUtf16) {
    const GroupPreset preset = SamplePreset();
    // The existing file has another section and a stale record. The export replaces all of it
    // rather than merging into it.
    Write("old.data", "[Other]\r\nkey=value\r\n[CustomPreset]\r\npresetValue=00\r\n");
    ASSERT_TRUE(WritePresetFile(Path("old.data"), preset));
    const std::string expected = Utf16File("[CustomPreset]\r\npresetValue=" + StructHex(preset) + "\r\n");
    // 338 digits is two per byte of the 168-byte record plus two for the sum.
    EXPECT_EQ(StructHex(preset).size(), 338u);
    EXPECT_EQ(Read("old.data"), expected);  // nothing of the replaced file is kept
    ASSERT_TRUE(WritePresetFile(Path("new.data"), preset));
    EXPECT_EQ(Read("new.data"), expected);
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
    // A folder that does not exist makes the export fail rather than create it.
    EXPECT_FALSE(WritePresetFile(Path("no such folder/x.data"), preset));
}

TEST_F(PresetFileTest, ImportTakesTheFormsTheProfileFunctionsRead) {
    const GroupPreset preset = SamplePreset();
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    const std::string hex = StructHex(preset);
    std::string badSum = hex;
    // Swapping between '0' and '1' always changes the sum's last digit, so the checksum no longer
    // matches.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    // The accepted forms differ from the export in ways a reader must tolerate: no mark, LF
    // endings, other case in section and key, and other sections or keys. The "short" and "more"
    // cases give 336 and 340 digits. "not hex" keeps the right length of 338, so only the digits
    // themselves are wrong.
    const Case cases[] = {
        {"as exported", Utf16File("[CustomPreset]\r\npresetValue=" + hex + "\r\n"), true},
        {"8-bit", "[CustomPreset]\npresetValue=" + hex + "\n", true},
        {"lower-case hex", "[customPreset]\r\nPRESETVALUE=" + StructHex(preset, true) + "\r\n", true},
        {"among other sections", "[A]\nb=1\n[CustomPreset]\nx=2\npresetValue=" + hex + "\n", true},
        {"checksum edited", "[CustomPreset]\npresetValue=" + badSum + "\n", false},
        {"a byte short", "[CustomPreset]\npresetValue=" + hex.substr(2) + "\n", false},
        {"a byte more", "[CustomPreset]\npresetValue=00" + hex + "\n", false},
        {"not hex", "[CustomPreset]\npresetValue=" + std::string(338, 'G') + "\n", false},
        {"no key", "[CustomPreset]\nvalue=" + hex + "\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("in.data", c.bytes);
        const auto read = ReadPresetFile(Path("in.data"));
        ASSERT_EQ(read.has_value(), c.accepted);
        if (c.accepted) {
            // Whole-record comparison is possible because SamplePreset zeroes everything it does
            // not set.
            EXPECT_EQ(std::memcmp(&*read, &preset, sizeof preset), 0);
        }
        // Reading must never rewrite or normalise the file it read.
        EXPECT_EQ(Read("in.data"), c.bytes);  // untouched
    }
    // A missing file is refused and is not created by the attempt.
    EXPECT_FALSE(ReadPresetFile(Path("missing.data")));
    EXPECT_FALSE(fs::exists(m_dir / "missing.data"));
}

// maxWhole counts characters, not code units. A name longer than that keeps maxWhole−1 characters
// and gains "..". For example, with 7 allowed, "abc", a pair, "defg" is 8 characters, so it keeps
// "abc", the pair and "de". A pair is never split.
TEST(ButtonTextTest, LongNamesAreCutByCharactersNeverInsideAPair) {
    const std::u16string pair = u"\U0001F3B5";  // one character, two code units
    struct Case {
        std::u16string name;
        int maxWhole;
        std::u16string shown;
    };
    const Case cases[] = {
        {u"五个字名称", 5, u"五个字名称"},
        {u"六个字的名称", 5, u"六个字的.."},
        {u"七个字的效果名", 7, u"七个字的效果名"},
        {u"八个字的音效名称", 7, u"八个字的音效.."},
        {pair + pair + pair + pair + pair, 5, pair + pair + pair + pair + pair},
        {pair + pair + pair + pair + pair + pair, 5, pair + pair + pair + pair + u".."},
        {u"abc" + pair + u"def", 7, u"abc" + pair + u"def"},
        {u"abc" + pair + u"defg", 7, u"abc" + pair + u"de.."},
        {u"abcde" + pair + u"gh", 7, u"abcde" + pair + u".."},
        {u"", 5, u""},
    };
    // The failure message shows the name in UTF-8 so it can be read in the log.
    for (const Case& c : cases) EXPECT_EQ(ButtonText(c.name, c.maxWhole), c.shown) << qv::os::Utf16ToUtf8(c.name);
}

// The fuzz target over seeded inputs, as raw files and as records written well.
TEST(PresetImportFuzzSmoke, FilesAndRecordsOfAnyContent) {
    // A fixed seed gives the same thousand inputs on every run, so a failure can be repeated.
    std::mt19937 random(20260514);
    std::vector<std::uint8_t> input;
    for (int run = 0; run < 1000; ++run) {
        // Lengths run from 1 to 400 bytes.
        input.resize(1 + random() % 400);
        for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
        // Mostly small values in a record, so some fit their parameters.
        if (run % 2 && input.size() > 169) {
            input[0] |= 0x80;
            for (std::size_t i = 33; i < 169; ++i) input[i] = i % 4 == 1 ? static_cast<std::uint8_t>(input[i] % 30) : 0;
            input[161] = static_cast<std::uint8_t>(run % 3 == 0 ? 10 : run % 3 == 1 ? 5 : 3);
        }
        // There are no expectations here. The run fails only if the fuzz target itself fails on an
        // input.
        FuzzPresetImport(input.data(), input.size());
    }
}

}  // namespace
