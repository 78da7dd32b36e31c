/*
 * Checks the tooltip window and the host styles on the headless display, with a stepped clock that
 * SetUp installs so that time moves only when a test calls m_clock.Step and then PumpPending runs
 * whatever is due. ShownTip finds the visible SToolTipWnd among the application's host windows.
 * The tests cover a tip sizing itself to its text, the hover delay and the tip's place under a
 * control, and how layout attributes and calls map to the styles the headless native window
 * records.
 */
#include <gtest/gtest.h>

#include "platform/ui/headless/HeadlessDisplay.h"
#include "platform/ui/SToolTipWnd.h"
#include "tests/ui/menu/MenuTestEnv.h"

namespace qv::ui {
namespace {

class ToolTipStyleTest : public test::MenuUiTest {
protected:
    void SetUp() override {
        test::MenuUiTest::SetUp();
        // The tip's delay passes only when a test steps this clock; TearDown removes it after the
        // base teardown.
        qv::os::SetClock(&m_clock);
    }
    void TearDown() override {
        test::MenuUiTest::TearDown();
        qv::os::SetClock(nullptr);
    }
    // Returns the first visible tip, or null; a tip that exists but is hidden counts as none.
    SToolTipWnd* ShownTip() {
        for (SHostWnd* h : m_app->GetHostWnds()) {
            auto* tip = dynamic_cast<SToolTipWnd*>(h);
            if (tip && tip->IsWindowVisible()) return tip;
        }
        return nullptr;
    }
    test::SteppedClock m_clock;
};

TEST_F(ToolTipStyleTest, ATipFromTheLayoutSizesToItsText) {
    SToolTipWnd tip;
    ASSERT_TRUE(tip.Create());
    EXPECT_FALSE(tip.IsWindowVisible());
    // A tip is created top-most and never takes the activation.
    EXPECT_EQ(tip.GetHostStyle() & (HostStyle_TopMost | HostStyle_NoActivate), HostStyle_TopMost | HostStyle_NoActivate);
    tip.SetText(u"Short");
    CSize small = tip.GetScreenRect().Size();
    tip.SetText(u"A much longer tip that takes more room than the short one");
    CSize wide = tip.GetScreenRect().Size();
    EXPECT_GT(wide.cx, small.cx);
    // The text wraps at the layout's 300 pixels plus the padding.
    tip.SetText(SStringW(std::u16string(40, u'w')) + u" " + std::u16string(40, u'w'));
    // The text is two 40-character words, so it breaks at the space into two lines and ends up
    // taller than the one-line tip.
    CSize wrapped = tip.GetScreenRect().Size();
    EXPECT_LE(wrapped.cx, 300 + 16);
    EXPECT_GT(wrapped.cy, small.cy);
    EXPECT_EQ(tip.FindChildByName(u"txt_tip")->GetWindowText(), tip.GetText());
}

TEST_F(ToolTipStyleTest, RestingOnAControlShowsItsTipBelowItAndLeavingHidesIt) {
    SHostWnd host;
    ASSERT_NE(host.CreateFromXml(u"<SOUI size=\"300,200\"><root>"
                                 u"<button name=\"b\" pos=\"20,30,@80,@24\" tip=\"Play the sound\">x</button>"
                                 u"<text name=\"plain\" pos=\"20,100,@80,@24\">y</text></root></SOUI>"),
              nullptr);
    // Moving the host to 500,400 makes the tip's screen place predictable: the button spans y 30
    // to 54 within the host.
    ASSERT_TRUE(host.SetWindowPos(CRect(500, 400, 800, 600)));
    host.ShowWindow(SW_SHOWNORMAL);
    Hover(host, {40, 40});
    test::PumpPending();
    // Right after the hover no tip shows; it appears only once kToolTipDelayMs has passed on the
    // stepped clock.
    EXPECT_EQ(ShownTip(), nullptr);
    m_clock.Step(kToolTipDelayMs);
    test::PumpPending();
    SToolTipWnd* tip = ShownTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetText(), SStringW(u"Play the sound"));
    // Left edge: 500 plus the button's left of 20 gives 520. Top: 400 plus the button's bottom of
    // 30+24, plus a 4-pixel gap, gives 458.
    EXPECT_EQ(tip->GetScreenRect().left, 520);
    EXPECT_EQ(tip->GetScreenRect().top, 400 + 54 + 4);
    auto* native = dynamic_cast<HeadlessWindow*>(tip->GetNativeWindow());
    ASSERT_NE(native, nullptr);
    // The headless window records the last show command, which shows the tip without taking the
    // activation.
    EXPECT_EQ(native->GetLastShowCmd(), SW_SHOWNOACTIVATE);
    // A control without a tip: the tip goes and none comes.
    Hover(host, {40, 110});
    // Moving onto the plain text hides the tip at once, without waiting on the clock.
    EXPECT_EQ(ShownTip(), nullptr);
    m_clock.Step(kToolTipDelayMs);
    test::PumpPending();
    EXPECT_EQ(ShownTip(), nullptr);
    // Back on the button, then a click: hidden again.
    Hover(host, {40, 40});
    m_clock.Step(kToolTipDelayMs);
    test::PumpPending();
    ASSERT_NE(ShownTip(), nullptr);
    Click(host, {40, 40});
    // A click on the button hides the tip immediately.
    EXPECT_EQ(ShownTip(), nullptr);
}

TEST_F(ToolTipStyleTest, LayoutAttributesAndCallsSetTheStylesTheBackendSees) {
    SHostWnd popup;
    ASSERT_NE(popup.CreateFromXml(u"<SOUI popup=\"1\" topmost=\"1\" toolWindow=\"1\" noActivate=\"1\">"
                                  u"<root><text pos=\"0,0\">content</text></root></SOUI>"),
              nullptr);
    auto* native = dynamic_cast<HeadlessWindow*>(popup.GetNativeWindow());
    ASSERT_NE(native, nullptr);
    // Each of the four root attributes sets one host style bit, and the headless window reports
    // the combined style it was created with.
    const DWORD all = HostStyle_Popup | HostStyle_TopMost | HostStyle_ToolWindow | HostStyle_NoActivate;
    EXPECT_EQ(native->GetStyle(), all);
    // SetTopMost(false) clears only that bit on the native window.
    popup.SetTopMost(false);
    EXPECT_EQ(native->GetStyle(), all & ~HostStyle_TopMost);
    // Content-sized: as large as the text, and again after it grows.
    CSize first = popup.GetScreenRect().Size();
    EXPECT_GT(first.cx, 1);
    popup.GetWindow(GSW_FIRSTCHILD)->SetWindowText(u"content that is a good deal longer");
    // SizeToContent is called after the text change so the popup is measured again around the
    // longer text.
    popup.SizeToContent();
    EXPECT_GT(popup.GetScreenRect().Width(), first.cx);

    // A hidden window takes messages but never shows.
    SHostWnd hidden;
    ASSERT_NE(hidden.CreateFromXml(u"<SOUI hidden=\"1\" size=\"10,10\"/>"), nullptr);
    // A hidden layout gets HostStyle_Hidden and no other style.
    EXPECT_EQ(hidden.GetHostStyle(), HostStyle_Hidden);
    hidden.ShowWindow(SW_SHOWNORMAL);
    EXPECT_FALSE(hidden.IsWindowVisible());
    // The window still answers WM_NULL, with 0, even though it never shows.
    EXPECT_EQ(hidden.SendMessage(WM_NULL), 0);

    // A window of fixed size is not resized to its content.
    SHostWnd fixed;
    ASSERT_NE(fixed.CreateFromXml(u"<SOUI size=\"50,40\"><root><text pos=\"0,0\">a rather long text</text></root></SOUI>"),
              nullptr);
    fixed.SizeToContent();
    // The size attribute fixes the window at 50x40, and SizeToContent leaves it there despite the
    // longer text.
    EXPECT_EQ(fixed.GetScreenRect().Size(), CSize(50, 40));
}

}  // namespace
}  // namespace qv::ui
