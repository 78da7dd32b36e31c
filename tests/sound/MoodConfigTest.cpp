// The mood file and the favourites' hotkeys: what is saved loads back byte
// for byte, damaged files load within bounds, a save replaces the file once,
// and the hotkeys follow the favourites' positions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/Log.h"
#include "platform/os/Messages.h"
#include "platform/os/Path.h"
#include "platform/os/Profile.h"
#include "platform/ui/desktop/HotKeys.h"
#include "plugin/sound/MoodConfig.h"
#include "plugin/sound/MoodHotKeyFilter.h"
#include "tests/support/FakeHotKeyService.h"

namespace {

// Encodes the text as UTF-16 little-endian after an FF FE mark, low byte of each code unit first:
// u"A" (0x0041) gives FF FE 41 00. A u16string already holds any character outside the basic plane
// as two surrogate units, so each unit needs only two bytes.
std::string Utf16File(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The structure form of a head, computed here rather than by the engine.
std::u16string HeadText(const SoundItem& item) {
    static const char16_t* digits = u"0123456789ABCDEF";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&item);
    std::u16string text;
    unsigned sum = 0;
    // Walks the item's raw memory, head field by field with any padding included, and writes each
    // byte as two uppercase hex digits, high nibble first. Bytes 01 FF give "01FF".
    for (std::size_t i = 0; i < kSoundHeadBytes; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
        sum += bytes[i];
    }
    // Only the low byte of the byte sum is kept as the check: for bytes 01 FF the sum 0x100 masks
    // to 00, so the text ends "01FF00".
    text += digits[(sum & 0xFF) >> 4];
    text += digits[sum & 15];
    return text;
}

// A failing MakeSoundItem is recorded as a test failure, but the item is still returned. The
// hotkey is set afterwards because MakeSoundItem takes none.
SoundItem Item(std::int32_t kind, std::u16string_view name, std::u16string_view path, std::uint32_t hotkey = 0,
               std::int32_t cloudId = 0) {
    SoundItem item;
    EXPECT_TRUE(MakeSoundItem(item, kind, name, path, cloudId));
    item.hotkey = hotkey;
    return item;
}

using FakeHotKeys = qv::test::FakeHotKeyService;

// Each test gets its own fresh folder, the fake hotkey service and a hook that collects debug
// output. TearDown removes the hook and the service before deleting the folder.
class MoodConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/qv-mood-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir + "/DorbIIMoodcfg.ini";
        // Installed before any CMoodConfig exists, so every registration the tests make lands in
        // the fake.
        qv::desktop::SetHotKeyService(&hotkeys);
        qv::os::SetDebugOutputHook([](const char* text) { traces.push_back(text); });
        // The trace list is static and outlives each test, so it is emptied here.
        traces.clear();
    }
    void TearDown() override {
        qv::os::SetDebugOutputHook(nullptr);
        qv::desktop::SetHotKeyService(nullptr);
        std::filesystem::remove_all(dir);
    }
    // Gives a path inside the test folder in the program's path form, for files the tests do not
    // create themselves.
    std::u16string Path(const std::string& name) const { return qv::os::ProgramPath(dir + "/" + name); }
    std::string Touch(const std::string& name) const {
        // Writes a few bytes so that the file exists. The tests only care whether a sound's file
        // is present.
        std::ofstream(dir + "/" + name) << "mp3";
        return dir + "/" + name;
    }
    // Reads the mood file raw, mark included. A missing file gives an empty string.
    std::string Bytes() const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Replaces the whole mood file with the encoded text, letting tests hand-write damaged
    // contents.
    void Write(const std::u16string& text) const { std::ofstream(file, std::ios::binary) << Utf16File(text); }

    std::string dir;
    std::string file;
    FakeHotKeys hotkeys;
    // Static so that the captureless hook lambda can reach it.
    static inline std::vector<std::string> traces;
};

