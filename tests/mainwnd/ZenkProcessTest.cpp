// The real program with the zenk plug-in against the simulated zenk card on
// a private X server: the firmware gate frame by frame, the upgrade question
// for an old or update-mode card, and the zenk main window as it shows, kept
// as screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "families/FamilyData.h"
#include "platform/os/Profile.h"
#include "platform/os/Tick.h"
#include "platform/os/Utf.h"
#include "plugin/model/RecordText.h"
#include "tests/support/CatalogSim.h"
#include "tests/support/SimCard.h"
#include "tests/support/SimCardServer.h"
#include "tests/support/desktop/XClient.h"
#include "tests/support/desktop/XvfbServer.h"
#include "tests/support/process/HostProcess.h"

namespace qv::test {
namespace {

constexpr const char* kMainTitle = "Quorvel";
constexpr const char* kMessageBox = "提示";  // the boxes' caption, which names their window
// UsageReported looks for any request the catalogue simulator received on this path.
constexpr const char* kUsageReportPath = "/tuning/api/user/informationCollector.json";

// Each test gets a fresh Xvfb display, a sandbox with the zenk plug-in copied in, a catalogue
// simulator and a simulated zenk card. The card's server starts only in StartProgram, so a test
// can set versions or faults on the card first.
class ZenkOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_x.Start("1280x960")) GTEST_SKIP() << "Xvfb is not available";
        std::filesystem::copy_file(QV_ZENK_PLUGIN, m_box.ProgramFolder() + "/zenk.so");
        ASSERT_TRUE(m_catalogue.Start());
        m_client = std::make_unique<XClient>(m_x.Display());
        ASSERT_TRUE(m_client->Connected());
    }
    void TearDown() override {
        // m_pid stays -1 when a test stopped before StartProgram, and then nothing is ended.
        if (m_pid > 0) m_box.End(m_pid);  // one the test left running is ended
    }
    void StartProgram() {
        // The card server is started before the program, so it is already listening when the
        // program runs.
        ASSERT_TRUE(m_server.Start(m_box.SimSocket()));
        // The bus address names a path that does not exist, so the program gets no session bus;
        // the catalogue URL points its network requests at the local simulator.
        m_pid = m_box.Start({{"DISPLAY", m_x.Display()},
                             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qv-bus"},
                             {"QV_CATALOGUE_URL", m_catalogue.Base() + "/tuning"}});
    }
    // The frames the program sent, acknowledgements left out.
    std::vector<SimCard::Frame> Sent() const {
        std::vector<SimCard::Frame> frames;
        for (const SimCard::Frame& f : m_card.ReceivedFrames())
            if (f[0] != 0x9F) frames.push_back(f);
        return frames;
    }
    int CountSent(std::uint8_t command, int byte4 = -1) const {
        int count = 0;
        // A frame counts when its first byte is the command and, if byte4 is not negative, its
        // byte 4 matches; CountSent(0x90, 1) counts only 0x90 frames whose byte 4 is 1.
        for (const SimCard::Frame& f : Sent()) count += f[0] == command && (byte4 < 0 || f[4] == byte4);
        return count;
    }
    // Polls done every 20 ms and gives up once more than timeoutMs has passed; the deadline is
    // checked only after a failed poll, so done is always called at least once.
    bool Eventually(const std::function<bool()>& done, int timeoutMs = 15000) {
        const std::uint64_t end = os::NowMs() + static_cast<std::uint64_t>(timeoutMs);
        while (!done()) {
            if (os::NowMs() > end) return false;
            os::SleepMs(20);
        }
        return true;
    }
    bool UsageReported() {
        for (const CatalogSim::Request& r : m_catalogue.Requests())
            if (r.path == kUsageReportPath) return true;
        return false;
    }
    // The plug-in's state file in the sandbox; a test can fill it before the program starts.
    std::string StateFile() const { return m_box.AppDataFolder() + "/ZenkConfigData.db"; }

    XvfbServer m_x;
    HostSandbox m_box;
    SimCard m_card{SimCard::kZenkProductId};
    SimCardServer m_server{m_card};
    CatalogSim m_catalogue;
    std::unique_ptr<XClient> m_client;
    pid_t m_pid = -1;
};

