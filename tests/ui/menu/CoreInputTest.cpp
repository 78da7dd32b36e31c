/*
 * Tests how a host window built from XML hands the messages sent to it on to its children: keys
 * with the modifier flags it tracks, IME composition to the focused edit, layout through the
 * rectangle a parent gives, and mouse clicks while a drop-down is open. KeyProbe and WideView are
 * small SWindow subclasses, one recording the keys it gets and one changing the layout rectangle.
 * Each test builds its own host, drives it with SendMessage or the fixture's Click, and checks
 * what the children saw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/SComboBox.h"
#include "platform/ui/controls/SEdit.h"
#include "tests/ui/menu/MenuTestEnv.h"

namespace qv::ui {
namespace {

// Records the key-ups it is given while focused.
class KeyProbe : public SWindow {
public:
    // Made focusable so that SetFocus in the tests can give it the keys.
    KeyProbe() { SetAttribute(u"focusable", u"1", true); }
    // Records each key-up with the flags the host passes, e.g. MK_CONTROL | MK_SHIFT while both
    // are held.
    bool OnKeyUp(UINT vk, UINT /*repeat*/, UINT flags) override {
        ups.push_back({vk, flags});
        return true;
    }
    bool OnKeyDown(UINT vk, UINT /*repeat*/, UINT flags) override {
        downs.push_back({vk, flags});
        return true;
    }
    std::vector<std::pair<UINT, UINT>> ups, downs;
};

// Lays its children out in a rectangle wider than itself, as a view does.
class WideView : public SWindow {
protected:
    // Children get a 400-pixel-wide rectangle from the client's left edge, whatever the view's own
    // width; with two grid columns the second starts at 200.
    CRect GetChildrenLayoutRect() const override {
        CRect rc = GetClientRect();
        rc.right = rc.left + 400;
        return rc;
    }
};

using CoreInputTest = test::MenuUiTest;
using Keys = std::vector<std::pair<UINT, UINT>>;

TEST_F(CoreInputTest, KeyUpsReachTheFocusWithTheModifiersHeld) {
    SHostWnd host;
    ASSERT_NE(host.CreateFromXml(u"<SOUI size=\"100,100\"/>"), nullptr);
    auto* probe = new KeyProbe;
    host.InsertChild(probe);
    probe->SetFocus();
    host.SendMessage(WM_KEYDOWN, VK_CONTROL, 0);
    host.SendMessage(WM_KEYDOWN, VK_SHIFT, 0);
    host.SendMessage(WM_KEYDOWN, 'A', 0);
    host.SendMessage(WM_KEYUP, 'A', 0);
    host.SendMessage(WM_KEYUP, VK_CONTROL, 0);
    host.SendMessage(WM_KEYUP, VK_SHIFT, 0);
    host.SendMessage(WM_KEYDOWN, 0xA4, 0);  // left Alt
    host.SendMessage(WM_KEYUP, VK_F1, 0);
    // A modifier's key-down already carries its own flag, while its key-up no longer does: Ctrl up
    // leaves MK_SHIFT, then Shift up leaves 0. 0xA4 counts as Alt and is never released, so F1's
    // key-up carries MK_ALT.
    EXPECT_EQ(probe->downs, (Keys{{VK_CONTROL, MK_CONTROL}, {VK_SHIFT, MK_CONTROL | MK_SHIFT},
                                  {'A', MK_CONTROL | MK_SHIFT}, {0xA4, MK_ALT}}));
    EXPECT_EQ(probe->ups, (Keys{{'A', MK_CONTROL | MK_SHIFT}, {VK_CONTROL, MK_SHIFT}, {VK_SHIFT, 0}, {VK_F1, MK_ALT}}));
    // Losing the activation forgets the modifiers held.
    host.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    host.SendMessage(WM_KEYDOWN, 'C', 0);
    EXPECT_EQ(probe->downs.back(), std::make_pair(UINT('C'), 0u));
    // No focus: the key-up is not used.
    probe->KillFocus();
    EXPECT_EQ(host.SendMessage(WM_KEYUP, 'B', 0), 0);
}

