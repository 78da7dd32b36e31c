/*
 * Drives check boxes and radio buttons with simulated clicks and keys on a ControlTest host, and
 * watches EVT_CMD and EVT_STATECHANGED through EventLog. A check box toggles before its command
 * fires, and a press released outside does nothing. With autoCheck="0" the command fires but the
 * state is left to the page. Radios group by parent: the later checked one in a layout wins, a
 * click never unchecks, and SetCheck by code clears the others without a command. Tabbing onto a
 * radio checks it only with autoCheck.
 */
#include <gtest/gtest.h>

#include "platform/ui/controls/SCheckBox.h"
#include "platform/ui/controls/SRadioBox.h"
#include "tests/support/ui/CtlTestEnv.h"

namespace qv::ui {
namespace {

using test::ControlTest;
using test::EventLog;

TEST_F(ControlTest, CheckBoxClickTogglesBeforeTheCommandFires) {
    CreateHost(R"(<check name="c" pos="10,10,@100,@20" text="On"/>
                  <check name="manual" pos="10,40,@100,@20" autoCheck="0"/>)");
    auto* c = Find<SCheckBox>(u"c");
    EventLog log, states;
    log.Attach(c, EVT_CMD);
    states.Attach(c, EVT_STATECHANGED);
    // (15,15) lies inside "c", which spans 10..110 by 10..30.
    Click({15, 15});
    EXPECT_TRUE(c->IsChecked());
    EXPECT_EQ(log.count, 1);
    EXPECT_TRUE(log.lastChecked);  // the handler read the new state
    Click({15, 15});
    EXPECT_FALSE(c->IsChecked());
    EXPECT_FALSE(log.lastChecked);
    MouseDown({15, 15});
    // Pressing inside and releasing outside cancels the click, so neither the state nor the
    // command count changes.
    MouseUp({250, 150});  // released outside: neither toggled nor clicked
    EXPECT_FALSE(c->IsChecked());
    EXPECT_EQ(log.count, 2);
    c->SetFocus();
    // Space on the focused box toggles it and fires one command, like a click.
    Key(VK_SPACE);
    EXPECT_TRUE(c->IsChecked());
    EXPECT_EQ(log.count, 3);
    // "At least", because pressing and hover also change state along with the check.
    EXPECT_GE(states.count, 3);

    auto* manual = Find<SCheckBox>(u"manual");
    EventLog manualLog;
    manualLog.Attach(manual, EVT_CMD);
    // (15,45) lies inside "manual"; the click and the space key each fire a command without
    // toggling it.
    Click({15, 45});
    Key(VK_SPACE);
    EXPECT_EQ(manualLog.count, 2);
    EXPECT_FALSE(manual->IsChecked());  // the page decides
}

TEST_F(ControlTest, RadioGroupsAreTheChildrenOfOneParent) {
    CreateHost(R"(<window name="g1" pos="0,0,-0,@100">
                    <radio name="a" pos="10,10,@80,@20" checked="1"/>
                    <radio name="b" pos="10,40,@80,@20" checked="1"/>
                    <radio name="c" pos="10,70,@80,@20"/>
                  </window>
                  <window name="g2" pos="0,100,-0,-0">
                    <radio name="x" pos="10,10,@80,@20" checked="1"/>
                  </window>)");
    auto* a = Find<SRadioBox>(u"a");
    auto* b = Find<SRadioBox>(u"b");
    auto* c = Find<SRadioBox>(u"c");
    auto* x = Find<SRadioBox>(u"x");
    EXPECT_FALSE(a->IsChecked());  // the later checked one in a layout wins
    EXPECT_TRUE(b->IsChecked());
    EventLog log;
    log.Attach(c, EVT_CMD);
    // The press alone focuses "c", even though the release outside cancels the check.
    MouseDown({15, 75});
    MouseUp({250, 150});  // pressed, released elsewhere: nothing changes
    EXPECT_FALSE(c->IsChecked());
    EXPECT_TRUE(c->IsFocused());
    EXPECT_EQ(log.count, 0);
    Click({15, 75});
    EXPECT_EQ(log.count, 1);
    EXPECT_TRUE(log.lastChecked);
    EXPECT_TRUE(c->IsChecked());
    EXPECT_FALSE(b->IsChecked());
    EXPECT_TRUE(x->IsChecked());  // another parent, another group
    Click({15, 75});              // a click never unchecks
    EXPECT_TRUE(c->IsChecked());
    EXPECT_EQ(log.count, 2);
    // Checking a by code still clears c and sets the group's choice, but raises no command.
    a->SetCheck(true);  // by code, too
    EXPECT_FALSE(c->IsChecked());
    EXPECT_EQ(c->GetGroupChecked(), a);
    EXPECT_EQ(log.count, 2);
}

TEST_F(ControlTest, RadioTabbedIntoIsCheckedOnlyWithAutoCheck) {
    CreateHost(R"(<radio name="a" pos="10,10,@80,@20" autoCheck="0"/>
                  <window pos="0,40,-0,-0"><radio name="b" pos="10,10,@80,@20"/></window>)");
    // The first Tab focuses "a" but does not check it (autoCheck="0"). The second Tab reaches "b"
    // in another parent, and b checks itself.
    Key(VK_TAB);
    EXPECT_TRUE(Find<SRadioBox>(u"a")->IsFocused());
    EXPECT_FALSE(Find<SRadioBox>(u"a")->IsChecked());
    Key(VK_TAB);
    EXPECT_TRUE(Find<SRadioBox>(u"b")->IsChecked());
}

}  // namespace
}  // namespace qv::ui
