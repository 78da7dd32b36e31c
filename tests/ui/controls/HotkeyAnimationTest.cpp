/*
 * Checks the formatting of key combinations, a control that captures a hotkey from key presses, an
 * animated image that plays only while it can be seen, and a window laid over a button. The
 * animation tests swap in ManualClock: the fixture installs it before the host is built and clears
 * it only after teardown. Step advances the time, announces the change and pumps the message queue
 * dry, so timers due at the new time run before Step returns and the frame can be checked at once.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/MessageQueue.h"
#include "platform/os/Tick.h"
#include "platform/ui/controls/CAccelerator.h"
#include "platform/ui/controls/SAnimateImgWnd.h"
#include "platform/ui/controls/SButton.h"
#include "platform/ui/controls/SHotKeyCtrl.h"
#include "tests/support/ui/CtlTestEnv.h"

namespace qv::ui {
namespace {

using test::ControlTest;
using test::EventLog;

TEST(Accelerator, FormatsModifiersInAFixedOrderBeforeTheKey) {
    EXPECT_EQ(CAccelerator::FormatHotkey(VK_F1, kHotkeyControl), SStringW(u"Ctrl+F1"));
    // The modifiers are written as Ctrl, Shift, Alt whatever the order of the flags.
    EXPECT_EQ(CAccelerator::FormatHotkey('A', kHotkeyAlt | kHotkeyShift | kHotkeyControl), SStringW(u"Ctrl+Shift+Alt+A"));
    EXPECT_EQ(CAccelerator::FormatHotkey(0x62, kHotkeyWin), SStringW(u"Win+Num 2"));
    EXPECT_EQ(CAccelerator::FormatHotkey(VK_SPACE, 0), SStringW(u"Space"));
    EXPECT_EQ(CAccelerator::FormatHotkey(0xBC, 0), SStringW(u","));
    // A key code with no name is written in hex.
    EXPECT_EQ(CAccelerator::FormatHotkey(0xFF, 0), SStringW(u"0xFF"));
    // Without a key code the result is empty, even when modifiers are given.
    EXPECT_TRUE(CAccelerator::FormatHotkey(0, kHotkeyControl).IsEmpty());
}

TEST_F(ControlTest, HotkeyControlTakesTheModifiersHeldBeforeTheKey) {
    CreateHost(R"(<hotkey name="hk" pos="0,0,@120,@24"/><button name="b" pos="0,40,@50,@20"/>)");
    auto* hk = Find<SHotKeyCtrl>(u"hk");
    hk->SetFocus();
    Key(VK_CONTROL);
    // A modifier held alone shows with a trailing plus while the control waits for the key.
    EXPECT_EQ(hk->GetWindowText(), SStringW(u"Ctrl+"));
    Key(VK_F1);
    WORD vk = 0, mods = 0;
    hk->GetHotKey(vk, mods);
    EXPECT_EQ(vk, VK_F1);
    EXPECT_EQ(mods, kHotkeyControl);  // stored as mods << 16 | vk, it registers as it stands
    EXPECT_EQ(hk->GetWindowText(), SStringW(u"Ctrl+F1"));
    Char(u'x');  // typed text goes nowhere
    // A key after a used-up combination is taken with no modifiers.
    Key('Q');  // the latch was used up
    hk->GetHotKey(vk, mods);
    EXPECT_EQ(mods, 0);
    Key(VK_BACK);
    EXPECT_TRUE(hk->GetWindowText().IsEmpty());
    Key(VK_SHIFT);
    // Shift then Tab moves focus away, and the held Shift does not carry over to the next key.
    Key(VK_TAB);  // focus moves on: the latch is dropped
    hk->SetFocus();
    Key('Z');
    hk->GetHotKey(vk, mods);
    EXPECT_EQ(vk, 'Z');
    EXPECT_EQ(mods, 0);
}

class ManualClock : public qv::os::IClock {
public:
    std::uint64_t NowMs() override { return now.load(); }
    void Step(std::uint64_t ms) {
        now += ms;
        // Lets the queue see the new time before pumping.
        qv::os::NotifyClockChanged();
        // Runs until the queue is empty, so every timer due by the new time fires within Step.
        while (qv::os::PumpOneMessage()) {
        }
    }
    // Starts from a nonzero time, not zero.
    std::atomic<std::uint64_t> now{5000000};
};

class AnimationTest : public ControlTest {
protected:
    void SetUp() override {
        // Installed before the base SetUp so the host and controls it builds read the manual
        // clock.
        qv::os::SetClock(&clock);
        ControlTest::SetUp();
    }
    void TearDown() override {
        ControlTest::TearDown();
        // Cleared only after the host is torn down, because the clock is a member that dies with
        // the fixture.
        qv::os::SetClock(nullptr);
    }
    ManualClock clock;
};

TEST_F(AnimationTest, PlaysWhileShownAndRestsOutOfSight) {
    // Four frames of 16 by 16.
    AddSkin(u"busy", 16, 16, 4);
    CreateHost(R"(<window name="page" pos="0,0,-0,-0"><animateimg name="ani" pos="0,0,@16,@16" skin="busy" speed="40"/></window>)");
    auto* ani = Find<SAnimateImgWnd>(u"ani");
    EXPECT_TRUE(ani->IsPlaying());
    clock.Step(40);
    clock.Step(40);
    // Two steps of 40 ms at speed 40 advance two frames.
    EXPECT_EQ(ani->GetFrame(), 2);
    ani->SetVisible(false);
    EXPECT_FALSE(ani->IsPlaying());
    clock.Step(200);
    // 200 ms pass while hidden and the frame stays put.
    EXPECT_EQ(ani->GetFrame(), 2);
    ani->SetVisible(true);
    EXPECT_TRUE(ani->IsPlaying());
    // A hidden parent: the next tick finds it out of sight and stops it.
    m_host->FindChildByName(u"page")->SetVisible(false);
    clock.Step(40);
    EXPECT_FALSE(ani->IsPlaying());
    m_host->FindChildByName(u"page")->SetVisible(true);
    m_host->UpdateWindow();  // drawn again: plays again
    EXPECT_TRUE(ani->IsPlaying());
    ani->Stop();
    m_host->UpdateWindow();
    EXPECT_FALSE(ani->IsPlaying());  // stopped by code stays stopped
}

TEST_F(ControlTest, AWindowLaidOverControlsTakesTheirClicksWhileShown) {
    // Laid out after the button and over (20,20), so it is above the button at that point.
    CreateHost(R"(<button name="b" pos="10,10,@80,@30"/>
                  <window name="overlay" pos="0,0,@150,@100" colorBkgnd="#1E1F2488"/>)");
    EventLog log;
    log.Attach(Find<SButton>(u"b"), EVT_CMD);
    Click({20, 20});
    Wheel(120, {20, 20});
    // Neither the click nor the wheel reaches the button while the overlay shows.
    EXPECT_EQ(log.count, 0);
    m_host->FindChildByName(u"overlay")->SetVisible(false);
    Click({20, 20});
    EXPECT_EQ(log.count, 1);
}

}  // namespace
}  // namespace qv::ui
