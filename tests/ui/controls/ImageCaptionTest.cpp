/*
 * Checks the caption bar, which moves the host window while a press on it is held, and the image
 * control, which sizes itself from its skin or bitmap. Each caption press is traced from a fixed
 * window position, so the expected screen rectangles can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "platform/ui/controls/SCaption.h"
#include "platform/ui/controls/SImageWnd.h"
#include "tests/support/ui/CtlTestEnv.h"

namespace qv::ui {
namespace {

using test::ControlTest;
using test::EventLog;

// The caption as the skin's windows have it: a logo, a title and a button.
// A press anywhere but on the button drags; the button keeps its clicks.
TEST_F(ControlTest, CaptionDragsFromAnyPartButItsButtonsWithoutAClick) {
    AddSkin(u"logo", 16, 16);
    CreateHost(R"(<caption name="cap" pos="0,0,-0,@30">
                    <img name="logo" pos="4,7,@16,@16" skin="logo"/>
                    <text name="title" pos="24,0,-40,-0">Title</text>
                    <button name="btn" pos="-34,3,@24,@24"/>
                  </caption>)");
    auto* cap = Find<SCaption>(u"cap");
    EventLog captionCommands;
    captionCommands.Attach(cap, EVT_CMD);
    EventLog buttonCommands;
    buttonCommands.Attach(Find<SWindow>(u"btn"), EVT_CMD);
    struct Press {
        const char* part;
        CPoint at;
    };
    for (const Press& press : {Press{"title", {50, 10}}, Press{"logo", {12, 15}}, Press{"empty strip", {264, 15}}}) {
        SCOPED_TRACE(press.part);
        // Reset on each pass so the expected rectangles do not depend on the previous press.
        m_host->SetWindowPos(CRect(100, 100, 400, 300));
        MouseDown(press.at);
        EXPECT_TRUE(cap->IsDragging());
        MouseMove({press.at.x + 20, press.at.y + 5});  // the window follows: the pointer stays put in it
        // The pointer moved by (+20,+5), and the window moved by the same amount from (100,100).
        EXPECT_EQ(m_host->GetScreenRect(), CRect(120, 105, 420, 305));
        MouseMove({press.at.x - 10, press.at.y + 10});
        // Points are in window coordinates and the window has already moved, so the offset
        // (-10,+10) from the press takes (120,105) to (110,115).
        EXPECT_EQ(m_host->GetScreenRect(), CRect(110, 115, 410, 315));
        MouseUp(press.at);
        EXPECT_FALSE(cap->IsDragging());
        MouseMove({press.at.x + 40, press.at.y});
        // After release, moves no longer drag the window.
        EXPECT_EQ(m_host->GetScreenRect(), CRect(110, 115, 410, 315));
    }
    m_host->SetWindowPos(CRect(100, 100, 400, 300));
    // The host is 300 wide, so the button spans 266 to 290; x = 278 is on it, while 264 in the
    // loop was just left of it.
    Click({278, 15});
    EXPECT_FALSE(cap->IsDragging());
    EXPECT_EQ(m_host->GetScreenRect(), CRect(100, 100, 400, 300));
    EXPECT_EQ(buttonCommands.count, 1);
    EXPECT_EQ(captionCommands.count, 0);
}

TEST_F(ControlTest, ImageTakesItsSizeFromTheSkinAndKeepsItsFrameInRange) {
    AddSkin(u"icons", 16, 12, 3);
    CreateHost(R"(<img name="i" pos="5,5" skin="icons" iconIndex="2"/>)");
    auto* img = Find<SImageWnd>(u"i");
    // With no size in pos, one 16 by 12 frame of the skin gives 5 + 16 = 21 and 5 + 12 = 17.
    EXPECT_EQ(img->GetWindowRect(), CRect(5, 5, 21, 17));
    EXPECT_EQ(img->GetIcon(), 2);
    // Only indexes 0 to 2 exist for three frames, so 3 is refused.
    EXPECT_FALSE(img->SetIcon(3));
    EXPECT_TRUE(img->SetIcon(0));
    img->SetImage(SBitmap::Create(40, 30));
    m_host->UpdateWindow();
    // The 40 by 30 bitmap resizes the control once it is laid out again.
    EXPECT_EQ(img->GetWindowRect(), CRect(5, 5, 45, 35));
}

}  // namespace
}  // namespace qv::ui
