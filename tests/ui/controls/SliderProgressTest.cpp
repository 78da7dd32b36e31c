/*
 * Checks slider and progress behaviour at two levels. First comes the static
 * SSliderBar::GetPartRange geometry over plain, out-of-range, degenerate and full 32-bit ranges.
 * Then come controls built from layout XML in a ControlTest host: their values are clamped to
 * their range, they ask for a redraw only when what they show changes, and mouse, key and wheel
 * input moves a slider. Such input reports through EVT_SLIDER_POS only when the value really
 * changes. SliderTest adds thumb skins, a horizontal slider and a vertical slider whose range
 * crosses zero, and attaches one event log to each.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/os/Utf.h"
#include "platform/ui/controls/SProgress.h"
#include "platform/ui/controls/SSliderBar.h"
#include "tests/support/ui/CtlTestEnv.h"

namespace qv::ui {
namespace {

using test::ControlTest;
using test::EventLog;
using Range = std::pair<int, int>;

TEST(SliderGeometry, ThumbTouchesTheEndsOfTheRailAtMinAndMax) {
    // The arguments are a 100 px length, a 10 px thumb, the inRail flag and the range 0..100, so
    // the thumb travels 90 px: value 50 starts it at 45 and ends it at 55. Without inRail the rail
    // runs between the thumb's centres at the two ends, 5..95. The selection runs from the rail's
    // start to the thumb's centre.
    auto range = [](bool inRail, int value, int part) { return SSliderBar::GetPartRange(100, 10, inRail, 0, 100, value, part); };
    EXPECT_EQ(range(false, 0, SSliderBar::kPartThumb), Range(0, 10));
    EXPECT_EQ(range(false, 100, SSliderBar::kPartThumb), Range(90, 100));
    EXPECT_EQ(range(false, 50, SSliderBar::kPartThumb), Range(45, 55));
    EXPECT_EQ(range(false, 0, SSliderBar::kPartRail), Range(5, 95));
    EXPECT_EQ(range(true, 0, SSliderBar::kPartRail), Range(0, 100));
    EXPECT_EQ(range(false, 0, SSliderBar::kPartSelect), Range(5, 5));
    EXPECT_EQ(range(false, 100, SSliderBar::kPartSelect), Range(5, 95));
    EXPECT_EQ(range(true, 100, SSliderBar::kPartSelect), Range(0, 95));
    EXPECT_EQ(range(false, 30, SSliderBar::kPartRailBack), Range(0, 100));
    // Values outside the range are drawn at its ends.
    EXPECT_EQ(range(false, -5, SSliderBar::kPartThumb), Range(0, 10));
    EXPECT_EQ(range(false, 500, SSliderBar::kPartThumb), Range(90, 100));
}

TEST(SliderGeometry, DegenerateRangesAndSizesStayInside) {
    // When min equals max the thumb sits at the start. A 20 px thumb in an 8 px length fills all 8
    // px, and a zero length gives an empty range.
    EXPECT_EQ(SSliderBar::GetPartRange(100, 10, false, 5, 5, 5, SSliderBar::kPartThumb), Range(0, 10));
    EXPECT_EQ(SSliderBar::GetPartRange(8, 20, false, 0, 10, 10, SSliderBar::kPartThumb), Range(0, 8));
    EXPECT_EQ(SSliderBar::GetPartRange(0, 10, false, 0, 10, 10, SSliderBar::kPartThumb), Range(0, 0));
    // The whole 32-bit range without overflow.
    EXPECT_EQ(SSliderBar::GetPartRange(100, 10, false, INT_MIN, INT_MAX, INT_MAX, SSliderBar::kPartThumb), Range(90, 100));
    EXPECT_EQ(SSliderBar::GetPartRange(100, 10, false, INT_MIN, INT_MAX, INT_MIN, SSliderBar::kPartThumb), Range(0, 10));
}

TEST_F(ControlTest, ProgressKeepsItsValueInsideTheRange) {
    // In p, value="150" comes before max="200" and is still kept. In q, the value 5 is below min
    // 10 and is raised to 10.
    CreateHost(R"(<progress name="p" pos="0,0,@100,@10" value="150" max="200"/>
                  <progress name="q" pos="0,20,@100,@10" min="10" value="5"/>)");
    auto* p = Find<SProgress>(u"p");
    EXPECT_EQ(p->GetValue(), 150);  // attribute order does not matter
    EXPECT_EQ(Find<SProgress>(u"q")->GetValue(), 10);
    // SetValue reports whether the stored value changed after clamping. -3 moves 150 to 0 and
    // returns true; -4 clamps to the same 0 and returns false.
    EXPECT_TRUE(p->SetValue(-3));
    EXPECT_EQ(p->GetValue(), 0);
    EXPECT_FALSE(p->SetValue(-4));
    p->SetRange(50, 20);  // max below min
    // The max is raised to the min, and the value 0 is pulled up into the new range 50..50.
    int min = 0, max = 0;
    p->GetRange(&min, &max);
    EXPECT_EQ(min, 50);
    EXPECT_EQ(max, 50);
    EXPECT_EQ(p->GetValue(), 50);
}

TEST_F(ControlTest, ProgressIsRedrawnOnlyWhenWhatItShowsChanges) {
    // Over 0..1000: a bar 50 px long fills a pixel every 20, its percentage
    // moves every 10; a slider is redrawn at every change.
    CreateHost(R"(<progress name="bar" pos="0,0,@50,@10" max="1000"/>
                  <progress name="pct" pos="0,20,@50,@10" max="1000" showPercent="1"/>
                  <progress name="tall" pos="0,40,@10,@50" max="1000" vertical="1"/>
                  <sliderbar name="s" pos="0,100,@100,@20" max="1000"/>)");
    struct Case {
        const char16_t* name;
        int from, to;
        bool redrawn;
    } cases[] = {
        {u"bar", 0, 19, false}, {u"bar", 19, 20, true}, {u"bar", 20, 39, false}, {u"bar", 999, 1000, true},
        {u"pct", 0, 9, false},  {u"pct", 9, 10, true},  {u"pct", 10, 19, false}, {u"tall", 1, 19, false},
        {u"tall", 19, 20, true}, {u"s", 0, 1, true},
    };
    // Each case sets the control to `from` and draws it, so the invalid rect starts empty, then
    // sets it to `to`. SetValue must report the change even when nothing is redrawn. The sliderbar
    // is found as an SProgress because it answers for that class. For bar, 19 is still under the
    // 20 units one pixel needs, and 20 reaches that first pixel.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << qv::os::Utf16ToUtf8(c.name) << " " << c.from << " to " << c.to);
        auto* progress = Find<SProgress>(c.name);
        ASSERT_NE(progress, nullptr);
        progress->SetValue(c.from);
        m_host->UpdateWindow();
        ASSERT_TRUE(m_host->GetInvalidRect().IsRectEmpty());
        EXPECT_TRUE(progress->SetValue(c.to));
        EXPECT_EQ(progress->GetValue(), c.to);
        EXPECT_EQ(!m_host->GetInvalidRect().IsRectEmpty(), c.redrawn);
    }
}

class SliderTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The frame sizes given here size the thumbs: 10x20 for the horizontal slider and 20x10
        // for the vertical one.
        AddSkin(u"thumb", 10, 20, 4);
        AddSkin(u"vthumb", 20, 10, 4);
        // A horizontal slider over x 10..110 and a vertical one over y 50..150.
        CreateHost(R"(<sliderbar name="h" pos="10,10,@100,@20" thumbSkin="thumb" max="100"/>
                      <sliderbar name="v" pos="200,50,@20,@100" thumbSkin="vthumb" vertical="1" min="-10" max="10"/>)");
        h = Find<SSliderBar>(u"h");
        v = Find<SSliderBar>(u"v");
        // Each log counts the slider's EVT_SLIDER_POS events and keeps the last position and code.
        log.Attach(h, EVT_SLIDER_POS);
        vlog.Attach(v, EVT_SLIDER_POS);
    }
    SSliderBar* h = nullptr;
    SSliderBar* v = nullptr;
    EventLog log, vlog;
};

TEST_F(SliderTest, ClicksAtTheEndsGiveMinAndMax) {
    // x 109 is the rail's last pixel, so the value becomes max and the thumb sits flush with the
    // right end, 100..110.
    Click({109, 20});
    EXPECT_EQ(h->GetValue(), 100);
    EXPECT_EQ(log.count, 1);
    EXPECT_EQ(log.lastPos, 100);
    EXPECT_EQ(log.lastCode, 2);
    EXPECT_EQ(h->GetPartRect(SSliderBar::kPartThumb), CRect(100, 10, 110, 30));
    Click({10, 20});
    EXPECT_EQ(h->GetValue(), 0);
    EXPECT_EQ(h->GetPartRect(SSliderBar::kPartThumb), CRect(10, 10, 20, 30));
    Click({12, 20});  // on the thumb at min: nothing moves, nothing is reported
    EXPECT_EQ(log.count, 2);
    // Vertical: min at the bottom.
    Click({210, 149});
    EXPECT_EQ(v->GetValue(), -10);
    EXPECT_EQ(vlog.count, 1);
    EXPECT_EQ(vlog.lastPos, -10);
    Click({210, 50});
    EXPECT_EQ(v->GetValue(), 10);
    EXPECT_EQ(vlog.lastPos, 10);
    // At max the vertical thumb is at the top, taking its 10 px height from y 50.
    EXPECT_EQ(v->GetPartRect(SSliderBar::kPartThumb), CRect(200, 50, 220, 60));
}

TEST_F(SliderTest, DraggingTheThumbFollowsThePointerAndStopsAtTheEnds) {
    MouseDown({15, 20});  // on the thumb at 0
    EXPECT_TRUE(h->IsDragging());
    // Pressing on the thumb only starts a drag; nothing is reported until the thumb moves.
    EXPECT_EQ(log.count, 0);
    MouseMove({60, 25});  // 45 of 90 pixels of travel
    EXPECT_EQ(h->GetValue(), 50);
    MouseMove({400, 25});
    EXPECT_EQ(h->GetValue(), 100);
    // The count is taken at max so the move past the end can be shown to add no report.
    int reports = log.count;
    MouseMove({500, 25});  // beyond the end: unchanged, not reported
    EXPECT_EQ(log.count, reports);
    MouseMove({-300, 25});
    EXPECT_EQ(h->GetValue(), 0);
    MouseUp({-300, 25});
    EXPECT_FALSE(h->IsDragging());
    // After MouseUp, pointer moves no longer drag the thumb.
    MouseMove({60, 25});
    EXPECT_EQ(h->GetValue(), 0);
}

TEST_F(SliderTest, KeysAndWheelStepAndReportOnlyChanges) {
    // Arrow keys step by 1: Right and Up increase, Left and Down decrease. Page Down and Page Up
    // step by 20, and Home and End go to min and max. The six reports are End, Page Down, Left,
    // Down, Page Up and Home, since the two keys pressed at max change nothing.
    h->SetFocus();
    Key(VK_END);
    EXPECT_EQ(h->GetValue(), 100);
    Key(VK_RIGHT);  // at max: nothing
    Key(VK_UP);
    EXPECT_EQ(log.count, 1);
    Key(VK_NEXT);
    EXPECT_EQ(h->GetValue(), 80);
    Key(VK_LEFT);
    Key(VK_DOWN);
    EXPECT_EQ(h->GetValue(), 78);
    Key(VK_PRIOR);
    EXPECT_EQ(h->GetValue(), 98);
    Key(VK_HOME);
    EXPECT_EQ(h->GetValue(), 0);
    EXPECT_EQ(log.count, 6);
    EXPECT_EQ(log.lastPos, 0);

    EXPECT_TRUE(v->SetValue(-10));
    EXPECT_EQ(vlog.count, 0);  // set by code: not reported
    Wheel(-120, {210, 100});  // the wheel goes to the slider under the pointer
    EXPECT_TRUE(v->IsFocused());
    EXPECT_EQ(vlog.count, 0);  // already at min
    // Each +120 notch raises the value one step, so two notches take it from -10 to -8, each
    // reported.
    Wheel(120, {210, 100});
    Wheel(120, {210, 100});
    EXPECT_EQ(v->GetValue(), -8);
    EXPECT_EQ(vlog.count, 2);
}

}  // namespace
}  // namespace qv::ui