TEST_F(MoodConfigTest, NewFileHoldsOnlyTheMarkAndTheDefaults) {
    CMoodConfig config;
    ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
    // A new file holds nothing but the two-byte mark. Defaults are not written out.
    EXPECT_EQ(Bytes(), "\xFF\xFE");
    EXPECT_EQ(config.GetVolume(), 76);
    EXPECT_EQ(config.IsHotKeyEnabled(), 0);
    EXPECT_TRUE(config.GetFavorites().empty());
    CMoodConfig unwritable;
    // The folder does not exist, so the file cannot be created and Init reports 0.
    EXPECT_EQ(unwritable.Init(Path("missing/DorbIIMoodcfg.ini")), 0);
}

TEST_F(MoodConfigTest, SavedListsLoadBackByteForByte) {
    const std::string custom = Touch("自定义.mp3");
    const std::string download = Touch("clap.mp3");
    CMoodConfig config;
    ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
    ASSERT_EQ(config.AddFavorite(Item(kSoundBuiltIn, u"大笑", u"laugh_mp3", (2u << 16) | 0x70)), 1);
    // This name is longer than the name field. The load below expects only its first 7 units, "a
    // longe".
    ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"a longer name", u"/gone.mp3")), 1);
    ASSERT_EQ(config.AddCustomSound(Item(kSoundFile, u"自定义", qv::os::ProgramPath(custom))), 1);
    // The last argument is the cloud id, 201.
    ASSERT_EQ(config.AddDownload(Item(kSoundFile, u"掌声", qv::os::ProgramPath(download), 0, 201)), 1);
    config.SetVolume(33);
    config.EnableHotKey(1);
    ASSERT_TRUE(config.Save());
    const std::string saved = Bytes();

    // The text as the profile engine reads it: the head in structure form.
    SoundItem head = Item(kSoundBuiltIn, u"大笑", u"laugh_mp3", (2u << 16) | 0x70);
    char16_t value[200];
    // Reads through the generic profile reader rather than CMoodConfig, so the stored form itself
    // is checked against HeadText and not just the round trip.
    qv::os::GetPrivateProfileString(u"HotkeyMood", u"0", u"", value, 200, qv::os::ProgramPath(file).c_str());
    EXPECT_EQ(std::u16string(value), HeadText(head));
    EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
    // substr(2) drops the mark from the encoded search text, so it can be found in the middle of
    // the file.
    EXPECT_NE(saved.find(Utf16File(u"[HotkeyMood]\r\ncount=2\r\n").substr(2)), std::string::npos);

    CMoodConfig loaded;
    ASSERT_EQ(loaded.Init(qv::os::ProgramPath(file)), 1);
    ASSERT_EQ(loaded.GetFavorites().size(), 2u);
    // Compares the whole struct, padding and units past the terminators included, so every stored
    // byte must come back.
    EXPECT_EQ(std::memcmp(&loaded.GetFavorites()[0], &config.GetFavorites()[0], sizeof(SoundItem)), 0);
    EXPECT_EQ(std::u16string(loaded.GetFavorites()[1].name), u"a longe");
    EXPECT_EQ(loaded.GetCustomSounds().size(), 1u);
    EXPECT_EQ(loaded.GetDownloads().size(), 1u);
    EXPECT_EQ(loaded.GetVolume(), 33);
    EXPECT_EQ(loaded.IsHotKeyEnabled(), 1);
    // A save of what was just loaded must reproduce the file exactly.
    ASSERT_TRUE(loaded.Save());
    EXPECT_EQ(Bytes(), saved);
}

