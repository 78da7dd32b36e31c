/*
 * Tests for the tab bar control: how it lays tabs out along a horizontal or vertical strip, how
 * the tabs slide into place after an insert, a removal or a drag, and which selection, new-tab and
 * close events it fires. SetUp installs the stepped clock before the base setup, so animations
 * move only when Step advances time. Bar builds the XML. Create makes the host, subscribes to the
 * three events and lets the first layout settle. Each event is logged as a short string in m_log,
 * so a test compares the exact sequence and order of events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ChromeTabEvents.h"
#include "controls/SChromeTab.h"
#include "controls/SChromeTabCtrl.h"
#include "platform/os/MessageQueue.h"
#include "tests/controls/PluginControlTest.h"
#include "tests/support/GeometryPrinters.h"
#include "tests/support/ui/UiTestEnv.h"

namespace qv::controls {
namespace {

using namespace qv::ui;

// A bar of `tabs` tabs along the whole host, with a 30 x 30 new-tab button
// and a 12 x 12 close button at the end of each tab.
std::string Bar(int tabs, const char* attrs = "") {
    // attrs is spliced into the opening tag, so callers pass extra attributes such as tabAlign or
    // enableDrag. pos "0,0,-0,-0" makes the bar fill the host.
    std::string xml = std::string("<chromeTabCtrl name=\"bar\" pos=\"0,0,-0,-0\" ") + attrs +
                      "><tabStyle colorBkgnd=\"#2A2C33\"/><tabs>";
    // Tabs are named t0, t1, … and titled "tab 0", "tab 1", …; the titles are how a test tells
    // which tab moved after a removal.
    for (int i = 0; i < tabs; ++i) xml += "<chromeTab name=\"t" + std::to_string(i) + "\" text=\"tab " + std::to_string(i) + "\"/>";
    // The close button sits 16 pixels from the tab's right edge and 4 from its top, and is 12 x
    // 12. For a tab at 0..97 that gives 81..93 by 4..16.
    return xml + "</tabs><newBtnStyle name=\"new\" size=\"30,30\" text=\"+\"/>"
                 "<closeBtnStyle name=\"close\" pos=\"-16,4,@12,@12\" colorBkgnd=\"#E5484D\"/></chromeTabCtrl>";
}

class TabBarTest : public test::PluginControlTest {
protected:
    void SetUp() override {
        // The clock is set before the base setup and cleared after the base teardown, so every
        // window sees the stepped clock for its whole life.
        qv::os::SetClock(&m_clock);
        PluginControlTest::SetUp();
        m_app->GetWindowFactory().RegisterClass<SChromeTabCtrl>();
        m_app->GetWindowFactory().RegisterClass<SChromeTab>();
    }
    void TearDown() override {
        PluginControlTest::TearDown();
        qv::os::SetClock(nullptr);
    }
    // Creates the bar and lets its first layout finish.
    SChromeTabCtrl* Create(const std::string& xml, int width = 1000, int height = 30) {
        CreateHostSized(xml.c_str(), width, height);
        m_bar = Find<SChromeTabCtrl>(u"bar");
        EXPECT_NE(m_bar, nullptr);
        m_bar->SubscribeEvent(EVT_CHROMETAB_SELCHANGED, [this](EventArgs* e) {
            auto* sel = EventCast<EventChromeTabSelChanged>(e);
            m_log.push_back("sel " + std::to_string(sel->iOldSel) + ">" + std::to_string(sel->iNewSel));
            return true;
        });
        m_bar->SubscribeEvent(EVT_CHROMETAB_NEW, [this](EventArgs* e) {
            auto* add = EventCast<EventChromeTabNew>(e);
            // A "?" is appended when the event's tab pointer is not the tab at the reported index,
            // so a mismatch shows up in the log comparison.
            m_log.push_back("new " + std::to_string(add->iNewTab) + (add->pNewTab == m_bar->GetTab(add->iNewTab) ? "" : "?"));
            return true;
        });
        m_bar->SubscribeEvent(EVT_CHROMETAB_CLOSE, [this](EventArgs* e) {
            auto* close = EventCast<EventChromeTabClose>(e);
            // The count is read inside the handler. "close 1 of 3" therefore shows the tab is
            // still in the bar when the event fires.
            m_log.push_back("close " + std::to_string(close->iCloseTab) + " of " + std::to_string(m_bar->GetTabCount()));
            return true;
        });
        // 200 ms is the length of a tab animation (see the insert test), so nothing is moving when
        // Create returns.
        Step(200);
        return m_bar;
    }
    void Step(int ms) {
        // Time advances in 10 ms ticks, with the queue pumped after each tick. A duration that is
        // not a multiple of 10 rounds up: Step(5) runs one tick.
        for (int t = 0; t < ms; t += 10) {
            m_clock.Step(10);
            qv::ui::test::PumpPending();
        }
    }
    CRect Rect(int pos) { return m_bar->GetTab(pos)->GetWindowRect(); }
    bool AnyMoving() {
        for (int i = 0; i < m_bar->GetTabCount(); ++i)
            if (m_bar->GetTab(i)->IsAnimating()) return true;
        return m_bar->GetNewTabButton()->IsAnimating();
    }

    qv::ui::test::SteppedClock m_clock;
    SChromeTabCtrl* m_bar = nullptr;
    std::vector<std::string> m_log;
};

TEST_F(TabBarTest, TabsShareTheStripWhenTheyDoNotFit) {
    Create(Bar(10));
    // The 30-pixel new-tab button leaves 970 pixels for the tabs. Ten tabs share them evenly: 97
    // each.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Rect(i), CRect(97 * i, 0, 97 * i + 97, 30)) << i;
    EXPECT_EQ(m_bar->GetNewTabButton()->GetWindowRect(), CRect(970, 0, 1000, 30));
    // Each tab has its close button at its end.
    EXPECT_EQ(m_bar->GetTab(0)->FindChildByName(u"close")->GetWindowRect(), CRect(81, 4, 93, 16));
    EXPECT_FALSE(AnyMoving());
    // A new bar has no selection.
    EXPECT_EQ(m_bar->GetCurSel(), -1);
}

TEST_F(TabBarTest, EmptyOrNarrowStripsPlaceWhatFits) {
    Create(Bar(0));
    EXPECT_EQ(m_bar->GetNewTabButton()->GetWindowRect(), CRect(0, 0, 30, 30));
    m_host->DestroyWindow();
    Create(Bar(2), 20);  // narrower than the new-tab button
    // The host is narrower than the button, so nothing is left for the tabs. They get zero width
    // rather than a negative one.
    EXPECT_EQ(Rect(0).Width(), 0);
    EXPECT_EQ(Rect(1).Width(), 0);
}

TEST_F(TabBarTest, VerticalStripMirrorsTheLayout) {
    Create(Bar(10, "tabAlign=\"vertical\""), 100, 1000);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Rect(i), CRect(0, 97 * i, 100, 97 * i + 97)) << i;
    // The button keeps its 30 x 30 size at the end of the vertical strip.
    EXPECT_EQ(m_bar->GetNewTabButton()->GetWindowRect(), CRect(0, 970, 30, 1000));
    // tabAlign cannot change after creation: the change is refused and the bar stays vertical.
    EXPECT_EQ(m_bar->SetAttribute(u"tabAlign", u"Horizontal", false), E_FAIL);
    EXPECT_TRUE(m_bar->IsVertical());
}

TEST_F(TabBarTest, NewTabStartsAfterTheLastAndMovesOverTwoHundredMs) {
    Create(Bar(4));
    m_bar->InsertTab();
    // InsertTab appends at index 4 and leaves the selection alone.
    EXPECT_EQ(m_log, std::vector<std::string>{"new 4"});
    EXPECT_EQ(m_bar->GetCurSel(), -1);
    ASSERT_EQ(m_bar->GetTabCount(), 5);
    // Five tabs of 200 no longer fit in 970 pixels: 194 each.
    EXPECT_EQ(Rect(4), CRect(800, 0, 1000, 30));
    EXPECT_EQ(Rect(1), CRect(200, 0, 400, 30));
    Step(100);
    // Halfway through, each edge is halfway to its target. Tab 1 goes 200→197 on its way to 194,
    // and tab 4's right edge goes 1000→985 on its way to 970.
    EXPECT_EQ(Rect(1), CRect(197, 0, 394, 30));
    EXPECT_EQ(Rect(4), CRect(788, 0, 985, 30));
    Step(100);
    EXPECT_EQ(Rect(1), CRect(194, 0, 388, 30));
    EXPECT_EQ(Rect(4), CRect(776, 0, 970, 30));
    EXPECT_EQ(m_bar->GetNewTabButton()->GetWindowRect(), CRect(970, 0, 1000, 30));
    EXPECT_FALSE(AnyMoving());
    // The new-tab button's click adds one too.
    Click(CPoint(985, 15));
    EXPECT_EQ(m_bar->GetTabCount(), 6);
}

TEST_F(TabBarTest, SelectionEventsReportTheChange) {
    Create(Bar(3));
    // With three tabs of 200 pixels, x = 250 falls in tab 1.
    Click(CPoint(250, 15));
    Click(CPoint(250, 15));  // already selected: no event
    EXPECT_TRUE(m_bar->GetTab(1)->IsChecked());
    m_bar->SetCurSel(0);
    EXPECT_FALSE(m_bar->GetTab(1)->IsChecked());
    // Out-of-range values are ignored without an event: the log below holds only three entries.
    m_bar->SetCurSel(3);   // out of range
    m_bar->SetCurSel(-2);  // below none
    m_bar->SetCurSel(-1);
    EXPECT_EQ(m_log, (std::vector<std::string>{"sel -1>1", "sel 1>0", "sel 0>-1"}));
    EXPECT_FALSE(m_bar->GetTab(0)->IsChecked());
}

TEST_F(TabBarTest, ClosingATabFromItsButtonReportsItThenRemovesIt) {
    Create(Bar(3));
    m_bar->SetCurSel(1);
    m_log.clear();
    // Closing the selected tab fires only the close event and leaves the selection at -1.
    Click(m_bar->GetTab(1)->FindChildByName(u"close")->GetWindowRect().CenterPoint());
    EXPECT_EQ(m_log, std::vector<std::string>{"close 1 of 3"});  // no selection event
    ASSERT_EQ(m_bar->GetTabCount(), 2);
    EXPECT_EQ(m_bar->GetCurSel(), -1);
    // The last one moves into the gap.
    for (int pos = 0; pos < 2; ++pos) {
        EXPECT_EQ(m_bar->GetTab(pos)->GetTabPos(), pos);
        EXPECT_EQ(m_bar->GetTabIndex(pos), pos);
        EXPECT_EQ(m_bar->GetTabPos(pos), pos);
    }
    EXPECT_EQ(m_bar->GetTab(1)->GetWindowText(), SStringW(u"tab 2"));
    Step(200);
    EXPECT_EQ(Rect(1), CRect(200, 0, 400, 30));
    // No tab has index 2 any more, so the lookup gives -1 and removing it fails.
    EXPECT_EQ(m_bar->GetTabPos(2), -1);
    EXPECT_FALSE(m_bar->RemoveTab(2));
    EXPECT_TRUE(m_bar->RemoveTab(0));
    EXPECT_EQ(m_bar->GetTabCount(), 1);
}

TEST_F(TabBarTest, DraggingATabPastItsNeighbourSwapsThem) {
    Create(Bar(3));
    SChromeTab* first = m_bar->GetTab(0);
    SChromeTab* second = m_bar->GetTab(1);
    // The press is 100 pixels into tab 0. Moving to 250 shifts the tab by 150, to 150..350.
    MouseDown(CPoint(100, 15));
    MouseMove(CPoint(250, 15));
    EXPECT_EQ(first->GetWindowRect(), CRect(150, 0, 350, 30));  // follows the pointer along the strip
    EXPECT_EQ(first->GetTabPos(), 0);
    // x = 310 passes the second tab's middle at 300, so the two swap. The neighbour is at its new
    // place without the clock being stepped; the y change does not move the tab off the strip.
    MouseMove(CPoint(310, 20));  // past the middle of the second tab
    EXPECT_EQ(second->GetWindowRect(), CRect(0, 0, 200, 30));
    EXPECT_EQ(m_bar->GetTab(0), second);
    EXPECT_EQ(m_bar->GetTab(1), first);
    EXPECT_EQ(first->GetTabIndex(), 0);  // created first all the same
    MouseUp(CPoint(310, 20));
    // On release, the dragged tab slides from where it was dropped into its slot at 200..400.
    EXPECT_TRUE(first->IsAnimating());
    Step(200);
    EXPECT_EQ(first->GetWindowRect(), CRect(200, 0, 400, 30));
    EXPECT_EQ(m_bar->GetCurSel(), 1);  // released on it: selected
}

TEST_F(TabBarTest, PlainClicksAndDisabledDragsLayNothingOut) {
    // With dragging disabled, the tab stays where it is while the pointer moves.
    Create(Bar(3, "enableDrag=\"0\""));
    MouseDown(CPoint(100, 15));
    MouseMove(CPoint(350, 15));
    EXPECT_EQ(Rect(0), CRect(0, 0, 200, 30));
    MouseUp(CPoint(350, 15));
    EXPECT_FALSE(AnyMoving());
    EXPECT_EQ(m_bar->GetTab(0)->GetTabIndex(), 0);
    // Unlike tabAlign, enableDrag is accepted after creation.
    ASSERT_EQ(m_bar->SetAttribute(u"enableDrag", u"1", false), S_FALSE);
    Click(CPoint(300, 15));
    EXPECT_FALSE(AnyMoving());
    EXPECT_EQ(m_bar->GetCurSel(), 1);
}

}  // namespace
}  // namespace qv::controls
