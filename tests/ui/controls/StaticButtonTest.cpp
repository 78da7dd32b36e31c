/*
 * Tests the basic controls. It checks that each tag name creates its control and that the control
 * answers for its base class. It checks when a button, link or image button fires EVT_CMD for
 * clicks and keys. It also checks how static text handles line spacing, right alignment and
 * multi-line text in a short box, judged by desired sizes and by the host's rendered pixels.
 */
#include <gtest/gtest.h>

#include "platform/ui/SRenderTarget.h"
#include "platform/ui/controls/SButton.h"
#include "platform/ui/controls/SImageButton.h"
#include "platform/ui/controls/SLink.h"
#include "platform/ui/controls/SStatic.h"
#include "tests/support/ui/CtlTestEnv.h"

namespace qv::ui {
namespace {

using test::ControlTest;
using test::EventLog;

TEST_F(ControlTest, EveryTagCreatesItsControlAndAnswersForItsBases) {
    struct Case {
        const char16_t* tag;
        const char16_t* base;
    };
    const Case cases[] = {{u"text", u"window"},   {u"button", u"window"},  {u"imgbtn", u"button"},
                          {u"link", u"window"},   {u"check", u"window"},   {u"radio", u"check"},
                          {u"progress", u"window"}, {u"sliderbar", u"progress"}, {u"img", u"window"},
                          {u"caption", u"window"}, {u"richedit", u"window"}, {u"edit", u"richedit"}};
    // Each window is created by tag alone, outside any host, so it is deleted here. IsClass must
    // accept both the tag and the listed base, and GetObjectClass must give back the tag.
    for (const Case& c : cases) {
        SWindow* wnd = CreateWindowByName(c.tag);
        ASSERT_NE(wnd, nullptr) << SStringW(c.tag).ToUtf8();
        EXPECT_TRUE(wnd->IsClass(c.tag));
        EXPECT_TRUE(wnd->IsClass(c.base)) << SStringW(c.tag).ToUtf8();
        EXPECT_EQ(SStringW(wnd->GetObjectClass()), SStringW(c.tag));
        delete wnd;
    }
    std::unique_ptr<SWindow> upper(CreateWindowByName(u"TEXT"));  // tags ignore case
    EXPECT_NE(dynamic_cast<SStatic*>(upper.get()), nullptr);
}

TEST_F(ControlTest, ButtonFiresOnceWhenReleasedInsideAndOnSpaceOrEnter) {
    CreateHost(R"(<button name="b" pos="10,10,@80,@30" text="Go"/>)");
    auto* b = Find<SButton>(u"b");
    EventLog log;
    log.Attach(b, EVT_CMD);
    // A click focuses the button and fires once, and the pushed-down state is cleared after
    // release.
    Click({20, 20});
    EXPECT_EQ(log.count, 1);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_EQ(b->GetState() & WndState_PushDown, 0u);
    MouseDown({20, 20});
    MouseMove({200, 150});
    MouseUp({200, 150});  // released elsewhere: no click
    EXPECT_EQ(log.count, 1);
    // Space and Return each fire once on the focused button while F1 does nothing, so the count
    // goes from 1 to 3.
    Key(VK_SPACE);
    Key(VK_RETURN);
    Key(VK_F1);
    EXPECT_EQ(log.count, 3);
    // A disabled button takes no click.
    b->EnableWindow(false);
    Click({20, 20});
    EXPECT_EQ(log.count, 3);
}

TEST_F(ControlTest, LinkAndImageButtonClick) {
    AddSkin(u"skin_btn", 24, 18, 4);
    CreateHost(R"(<link name="l" pos="10,10,@80,@20" text="more"/><imgbtn name="i" pos="10,40" skin="skin_btn"/>)");
    auto* link = Find<SLink>(u"l");
    auto* img = Find<SImageButton>(u"i");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetWindowRect(), CRect(10, 40, 34, 58));  // sized by the skin's frame
    EventLog linkLog, imgLog;
    linkLog.Attach(link, EVT_CMD);
    imgLog.Attach(img, EVT_CMD);
    // The click lands inside the link and gives it focus, so the Return that follows fires the
    // link a second time. The click at y 45 hits the image button.
    Click({15, 15});
    Key(VK_RETURN);
    Click({15, 45});
    EXPECT_EQ(linkLog.count, 2);
    EXPECT_EQ(imgLog.count, 1);
}

TEST_F(ControlTest, StaticLinesTakeTheirSpacingAndAlignment) {
    CreateHost(R"(<text name="one" pos="0,0" text="Line"/>
                  <text name="two" pos="0,40" lineSpacing="6">Line&#10;Line</text>
                  <text name="right" pos="0,100,-0,@40" align="right" colorText="#FFFFFF">A&#10;B</text>)");
    CSize one = Find<SStatic>(u"one")->GetDesiredSize();
    CSize two = Find<SStatic>(u"two")->GetDesiredSize();
    // Two lines with spacing 6 are exactly twice one line's height plus 6, and as wide as a single
    // line.
    EXPECT_EQ(two.cy, 2 * one.cy + 6);
    EXPECT_EQ(two.cx, one.cx);
    m_host->UpdateWindow();
    // Right-aligned lines leave the left half empty.
    SRenderTarget* rt = m_host->GetRenderTarget();
    // Counts pixels with non-zero alpha in the right-aligned box's 40 rows, over columns 0..299
    // split at x 150.
    int left = 0, right = 0;
    for (int y = 100; y < 140; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (GetAValue(rt->GetPixel(x, y)) == 0) continue;
            (x < 150 ? left : right)++;
        }
    }
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 0);
}

// A text ending in a line break has no empty line after it; a text taller
// than its box starts at the box's top, so its first line shows whole.
TEST_F(ControlTest, MultiLineTextShowsItsFirstLineWholeInAShortBox) {
    CreateHost(R"(<text name="ended" pos="0,0">A&#10;B&#10;</text>
                  <text name="two" pos="0,0">A&#10;B</text>
                  <text name="tall" pos="0,60,-0,@20" lineSpacing="10" valign="middle" colorText="#FFFFFF">A&#10;B&#10;C&#10;</text>
                  <text name="first" pos="0,120,-0,@20" valign="top" colorText="#FFFFFF">A</text>)");
    // The trailing line break adds no empty line, so both texts want the same size.
    EXPECT_EQ(Find<SStatic>(u"ended")->GetDesiredSize(), Find<SStatic>(u"two")->GetDesiredSize());
    // The two texts at the top are hidden so that only the boxes at y 60 and y 120 are drawn.
    Find<SStatic>(u"ended")->SetVisible(false);
    Find<SStatic>(u"two")->SetVisible(false);
    m_host->UpdateWindow();
    // The short box shows the first line exactly as "A" alone at the top.
    SRenderTarget* rt = m_host->GetRenderTarget();
    // Each pixel of tall's 40x20 area at y 60 must equal the matching pixel in the top-aligned "A"
    // box at y 120. The ink count above 10 stops two blank areas from passing as equal.
    int ink = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(rt->GetPixel(x, 60 + y), rt->GetPixel(x, 120 + y)) << x << "," << y;
            ink += GetAValue(rt->GetPixel(x, 120 + y)) != 0;
        }
    }
    EXPECT_GT(ink, 10);
}

}  // namespace
}  // namespace qv::ui