TEST_F(MoodConfigTest, DamagedFilesLoadWithinBounds) {
    const std::string present = Touch("here.mp3");
    SoundItem good = Item(kSoundFile, u"好", u"x");
    SoundItem unterminated = good;
    // Every unit of the name is filled, leaving no terminator inside the field.
    for (char16_t& c : unterminated.name) c = u'長';
    SoundItem badSum = good;
    std::u16string badSumText = HeadText(badSum);
    // Flips the last checksum digit between 0 and 1, so it always differs from the true one.
    badSumText.back() = badSumText.back() == u'0' ? u'1' : u'0';
    // 300 units is longer than the 259 a path may hold.
    const std::u16string longPath(300, u'p');

    struct Case {
        const char* name;
        std::u16string text;
        std::size_t favorites;
        std::size_t custom;
        int volume;
        int enabled;
    };
    const Case cases[] = {
        {"negative count", u"[HotkeyMood]\r\ncount=-5\r\n0=" + HeadText(good) + u"\r\n[HotkeyMoodPath]\r\n0=/a\r\n", 0, 0,
         76, 0},
        {"huge count, three readable",
         u"[HotkeyMood]\r\ncount=99999999\r\n0=" + HeadText(good) + u"\r\n1=" + HeadText(good) + u"\r\n2=" +
             HeadText(unterminated) + u"\r\n3=" + badSumText + u"\r\n4=" + HeadText(good) +
             u"\r\n[HotkeyMoodPath]\r\n0=/a\r\n1=\r\n2=/c\r\n3=/d\r\n4=" + longPath + u"\r\n5=/f\r\n",
         2, 0, 76, 0},
        {"custom sound whose file is gone",
         u"[DIY]\r\ncount=2\r\n0=" + HeadText(good) + u"\r\n1=" + HeadText(good) + u"\r\n[DIYPath]\r\n0=" +
             qv::os::ProgramPath(present) + u"\r\n1=/nowhere/gone.mp3\r\n",
         0, 1, 76, 0},
        {"settings out of range", u"[Config]\r\nVolume=500\r\nEnableHotKey=7\r\n", 0, 0, 100, 1},
    };
    // Each case overwrites the same file and loads it into a fresh config. The traced name tells
    // failing cases apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.text);
        CMoodConfig config;
        ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
        EXPECT_EQ(config.GetFavorites().size(), c.favorites);
        EXPECT_EQ(config.GetCustomSounds().size(), c.custom);
        EXPECT_EQ(config.GetVolume(), c.volume);
        EXPECT_EQ(config.IsHotKeyEnabled(), c.enabled);
        // However damaged the input, the last unit of each name and path is zero, so the fields
        // always read as terminated strings.
        for (const SoundItem& item : config.GetFavorites()) {
            EXPECT_EQ(item.name[kSoundNameUnits - 1], 0);
            EXPECT_EQ(item.path[kSoundPathUnits - 1], 0);
        }
    }
    // The unterminated name is cut to its field.
    Write(u"[HotkeyMood]\r\ncount=1\r\n0=" + HeadText(unterminated) + u"\r\n[HotkeyMoodPath]\r\n0=/a\r\n");
    CMoodConfig config;
    ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
    ASSERT_EQ(config.GetFavorites().size(), 1u);
    // The unterminated name loads cut to the 7 units that fit before the field's last unit.
    EXPECT_EQ(std::u16string(config.GetFavorites()[0].name), std::u16string(7, u'長'));
}

