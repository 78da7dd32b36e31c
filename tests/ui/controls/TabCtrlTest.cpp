/*
 * Tests an STabCtrl built from layout XML with two pages, the second one selected. It checks which
 * page is shown and where, and selection by click, key and SetCurSel. It also checks how inserting
 * and removing pages keeps the current page. The fixture records every EVT_TAB_SELCHANGED as an
 * (old, new) index pair, so each test can check exactly which changes were reported.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/STabCtrl.h"
#include "tests/support/ui/CtlTestEnv.h"

namespace qv::ui {
namespace {

using test::ControlTest;

class TabTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        CreateHost(R"(<tabctrl name="tabs" pos="0,0,-0,-0" tabWidth="60" tabHeight="20" curSel="1">
                        <page title="One"><window name="w1" pos="0,0,@10,@10"/></page>
                        <page title="Two"><window name="w2" pos="0,0,@10,@10"/></page>
                      </tabctrl>)");
        tabs = Find<STabCtrl>(u"tabs");
        // Each selection change is appended to `changes` as its old and new index.
        tabs->SubscribeEvent(EVT_TAB_SELCHANGED, [this](EventArgs* e) {
            auto* t = EventCast<EventTabSelChanged>(e);
            changes.push_back({t->uOldSel, t->uNewSel});
            return true;
        });
    }
    STabCtrl* tabs = nullptr;
    std::vector<std::pair<int, int>> changes;
};

TEST_F(TabTest, PagesFromTheLayoutOneShownAtATime) {
    EXPECT_EQ(tabs->GetItemCount(), 2);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(tabs->GetItem(0)->GetTitle(), SStringW(u"One"));
    EXPECT_FALSE(tabs->GetItem(0)->IsVisible());
    EXPECT_TRUE(tabs->GetItem(1)->IsVisible());
    m_host->UpdateWindow();
    // Tab headers are 20 px high, so the page starts at y 20 and spans to 300,200. Its child keeps
    // its 10x10 size at the page's origin.
    EXPECT_EQ(tabs->GetItem(1)->GetWindowRect(), CRect(0, 20, 300, 200));
    EXPECT_EQ(m_host->FindChildByName(u"w2")->GetWindowRect(), CRect(0, 20, 10, 30));
    Click({30, 10});  // the first tab
    EXPECT_EQ(tabs->GetCurSel(), 0);
    Click({30, 10});  // again: no change, no event
    // The first Right moves the selection from 0 to 1 and fires; the second is past the last page.
    Key(VK_RIGHT);
    Key(VK_RIGHT);  // past the last: stays
    EXPECT_FALSE(tabs->SetCurSel(5));
    // Only the click and the first Right changed the selection.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}));
}

TEST_F(TabTest, InsertedAndRemovedPagesKeepTheCurrentOne) {
    // Inserting before the current page moves its index from 1 to 2 without an event, and the new
    // page stays hidden.
    EXPECT_EQ(tabs->InsertItem(u"<page title=\"Zero\"><window name=\"w0\"/></page>", 0), 0);
    EXPECT_EQ(tabs->GetCurSel(), 2);  // the same page, one further right
    EXPECT_EQ(tabs->GetItem(0)->GetTitle(), SStringW(u"Zero"));
    EXPECT_FALSE(tabs->GetItem(0)->IsVisible());
    EXPECT_NE(tabs->GetItem(0)->FindChildByName(u"w0"), nullptr);
    // Without an index the page is appended; malformed page XML gives -1.
    EXPECT_EQ(tabs->InsertItem(u"<page title=\"Last\"/>"), 3);
    EXPECT_EQ(tabs->InsertItem(u"<page"), -1);
    EXPECT_TRUE(changes.empty());

    EXPECT_TRUE(tabs->RemoveItem(0));  // before the current one
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(tabs->GetItem(1)->GetTitle(), SStringW(u"Two"));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(tabs->RemoveItem(1, 5));  // the current one: the next choice is bounded
    // After the current page at index 1 is removed, only One and Last remain. The requested 5 is
    // bounded to 1, Last is shown, and the change is reported as (1, 1).
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(tabs->GetItem(1)->GetTitle(), SStringW(u"Last"));
    EXPECT_TRUE(tabs->GetItem(1)->IsVisible());
    EXPECT_FALSE(tabs->RemoveItem(2));
    // Removing all pages reports the selection stepping from 1 to 0 and then to -1.
    tabs->RemoveAllItems();
    EXPECT_EQ(tabs->GetItemCount(), 0);
    EXPECT_EQ(tabs->GetCurSel(), -1);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 1}, {1, 0}, {0, -1}}));
    // An empty tab control takes the first inserted page as current.
    EXPECT_EQ(tabs->InsertItem(u"<page title=\"New\"/>"), 0);
    EXPECT_EQ(tabs->GetCurSel(), 0);
}

}  // namespace
}  // namespace qv::ui