TEST_F(CoreInputTest, CompositionGoesToTheFocusedEditAndEndsEmpty) {
    SHostWnd host;
    ASSERT_NE(host.CreateFromXml(u"<SOUI size=\"200,60\"><root><edit name=\"e\" pos=\"0,0,-0,@24\"/></root></SOUI>"),
              nullptr);
    auto* edit = host.FindChildByName2<SEdit>(u"e");
    ASSERT_NE(edit, nullptr);
    const char16_t composing[] = u"ni hao";
    // 6 matches the six characters of the string being composed.
    host.SendMessage(WM_IME_COMPOSITION, 6, reinterpret_cast<LPARAM>(composing));
    EXPECT_EQ(edit->GetCompositionText(), SStringW());  // not focused yet
    edit->SetFocus();
    host.SendMessage(WM_IME_COMPOSITION, 6, reinterpret_cast<LPARAM>(composing));
    EXPECT_EQ(edit->GetCompositionText(), SStringW(u"ni hao"));
    // The composing text is not part of the edit's text.
    EXPECT_EQ(edit->GetWindowText(), SStringW());
    host.SendMessage(WM_IME_ENDCOMPOSITION, 0, 0);
    EXPECT_EQ(edit->GetCompositionText(), SStringW());
}

TEST_F(CoreInputTest, ChildrenAreLaidOutInTheRectangleTheParentGives) {
    SHostWnd host;
    ASSERT_NE(host.CreateFromXml(u"<SOUI size=\"200,100\"/>"), nullptr);
    auto* view = new WideView;
    host.InsertChild(view);
    view->SetAttribute(u"pos", u"0,0,@200,@100", true);
    view->SetAttribute(u"layout", u"gridLayout", true);
    view->SetAttribute(u"columnCount", u"2", true);
    ASSERT_TRUE(view->CreateChildrenFromXml(u"<window size=\"-1,30\"/><window size=\"-1,30\"/>"));
    host.UpdateLayout();
    SWindow* second = view->GetWindow(GSW_LASTCHILD);
    EXPECT_EQ(second->GetWindowRect().left, 200);  // half of 400, not of 200
}

TEST_F(CoreInputTest, AClickElsewhereClosesAnOpenDropDownAndIsUsedUp) {
    SHostWnd host;
    ASSERT_NE(host.CreateFromXml(u"<SOUI size=\"300,200\"><root>"
                                 u"<combobox name=\"cb\" pos=\"10,10,@150,@24\" dropDown=\"1\">"
                                 u"<items><item text=\"Low\"/><item text=\"High\"/></items></combobox>"
                                 u"<button name=\"b\" pos=\"10,150,@80,@24\">b</button></root></SOUI>"),
              nullptr);
    auto* cb = host.FindChildByName2<SComboBox>(u"cb");
    int clicks = 0;
    host.FindChildByName(u"b")->SubscribeEvent(EVT_CMD, [&](EventArgs*) { return ++clicks, true; });
    // A click at 20,20 falls on the combobox and opens its list.
    Click(host, {20, 20});
    ASSERT_TRUE(cb->IsDropped());
    // While the list is open, a click on the button only closes it, so clicks stays 0; the second
    // click then reaches the button.
    Click(host, {30, 160});
    EXPECT_FALSE(cb->IsDropped());
    EXPECT_EQ(clicks, 0);
    Click(host, {30, 160});
    EXPECT_EQ(clicks, 1);
    // A right click closes it too.
    Click(host, {20, 20});
    ASSERT_TRUE(cb->IsDropped());
    // The true argument makes this a right click, at a point on neither control.
    Click(host, {200, 100}, true);
    EXPECT_FALSE(cb->IsDropped());
}

}  // namespace
}  // namespace qv::ui