TEST_F(MoodConfigTest, ListsRefuseWhatDoesNotFitInsteadOfCuttingIt) {
    std::u16string text = u"[HotkeyMood]\r\ncount=1005\r\n";
    std::u16string paths = u"[HotkeyMoodPath]\r\n";
    const SoundItem good = Item(kSoundFile, u"n", u"x");
    for (int i = 0; i < 1005; ++i) {
        // ProgramPath is used here only to turn the index into a u16string key.
        const std::u16string key = qv::os::ProgramPath(std::to_string(i));
        text += key + u"=" + HeadText(good) + u"\r\n";
        paths += key + u"=/p\r\n";
    }
    Write(text + paths);
    CMoodConfig config;
    ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
    // Only 999 of the 1005 entries load, and a full list then refuses another add.
    EXPECT_EQ(config.GetFavorites().size(), 999u);
    EXPECT_EQ(config.AddFavorite(good), 0);

    SoundItem tooLong;
    // A path field holds 259 units plus the terminator: 260 is refused and 259 accepted.
    EXPECT_FALSE(MakeSoundItem(tooLong, kSoundFile, u"n", std::u16string(260, u'p')));
    EXPECT_TRUE(MakeSoundItem(tooLong, kSoundFile, u"n", std::u16string(259, u'p')));
    // Overwrites the terminator too, so the path now runs the whole field. Each add must refuse it
    // rather than shorten it.
    for (char16_t& c : tooLong.path) c = u'p';
    CMoodConfig fresh;
    ASSERT_EQ(fresh.Init(Path("other.ini")), 1);
    EXPECT_EQ(fresh.AddFavorite(tooLong), 0);
    EXPECT_EQ(fresh.AddCustomSound(tooLong), 0);
    EXPECT_EQ(fresh.AddDownload(tooLong), 0);
    EXPECT_TRUE(fresh.GetFavorites().empty());

    // Cloud categories take at most 1000 sounds each.
    ASSERT_EQ(fresh.AddCloudCategory(u"笑声"), 0);
    EXPECT_EQ(fresh.AddCloudCategory(u""), -1);
    int added = 0;
    while (fresh.AddCloudSound(0, good) && added < 2000) ++added;
    EXPECT_EQ(added, 1000);
    // Only category 0 exists, because the empty name was refused.
    EXPECT_FALSE(fresh.AddCloudSound(1, good));
}

TEST_F(MoodConfigTest, SaveReplacesTheFileOnceAndWhole) {
    CMoodConfig config;
    ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
    ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"一", u"/1")), 1);
    const std::string before = Bytes();

    // Static so that the captureless hook can count. It is reset because a static keeps its value.
    static int replaces;
    replaces = 0;
    // The hook counts the replacement and returns false, and the file is expected to stay
    // unchanged.
    qv::os::SetBeforeReplaceHook([](const char*, const char*) { return ++replaces, false; });
    // The add saves by itself, so exactly one replacement is expected.
    EXPECT_EQ(config.AddFavorite(Item(kSoundFile, u"二", u"/2")), 1);
    qv::os::SetBeforeReplaceHook(nullptr);
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(Bytes(), before);  // an interrupted save leaves the old lists whole
}

TEST_F(MoodConfigTest, ListRulesOnNamesAndIds) {
    CMoodConfig config;
    ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
    ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"Abc", u"/Path/a.mp3")), 1);
    // Membership matches a name without regard to case, and the next check does the same for a
    // path.
    EXPECT_EQ(config.IsInFavorites(Item(kSoundFile, u"abc", u"/other")), 1);
    EXPECT_EQ(config.IsInFavorites(Item(kSoundFile, u"x", u"/path/A.MP3")), 1);
    // Removal needs the name exactly as stored: the lower-case name removes nothing.
    EXPECT_EQ(config.RemoveFavorite(Item(kSoundFile, u"abc", u"/Path/a.mp3")), 0);
    EXPECT_EQ(config.RemoveFavorite(Item(kSoundFile, u"Abc", u"/Path/a.mp3")), 1);
    EXPECT_TRUE(config.GetFavorites().empty());

    const std::u16string first = qv::os::ProgramPath(Touch("1.mp3"));
    const std::u16string second = qv::os::ProgramPath(Touch("2.mp3"));
    ASSERT_EQ(config.AddCustomSound(Item(kSoundFile, u"同名", first)), 1);
    ASSERT_EQ(config.AddCustomSound(Item(kSoundFile, u"别的", first)), 1);
    // After three adds that share a name or a path, two entries remain, and the last added path is
    // at the end.
    ASSERT_EQ(config.AddCustomSound(Item(kSoundFile, u"同名", second)), 1);
    ASSERT_EQ(config.GetCustomSounds().size(), 2u);
    EXPECT_EQ(std::u16string(config.GetCustomSounds()[1].path), second);

    ASSERT_EQ(config.AddDownload(Item(kSoundFile, u"a", first, 0, 7)), 1);
    // A download with a cloud id already listed leaves a single entry, and the later name is the
    // one found.
    ASSERT_EQ(config.AddDownload(Item(kSoundFile, u"b", second, 0, 7)), 1);
    ASSERT_EQ(config.GetDownloads().size(), 1u);
    EXPECT_EQ(std::u16string(FindSoundById(config.GetDownloads(), 7)->name), u"b");
}

