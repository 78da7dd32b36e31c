// What the controls' popups and pointer need: the plain popup window, the
// system's tool-tip colours and GUI font, cursors per window and the input
// method switched off per window.
#include <gtest/gtest.h>

#include "platform/ui/CSimpleWnd.h"
#include "platform/ui/SRenderTarget.h"
#include "platform/ui/SystemLook.h"
#include "platform/ui/controls/SRichEdit.h"
#include "platform/ui/controls/StandardControls.h"
#include "platform/ui/headless/HeadlessDisplay.h"
#include "tests/support/UiInput.h"
#include "tests/support/ui/UiTestEnv.h"

namespace qv::ui {
namespace {

using test::UiAppTest;

// Fills the whole client area with the system tool-tip background colour and counts paints, so the
// test can check both that painting happened and which colour was used.
class ValuePopup : public CSimpleWnd {
protected:
    void OnPaint(SRenderTarget& rt) override {
        rt.FillSolidRect(GetClientRect(), GetSysColor(COLOR_INFOBK));
        ++paints;
    }

public:
    int paints = 0;
};

TEST_F(UiAppTest, APlainPopupIsTopMostWithoutActivationAndDrawsItself) {
    SHostWnd main;
    ASSERT_NE(main.CreateFromXml(u"<SOUI size=\"50,50\"><root/></SOUI>"), nullptr);
    main.ShowWindow(SW_SHOWNORMAL);
    ValuePopup popup;
    ASSERT_NE(popup.CreatePopup(u"simple tooltip", CRect(300, 200, 340, 220)), nullptr);
    EXPECT_EQ(popup.GetTitle(), u"simple tooltip");
    EXPECT_EQ(popup.GetScreenRect(), CRect(300, 200, 340, 220));
    DWORD style = static_cast<HeadlessWindow*>(popup.GetNativeWindow())->GetStyle();
    // Masking with the four flags and comparing the result to them checks that all four are set,
    // while other style bits are ignored.
    EXPECT_EQ(style & (HostStyle_TopMost | HostStyle_ToolWindow | HostStyle_NoActivate | HostStyle_Popup),
              HostStyle_TopMost | HostStyle_ToolWindow | HostStyle_NoActivate | HostStyle_Popup);
    popup.ShowPopup();
    EXPECT_TRUE(popup.IsWindowVisible());
    // The popup was shown without activation, so the main window must still be the active one.
    EXPECT_EQ(GetActiveWindow(), main.GetHwnd());
    // Forces the pending paint, so the paint count and the pixel read below reflect it.
    popup.UpdateWindow();
    EXPECT_GT(popup.paints, 0);
    // The skin's panel colour; its text colour falls back to the palette's.
    EXPECT_EQ(popup.GetRenderTarget()->GetPixel(5, 5), RGBA(0x2A, 0x2C, 0x33, 0xFF));
    EXPECT_EQ(GetSysColor(COLOR_INFOTEXT), RGBA(0xE6, 0xE8, 0xEE, 0xFF));
    SFont gui = GetDefaultGuiFont();
    EXPECT_EQ(gui.face, u"Test Sans");
    EXPECT_EQ(gui.size, 12);
    popup.DestroyWindow();
    main.DestroyWindow();
}

TEST_F(UiAppTest, TheCursorIsTheOneOfTheWindowUnderThePointerOrItsParents) {
    SHostWnd host;
    // grip spells its attribute Cursor and panel spells it cursor; the cases below expect both to
    // take effect.
    ASSERT_NE(host.CreateFromXml(u"<SOUI size=\"200,100\"><root>"
                                 u"<window name=\"panel\" pos=\"0,0,@100,@100\" cursor=\"hand\">"
                                 u"<window name=\"grip\" pos=\"0,0,@20,@20\" Cursor=\"SizeAll\"/>"
                                 u"<window name=\"plain\" pos=\"50,50,@20,@20\"/></window>"
                                 u"</root></SOUI>"),
              nullptr);
    auto* native = static_cast<HeadlessWindow*>(host.GetNativeWindow());
    // grip has its own cursor. plain has none, so it shows panel's hand. The point (150,50) lies
    // outside panel, so the default arrow shows. The last case returns to grip to check that the
    // cursor changes back.
    struct Case {
        CPoint at;
        CursorId cursor;
    } cases[] = {{{5, 5}, CursorId::SizeAll}, {{55, 55}, CursorId::Hand}, {{150, 50}, CursorId::Arrow}, {{5, 5}, CursorId::SizeAll}};
    for (const Case& c : cases) {
        qv::test::MouseMove(host, c.at);
        EXPECT_EQ(native->GetCursor(), c.cursor) << c.at.x;
    }
    // While a window holds the capture its cursor stays.
    host.FindChildByName(u"grip")->SetCapture();
    // The move carries the left-button flag, as a drag would, while grip holds the capture.
    qv::test::MouseMove(host, CPoint(150, 50), MK_LBUTTON);
    EXPECT_EQ(native->GetCursor(), CursorId::SizeAll);
    // The name "pointer" is refused, and the call reports that by returning false.
    EXPECT_FALSE(host.FindChildByName(u"plain")->SetCursor(u"pointer"));
    host.DestroyWindow();
}

TEST_F(UiAppTest, WithTheInputMethodOffNoCompositionReachesTheEdit) {
    RegisterStandardControls(m_app->GetWindowFactory());
    SHostWnd host;
    ASSERT_NE(host.CreateFromXml(u"<SOUI size=\"200,40\"><root><edit name=\"e\" pos=\"0,0,-0,-0\"/></root></SOUI>"),
              nullptr);
    auto* edit = host.FindChildByName2<SRichEdit>(u"e");
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    const std::u16string composing = u"ni";
    // lParam points at the UTF-16 text in composing, a local that stays alive through all three
    // sends.
    host.SendMessage(WM_IME_COMPOSITION, 2, reinterpret_cast<LPARAM>(composing.c_str()));
    EXPECT_EQ(edit->GetCompositionText(), u"ni");
    // Turning the input method off on the host also clears the native window's flag and ends the
    // edit's running composition.
    host.EnableIme(false);
    EXPECT_FALSE(static_cast<HeadlessWindow*>(host.GetNativeWindow())->IsImeEnabled());
    EXPECT_EQ(edit->GetCompositionText(), u"");  // the running composition ended
    host.SendMessage(WM_IME_COMPOSITION, 2, reinterpret_cast<LPARAM>(composing.c_str()));
    EXPECT_EQ(edit->GetCompositionText(), u"");
    // Character input is unaffected: a committed character still arrives as ordinary text.
    qv::test::Char(host, u'你');  // committed text still types
    EXPECT_EQ(edit->GetWindowText(), u"你");
    host.EnableIme(true);
    // Turning the input method back on restores composition handling in the edit.
    host.SendMessage(WM_IME_COMPOSITION, 2, reinterpret_cast<LPARAM>(composing.c_str()));
    EXPECT_EQ(edit->GetCompositionText(), u"ni");
    host.DestroyWindow();
}

}  // namespace
}  // namespace qv::ui