TEST_F(ZenkOnX, Version15OpensTheSessionSendsEveryParameterAndReports) {
    StartProgram();
    const auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    // The test waits for five 0x94 frames before reading Sent, since frames keep arriving after
    // the main window shows.
    ASSERT_TRUE(Eventually([&] { return CountSent(0x94) >= 5; })) << "the full sync did not come";
    ASSERT_TRUE(Eventually([&] { return UsageReported(); })) << "no usage report";
    const auto sent = Sent();
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(sent[0][0], 0x92);
    EXPECT_EQ(sent[1][0], 0x90);
    EXPECT_EQ(sent[1][4], 1);
    // Byte 4 of each 0x94 frame is read as its triple count, as the user-effect test parses it: 11
    // + 11 + 11 + 11 + 3 = 47 triples in the five frames.
    const int counts[] = {11, 11, 11, 11, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sent[static_cast<std::size_t>(2 + i)][0], 0x94) << i;
        EXPECT_EQ(sent[static_cast<std::size_t>(2 + i)][4], counts[i]) << i;
    }
    EXPECT_EQ(CountSent(0x90, 1), 1);
    // No 0x26 frame goes out when the card answers 0x92, unlike
    // AnAnswerToTheDeviceInformationAloneOpensTheSession, where 0x92 gets no reply.
    EXPECT_EQ(CountSent(0x26), 0);
    EXPECT_FALSE(m_client->FindWindow(kMessageBox));
    EXPECT_TRUE(m_client->SaveShot(*main, "zenk/main_window_cn.png"));

    // The sound pads: a new user's favourites and the catalogue's categories,
    // and a favourite's menu without the card's keys, which zenk lacks.
    const ScreenRect pads{main->x + 312, main->y + 680, 716, 184};
    EXPECT_TRUE(m_client->SaveShot(pads, "zenk/sound_pads_cn.png"));
    // Button 3 is the right mouse button.
    m_client->Click(pads.x + 66 + 76, pads.y + 56, 3);
    const auto menu = m_client->WaitForPopup(2 * 28);
    ASSERT_TRUE(menu) << "no pad menu";
    EXPECT_EQ(menu->height, 4 + 3 * 28);  // 取消收藏, 删除热键, 编辑热键
    EXPECT_TRUE(m_client->SaveShot(pads, "zenk/sound_pad_menu_cn.png"));
    m_client->Click(pads.x + 30, pads.y + 100);  // beside the pads: the menu ends
    bool closed = false;  // a loaded machine may take a while to unmap it
    // Up to 20 waits of 500 ms, about 10 s in all, ending as soon as no popup of that height is
    // found.
    for (int i = 0; i < 20 && !closed; ++i) closed = m_client->WaitForPopup(2 * 28, {}, 500) == std::nullopt;
    EXPECT_TRUE(closed) << "the pad menu stayed open";
    m_client->Click(pads.x + 66 + 3 * 64 + 31, pads.y + 21);  // the first category's tab
    // A fixed pause before the shot; nothing is polled to see that the tab has drawn.
    os::SleepMs(300);
    EXPECT_TRUE(m_client->SaveShot(pads, "zenk/sound_pads_cloud_cn.png"));
}

TEST_F(ZenkOnX, AUserEffectShowsSelectedAndItsCodeGoesOutAsZero) {
    // A user effect saved and current in the last run, its tab in front.
    const FamilyData& zenk = ZenkFamily();
    // The third device effect is copied and turned into user slot 0's effect by its name and code.
    // It is then written both as that slot and as the last run's current effect.
    EffectRecord mine = zenk.deviceEffects[2];
    SetFieldText(mine.name, u"我的人声");
    mine.values[kParamEffectCode] = UserEffectCode(zenk, 0);
    std::filesystem::create_directories(m_box.AppDataFolder());
    const std::u16string file = os::Utf8ToUtf16(StateFile());
    ASSERT_TRUE(os::WritePrivateProfileStruct(u"MyCustomEffect", u"0", &mine, sizeof mine, file.c_str()));
    ASSERT_TRUE(os::WritePrivateProfileStruct(u"LastStatus", u"CurrentEffect", &mine, sizeof mine, file.c_str()));
    // Marks tab 1 as selected, under the nCurSelTabIndex section and the tabEffecet key.
    ASSERT_TRUE(os::WritePrivateProfileString(u"nCurSelTabIndex", u"tabEffecet", u"1", file.c_str()));

    StartProgram();
    const auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    ASSERT_TRUE(Eventually([&] { return CountSent(0x94) >= 5; }));
    bool found = false;
    for (const SimCard::Frame& f : Sent()) {
        // Byte 4 of a 0x94 frame is its triple count and triple k starts at byte 5 + 3k, so the
        // second triple's id sits at byte 8.
        for (int k = 0; f[0] == 0x94 && k < f[4]; ++k) {
            const std::uint8_t* triple = &f[static_cast<std::size_t>(5 + 3 * k)];
            if (triple[0] != kParamEffectCode) continue;
            found = true;
            EXPECT_EQ(triple[1], 0x10);  // its tag, and the high bits of 0
            // Together with 0x10 this gives the 12-bit value ((0x10 & 0x0F) << 8) | 0 = 0, even
            // though the record holds UserEffectCode(zenk, 0).
            EXPECT_EQ(triple[2], 0);
        }
    }
    EXPECT_TRUE(found) << "the full sync carried no effect code";
    EXPECT_TRUE(m_client->SaveShot(*main, "zenk/effect_page_user_effect.png"));
}