TEST_F(MoodConfigTest, HotkeysFollowTheFavouritesPositions) {
    CMoodConfig config;
    ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
    const HWND window = reinterpret_cast<HWND>(0x1234);
    config.SetHotKeyWindow(window);
    // The upper 16 bits hold the modifiers and the low bits the key. Zero means no hotkey.
    ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"零", u"/0", (2u << 16) | 'A')), 1);
    ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"一", u"/1", 0)), 1);
    ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"二", u"/2", (1u << 16) | 'C')), 1);
    ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"三", u"/3", (4u << 16) | 'D')), 1);
    EXPECT_TRUE(hotkeys.registered.empty());  // the switch is off

    config.EnableHotKey(1);
    // Enabling registers only the three favourites that have a key, each under 14000 plus its
    // position.
    ASSERT_EQ(hotkeys.registered.size(), 3u);
    EXPECT_EQ(hotkeys.registered[14000], std::make_pair(window, (2u << 16) | 'A'));
    EXPECT_EQ(hotkeys.registered[14002], std::make_pair(window, (1u << 16) | 'C'));

    hotkeys.log.clear();
    // The log shows all of them unregistered first, then re-registered at their new positions. Old
    // positions 2 and 3 become 1 and 2, so 14002 is released before it is taken again.
    config.RemoveFavoriteAt(0);
    EXPECT_EQ(hotkeys.log, (std::vector<std::string>{"-14000", "-14002", "-14003", "+14001", "+14002"}));
    ASSERT_EQ(hotkeys.registered.size(), 2u);
    EXPECT_EQ(hotkeys.registered[14001].second, (1u << 16) | 'C');
    EXPECT_EQ(hotkeys.registered[14002].second, (4u << 16) | 'D');
    EXPECT_EQ(config.GetHotKeyText(1), u"Alt+C");
    EXPECT_EQ(config.IsHotKeyUsed((4u << 16) | 'D'), 1);
    // Zero is never reported as used.
    EXPECT_EQ(config.IsHotKeyUsed(0), 0);

    // A combination another program holds: traced, the others still registered.
    config.EnableHotKey(0);
    EXPECT_TRUE(hotkeys.registered.empty());
    // The fake refuses any combination with key 'C', held now by the favourite at position 1. The
    // favourite at position 2 still registers.
    hotkeys.refusedKey = 'C';
    traces.clear();
    config.EnableHotKey(1);
    EXPECT_EQ(hotkeys.registered.size(), 1u);
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back(), "RegisterHotKey failed. index=1");  // one line: the output ends it
}

