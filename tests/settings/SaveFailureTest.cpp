// Saves of the settings file and the mood file into a folder that cannot
// take them (full, read-only, missing): the user is told once per cause with
// a box naming the folder, the old files stay as they were, and the changes
// are written once the folder can take them again (at the next change or
// at exit). The full and read-only folders are real tmpfs mounts when the
// run is root; a write seam failing with ENOSPC stands in for a full disk
// everywhere.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/os/AtomicFile.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Profile.h"
#include "platform/os/Utf.h"
#include "plugin/app/SaveFailureNotices.h"
#include "plugin/sound/MoodConfig.h"
#include "plugin/workspace/SettingsStore.h"
#include "tests/support/FakeMessageBoxService.h"
#include "TempUserFolders.h"

namespace {

using qv::os::Utf8ToUtf16;

bool FailWithNoSpace(const char*, const char*) {
    errno = ENOSPC;
    return false;
}

// How a folder is made unable to take a save: a seam, or a real tmpfs
// mounted on it (filled, or remounted read-only).
struct Fault {
    const char* name;
    bool needsRoot;
    const char16_t* cause;  // what the box says of the folder
};

class SaveFailureTest : public TempUserFolders, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        TempUserFolders::SetUp();
        ResetSaveFailureNotices();
        m_folder = m_dir + "/data/Quorvel";
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        qv::os::SetBeforeReplaceHook(nullptr);
        if (m_mounted) umount2(m_folder.c_str(), MNT_DETACH);
        CSettingsStore::GetStore(0)->Load(u"");
        ResetSaveFailureNotices();
        TempUserFolders::TearDown();
    }
    static void Pump() {
        while (qv::os::PumpOneMessage()) {
        }
    }
    std::string m_folder;
    bool m_mounted = false;
};

const Fault kFaults[] = {
    {"seam-ENOSPC", false, u"所在的磁盘已满"},
    {"full-tmpfs", true, u"所在的磁盘已满"},
    {"read-only-tmpfs", true, u"是只读的"},
};