TEST_F(ZenkOnX, Version14AsksForTheUpgradeAndSendsNothing) {
    // The card reports version 14; the program is expected to send one 0x92 and then neither 0x90
    // nor 0x94 while its box waits.
    m_card.SetVersions(10, 14, 1);
    StartProgram();
    const auto box = m_client->WaitForWindow(kMessageBox);
    ASSERT_TRUE(box) << "no upgrade question";
    // Waiting for the usage report gives the program time to send any further frames before they
    // are counted.
    ASSERT_TRUE(Eventually([&] { return UsageReported(); })) << "no usage report";
    EXPECT_EQ(CountSent(0x92), 1);
    EXPECT_EQ(CountSent(0x90), 0);
    EXPECT_EQ(CountSent(0x94), 0);
    EXPECT_TRUE(m_client->SaveShot(*box, "zenk/upgrade_question.png"));
}

TEST_F(ZenkOnX, AnAnswerToTheDeviceInformationAloneOpensTheSession) {
    // The fault keeps the card from replying to 0x92 frames, from the first one on.
    m_card.AddFault({.fault = SimFault::NoReply, .command = 0x92, .skip = 0, .times = -1});
    StartProgram();
    ASSERT_TRUE(Eventually([&] { return CountSent(0x94) >= 5; })) << "no session";
    const auto sent = Sent();
    const auto info = std::find_if(sent.begin(), sent.end(), [](const auto& f) { return f[0] == 0x26; });
    const auto open = std::find_if(sent.begin(), sent.end(), [](const auto& f) { return f[0] == 0x90; });
    ASSERT_NE(info, sent.end());
    ASSERT_NE(open, sent.end());
    // Iterator order in the list is send order, so 0x26 went out before 0x90, and every frame
    // before 0x26 is a 0x92.
    EXPECT_LT(info, open);
    EXPECT_EQ((*open)[4], 1);
    EXPECT_TRUE(std::all_of(sent.begin(), info, [](const auto& f) { return f[0] == 0x92; }));
}

TEST_F(ZenkOnX, ACardThatTellsNoVersionIsLetGoOnce) {
    m_card.AddFault({.fault = SimFault::NoReply, .command = 0x92, .skip = 0, .times = -1});
    // With 0x92 and 0x26 both unanswered, the program sends one 0x90 with byte 4 = 0 and none with
    // 1. It opens and closes the device once each and sends no usage report.
    m_card.AddFault({.fault = SimFault::NoReply, .command = 0x26, .skip = 0, .times = -1});
    StartProgram();
    ASSERT_TRUE(m_client->WaitForWindow(kMainTitle));
    // The counts below are read only after the first close has been seen.
    ASSERT_TRUE(Eventually([&] { return m_server.DeviceCloses() >= 1; })) << "the card was never let go";
    EXPECT_EQ(CountSent(0x90, 0), 1);
    EXPECT_EQ(CountSent(0x90, 1), 0);
    EXPECT_EQ(CountSent(0x94), 0);
    EXPECT_EQ(m_server.DeviceOpens(), 1);
    EXPECT_EQ(m_server.DeviceCloses(), 1);
    EXPECT_FALSE(UsageReported());
}

TEST_F(ZenkOnX, AnUpdateModeCardArrivingIsAskedAbout) {
    StartProgram();
    ASSERT_TRUE(m_client->WaitForWindow(kMainTitle));
    ASSERT_TRUE(Eventually([&] { return CountSent(0x94) >= 5; }));
    // The program follows arrivals once its plug-in has subscribed to them.
    ASSERT_TRUE(Eventually([&] { return m_server.MonitorCount() > 0; }));
    // Unplug followed by Plug with the update product id shows the program a different card
    // arriving.
    m_card.Unplug();
    m_card.Plug(SimCard::kUpdateProductId);
    const auto box = m_client->WaitForWindow(kMessageBox);
    ASSERT_TRUE(box) << "no upgrade question";
    EXPECT_TRUE(m_client->FindWindow(kMainTitle)) << "the plug-in did not keep running";
    // The first card's session frame, 0x90 with byte 4 = 1, went out exactly once, so the
    // update-mode card got no such frame.
    EXPECT_EQ(CountSent(0x90, 1), 1);
    EXPECT_TRUE(m_client->SaveShot(*box, "zenk/update_mode_question.png"));
}

}  // namespace
}  // namespace qv::test