// Two favourites with one key: both keep it through saves and loads, only
// the first registers and shows it, and when the first goes (or lets the
// key go) the next one registers and shows it.
TEST_F(MoodConfigTest, AKeyTwoFavouritesHaveIsKeptAndPassesToTheNextWhenTheFirstGoes) {
    const std::uint32_t key = (2u << 16) | 'K';
    const HWND window = reinterpret_cast<HWND>(0x1234);
    {
        CMoodConfig config;
        ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
        ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"零", u"/0", key)), 1);
        ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"一", u"/1", 0)), 1);
        ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"二", u"/2", key)), 1);
        ASSERT_EQ(config.AddFavorite(Item(kSoundFile, u"三", u"/3", key)), 1);
        config.EnableHotKey(1);
    }
    // Round 0 loads the file written by the adds. Round 1 loads it again after round 0, to show
    // the shared key survives another load and a full save.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        hotkeys.registered.clear();
        CMoodConfig config;
        // Set before Init, so the window is known when the hotkeys are registered.
        config.SetHotKeyWindow(window);
        ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
        ASSERT_EQ(config.GetFavorites().size(), 4u);
        // All three favourites keep the key in their stored items.
        for (int i : {0, 2, 3}) EXPECT_EQ(config.GetFavorites()[static_cast<std::size_t>(i)].hotkey, key) << i;
        EXPECT_EQ(config.GetHotKey(0), key);
        EXPECT_EQ(config.GetHotKeyText(0), u"Ctrl+K");
        // Only the first holder reports and shows the key. Later holders report 0 and show empty
        // text.
        EXPECT_EQ(config.GetHotKey(2), 0u);
        EXPECT_EQ(config.GetHotKeyText(3), u"");
        EXPECT_EQ(config.IsHotKeyUsed(key), 1);
        config.RegisterHotKeys();
        // The shared key is registered once, for position 0.
        ASSERT_EQ(hotkeys.registered.size(), 1u);
        EXPECT_EQ(hotkeys.registered[14000], std::make_pair(window, key));
        config.UnregisterHotKeys();
        EXPECT_TRUE(hotkeys.registered.empty());
        config.SetVolume(40 + round);  // a save of the whole file on the second round
        if (round == 1) {
            ASSERT_EQ(config.Save(), TRUE);
        }
    }

    CMoodConfig config;
    config.SetHotKeyWindow(window);
    ASSERT_EQ(config.Init(qv::os::ProgramPath(file)), 1);
    config.RegisterHotKeys();
    hotkeys.log.clear();
    config.RemoveFavoriteAt(0);
    // Removing position 0 releases 14000. The old position 2, now 1, is next in line and takes the
    // key as 14001.
    EXPECT_EQ(hotkeys.log, (std::vector<std::string>{"-14000", "+14001"}));
    EXPECT_EQ(hotkeys.registered[14001], std::make_pair(window, key));
    EXPECT_EQ(config.GetHotKeyText(1), u"Ctrl+K");
    // Position 2, the old position 3, still stands behind it.
    EXPECT_EQ(config.GetHotKey(2), 0u);
    // The one holding it lets it go: the next one has it.
    config.UnregisterHotKeys();
    // Clearing the key at position 1 makes position 2 its first holder, so it registers as 14002.
    config.SetHotKey(1, 0);
    config.RegisterHotKeys();
    EXPECT_EQ(hotkeys.registered.size(), 1u);
    EXPECT_EQ(hotkeys.registered[14002], std::make_pair(window, key));
    CMoodConfig reread;
    ASSERT_EQ(reread.Init(qv::os::ProgramPath(file)), 1);
    // A fresh load sees the same result, so SetHotKey reached the file.
    EXPECT_EQ(reread.GetHotKey(2), key);
}

TEST(MoodHotKeyFilter, TakesOnlyTheFavouritesHotkeys) {
    std::vector<int> played;
    // The callback receives the id of the pad whose hotkey was pressed.
    CMoodHotKeyFilter filter([&](int pad) { played.push_back(pad); });
    struct Case {
        UINT message;
        WPARAM wParam;
        bool consumed;
    };
    const Case cases[] = {
        {WM_HOTKEY, 13999, false},  {WM_HOTKEY, 14000, true},  {WM_HOTKEY, 14999, true},
        {WM_HOTKEY, 15000, false},  {WM_COMMAND, 14000, false}, {WM_HOTKEY, 0x10000 | 14005, true},
    };
    for (const Case& c : cases) {
        qv::os::MSG msg{nullptr, c.message, c.wParam, 0, 0};
        EXPECT_EQ(filter.PreTranslateMessage(msg), c.consumed) << c.wParam;
    }
    EXPECT_EQ(played, (std::vector<int>{14000, 14999, 14005}));
}

}  // namespace