TEST_P(SaveFailureTest, OneBoxOldFilesIntactAndTheChangesWrittenOnceTheFolderTakesThem) {
    const Fault& fault = kFaults[GetParam()];
    SCOPED_TRACE(fault.name);
    const bool root = geteuid() == 0;
    if (fault.needsRoot && !root)
        GTEST_SKIP() << "SKIPPED " << fault.name << ": mounting a tmpfs needs root; run as root to cover a real "
                     << "full or read-only folder";
    const std::string name = fault.name;
    if (name != "seam-ENOSPC") {
        ASSERT_EQ(mount("tmpfs", m_folder.c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
        m_mounted = true;
    }
    const std::string settings = m_folder + "/DorbIIConfigData.db";
    const std::string mood = m_folder + "/mood.ini";
    CSettingsStore* store = CSettingsStore::GetStore(0);
    ASSERT_EQ(store->Load(Utf8ToUtf16(settings)), 1);
    ASSERT_EQ(store->SetInt(kSettingMainWndWidth, 800), 1);
    CMoodConfig moods;
    ASSERT_EQ(moods.Init(Utf8ToUtf16(mood)), 1);
    SoundItem first{};
    ASSERT_TRUE(MakeSoundItem(first, 1, u"one", u"/tmp/one.mp3"));
    ASSERT_EQ(moods.AddFavorite(first), 1);
    const std::string settingsBefore = ReadBytes(settings);
    const std::string moodBefore = ReadBytes(mood);

    // The folder stops taking saves.
    if (name == "seam-ENOSPC") {
        qv::os::SetBeforeReplaceHook(&FailWithNoSpace);
    } else if (name == "full-tmpfs") {
        std::string filler = m_folder + "/filler";
        FILE* f = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        static const char block[1024] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {
        }
        std::fclose(f);
    } else {
        ASSERT_EQ(mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    }

    qv::test::FakeMessageBoxService boxes;
    EXPECT_EQ(store->SetInt(kSettingMainWndWidth, 1024), 0);
    EXPECT_EQ(store->WriteInt(u"Tab", u"Effect", 2), 0);
    SoundItem second{};
    ASSERT_TRUE(MakeSoundItem(second, 1, u"two", u"/tmp/two.mp3"));
    EXPECT_EQ(moods.AddFavorite(second), 1);  // kept in memory
    moods.SetVolume(33);
    EXPECT_TRUE(store->HasFailedWrites());
    EXPECT_TRUE(moods.IsUnsaved());
    EXPECT_TRUE(boxes.Boxes().empty()) << "a box opened in the middle of a change";
    Pump();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::u16string text(boxes.Boxes()[0].text.c_str());
    EXPECT_NE(text.find(Utf8ToUtf16(m_folder)), std::u16string::npos) << qv::os::Utf16ToUtf8(text);
    EXPECT_NE(text.find(fault.cause), std::u16string::npos) << qv::os::Utf16ToUtf8(text);
    EXPECT_NE(text.find(u"没有保存"), std::u16string::npos) << qv::os::Utf16ToUtf8(text);
    EXPECT_EQ(ReadBytes(settings), settingsBefore);
    EXPECT_EQ(ReadBytes(mood), moodBefore);

    // More failures of the same cause add nothing on screen; a value refused
    // meanwhile takes nothing kept away.
    EXPECT_EQ(store->SetInt(kSettingMiniToTray, 1), 0);
    EXPECT_EQ(store->WriteString(u"Settings", u"MainWndWidth", u"two\nlines"), 0);
    moods.SetVolume(34);
    CSettingsStore::RetryAllFailedWrites();
    Pump();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // Space is back: the next change writes every change before it.
    if (name == "seam-ENOSPC")
        qv::os::SetBeforeReplaceHook(nullptr);
    else if (name == "full-tmpfs")
        std::filesystem::remove(m_folder + "/filler");
    else
        ASSERT_EQ(mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(store->SetInt(kSettingMainWinTopmost, 1), 1);
    EXPECT_FALSE(store->HasFailedWrites());
    const std::u16string file = Utf8ToUtf16(settings);
    EXPECT_EQ(qv::os::GetPrivateProfileInt(u"Settings", u"MainWndWidth", 0, file.c_str()), 1024);
    EXPECT_EQ(qv::os::GetPrivateProfileInt(u"Tab", u"Effect", 0, file.c_str()), 2);
    EXPECT_EQ(qv::os::GetPrivateProfileInt(u"Settings", u"MiniToTray", 0, file.c_str()), 1);
    EXPECT_EQ(qv::os::GetPrivateProfileInt(u"Settings", u"MainWinTopmost", 0, file.c_str()), 1);
    // The mood file without a further change: as the window goes at exit.
    moods.SaveIfUnsaved();
    EXPECT_FALSE(moods.IsUnsaved());
    CMoodConfig reread;
    ASSERT_EQ(reread.Init(Utf8ToUtf16(mood)), 1);
    EXPECT_EQ(reread.GetFavorites().size(), 2u);
    EXPECT_EQ(reread.GetVolume(), 34);
    Pump();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFailureTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kFaults[info.param].name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A file where the data folder should be, then the state file saved at exit
// with nobody to answer (the session ending): the box names the folder as
// missing once; at the session's end nothing is shown.
TEST_F(SaveFailureTest, AFileInTheFoldersPlaceIsToldAsMissingAndTheSessionsEndShowsNothing) {
    const std::string settings = m_folder + "/DorbIIConfigData.db";
    CSettingsStore* store = CSettingsStore::GetStore(0);
    ASSERT_EQ(store->Load(Utf8ToUtf16(settings)), 1);
    std::filesystem::remove_all(m_folder);
    WriteBytes(m_folder, "not a folder");
    qv::test::FakeMessageBoxService boxes;
    EXPECT_EQ(store->SetInt(kSettingMainWndWidth, 640), 0);
    EXPECT_EQ(TellAboutSaveFailures(nullptr), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::u16string text(boxes.Boxes()[0].text.c_str());
    EXPECT_NE(text.find(Utf8ToUtf16(m_folder) + u"”不存在"), std::u16string::npos) << qv::os::Utf16ToUtf8(text);
    Pump();
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    // A new cause while the session ends is logged only.
    SetSessionEnding();
    qv::os::SetBeforeReplaceHook(&FailWithNoSpace);
    std::filesystem::remove(m_folder);
    std::filesystem::create_directories(m_folder);
    EXPECT_EQ(store->SetInt(kSettingMainWndWidth, 700), 0);
    EXPECT_EQ(TellAboutSaveFailures(nullptr), 0);
    Pump();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // A refused value is no failure of the folder: nothing is kept for it.
    qv::os::SetBeforeReplaceHook(nullptr);
    EXPECT_EQ(store->RetryFailedWrites(), 1);
    EXPECT_EQ(store->WriteString(u"S", u"K", u"two\nlines"), 0);
    EXPECT_FALSE(store->HasFailedWrites());
}

}  // namespace
