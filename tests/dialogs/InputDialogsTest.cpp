// The input and hotkey dialogs as a user drives them: typed text accepted or
// refused with the right tip at the right place, and a pressed combination
// turned into the value the hotkey service registers.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "controls/CTipWnd.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/controls/SComboBox.h"
#include "platform/ui/controls/SHotKeyCtrl.h"
#include "platform/ui/controls/SRichEdit.h"
#include "platform/ui/controls/StandardControls.h"
#include "plugin/dialogs/DlgEditFileName.h"
#include "plugin/dialogs/DlgSaveEffect.h"
#include "plugin/dialogs/DlgSavePreset.h"
#include "plugin/dialogs/SDlgInput.h"
#include "plugin/dialogs/SInputHotKeyDlg.h"
#include "tests/support/ui/UiTestEnv.h"

namespace {

using qv::ui::CPoint;
using qv::ui::SStringW;

// The fixture is a UI app with the standard controls and a stepped clock, so each test drives the
// 2000 ms tip timeout by hand.
class InputDialogsTest : public qv::ui::test::UiAppTest {
protected:
    void SetUp() override {
        UiAppTest::SetUp();
        qv::ui::RegisterStandardControls(m_app->GetWindowFactory());
        qv::os::SetClock(&clock);
    }
    void TearDown() override {
        // The tip is hidden before the base teardown, so the shared tip window does not outlive
        // the app.
        qv::controls::CTipWnd::HideTip();
        UiAppTest::TearDown();
        qv::os::SetClock(nullptr);
    }
    // The tip shown now: its anchor and text.
    static std::optional<std::pair<CPoint, std::u16string>> ShownTip() {
        // Returns nothing unless a tip exists and is visible; otherwise returns its anchor and its
        // text.
        qv::controls::CTipWnd* tip = qv::controls::CTipWnd::Current();
        if (!tip || !tip->IsWindowVisible()) return std::nullopt;
        return std::make_pair(tip->GetAnchor(), tip->FindChildByName(u"txt_tip")->GetWindowText().str());
    }
    // The task is posted to this thread's queue, so it runs inside the modal loop of the next
    // DoModal. This is how every test acts on an open dialog.
    static void Later(std::function<void()> task) {
        ASSERT_TRUE(qv::os::PostTask(qv::os::GetCurrentThreadId(), std::move(task)));
    }
    // A press and release at the button's centre, in the host's client coordinates.
    static void Click(qv::ui::SHostWnd& host, const qv::ui::SWindow* button) {
        const qv::ui::CRect rc = button->GetWindowRect();
        const LPARAM at = MAKELPARAM(rc.left + rc.Width() / 2, rc.top + rc.Height() / 2);
        host.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        host.SendMessage(WM_LBUTTONUP, 0, at);
    }

    qv::ui::test::SteppedClock clock;
};

// One row of the table: the typed text, the rules, and either the accepted text or, when nothing
// is accepted, the refusal tip text.
struct InputCase {
    const char* name;
    std::u16string typed;
    bool allowEmpty;
    std::u16string forbidden;
    int maxLength;
    std::optional<std::u16string> accepted;  // none: refused
    std::u16string refusal;
};

TEST_F(InputDialogsTest, TextIsAcceptedOrRefusedAsTheRulesSay) {
    // Sixteen characters is exactly the limit; one more is refused.
    const std::u16string sixteen(16, u'x');
    const InputCase cases[] = {
        {"blanks refused as empty", u"   ", false, u"", 16, std::nullopt, u"输入文本不能为空！"},
        {"blanks kept when empty is allowed", u"   ", true, u"", 16, u"   ", u""},
        {"text trimmed", u"  ab  ", false, u"", 16, u"ab", u""},
        {"forbidden character names the whole set", u"a/b", false, u"/\\:", 16, std::nullopt, u"不能包含字符“/\\:”"},
        {"seventeen over sixteen", sixteen + u"y", false, u"", 16, std::nullopt, u"输入的字符个数大于16！"},
        {"sixteen pass", sixteen, false, u"", 16, sixteen, u""},
        {"no limit", std::u16string(300, u'z'), false, u"", SDlgInput::kNoLimit, std::u16string(300, u'z'), u""},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The tip is hidden first, so a tip left from the previous case cannot be read as this
        // case's.
        qv::controls::CTipWnd::HideTip();
        // With an empty title, the dialog shows "Input".
        SDlgInput dialog(u"old", u"", c.maxLength);
        dialog.SetForbiddenChars(c.forbidden.c_str());
        dialog.SetAllowEmpty(c.allowEmpty);
        bool stayedOpen = false;
        std::optional<std::pair<CPoint, std::u16string>> tip;
        bool tipEnded = false;
        qv::ui::CPoint inputCorner;
        // The outer task types the text, records the input's top-left corner on screen and presses
        // OK. The inner task runs after OK is handled, and a dialog still modal then means the
        // text was refused.
        Later([&] {
            auto* input = dialog.FindChildByName2<qv::ui::SRichEdit>(u"txt_input");
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->GetWindowText().str(), u"old");
            EXPECT_EQ(dialog.FindChildByName(u"txt_title")->GetWindowText().str(), u"Input");
            input->SetWindowText(c.typed.c_str());
            inputCorner = qv::ui::CPoint(input->GetWindowRect().left, input->GetWindowRect().top);
            dialog.ClientToScreen(inputCorner);
            Click(dialog, dialog.FindChildByName(u"btnOK"));
            Later([&] {
                stayedOpen = dialog.IsModal();
                tip = ShownTip();
                if (stayedOpen) {
                    EXPECT_TRUE(dialog.FindChildByName(u"txt_input")->IsFocused());
                    // The tip is still shown at 1999 ms and gone at 2001 ms.
                    clock.Step(1999);
                    qv::ui::test::PumpPending();
                    EXPECT_TRUE(ShownTip());
                    clock.Step(2);
                    qv::ui::test::PumpPending();
                    tipEnded = !ShownTip();
                    // Cancel ends a refused case's loop, so DoModal returns IDCANCEL for it.
                    Click(dialog, dialog.FindChildByName(u"btnCancel"));
                }
            });
        });
        const INT_PTR code = dialog.DoModal();
        // An accepted case ends the loop at the OK click, leaving the inner task queued. Pumping
        // now runs it with the dialog no longer modal.
        qv::ui::test::PumpPending();  // the check left queued when the dialog ended at once
        if (c.accepted) {
            EXPECT_EQ(code, IDOK);
            // Blanks are kept when empty text is allowed; otherwise the text is trimmed.
            EXPECT_EQ(dialog.GetText().str(), *c.accepted);
            EXPECT_FALSE(tip);
        } else {
            EXPECT_EQ(code, IDCANCEL);
            EXPECT_TRUE(stayedOpen);
            ASSERT_TRUE(tip);
            EXPECT_EQ(tip->second, c.refusal);
            // The refusal tip is anchored 50 pixels right of and 15 below the input's top-left
            // corner.
            EXPECT_EQ(tip->first.x, inputCorner.x + 50);
            EXPECT_EQ(tip->first.y, inputCorner.y + 15);
            EXPECT_TRUE(tipEnded);  // after 2000 ms
        }
    }
}

TEST_F(InputDialogsTest, CloseButtonCancels) {
    SDlgInput dialog(u"", u"名称", 8);
    Later([&] {
        EXPECT_EQ(dialog.FindChildByName(u"txt_title")->GetWindowText().str(), u"名称");
        Click(dialog, dialog.FindChildByName(u"btn_close"));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// Escape cancels each dialog whatever control has the focus; the hotkey
// field does not take it for a hotkey.
TEST_F(InputDialogsTest, EscapeCancelsEveryDialog) {
    SDlgInput input(u"abc", u"名称", 8);
    // The hotkey value holds the modifier in the high word and the virtual key in the low word: 2
    // is Ctrl and 0x70 is F1.
    SInputHotKeyDlg hotkey((2u << 16) | 0x70u, u"LAYOUT:XML_HOTKEYDLG", u"设置热键");
    CDlgEditFileName name(u"门铃");
    CDlgSavePreset preset(nullptr, 1);
    CDlgSaveEffect effect(nullptr);
    for (qv::ui::SHostDialog* dialog : std::initializer_list<qv::ui::SHostDialog*>{&input, &hotkey, &name, &preset, &effect}) {
        SCOPED_TRACE(qv::ui::SStringW(dialog->GetObjectClass()).ToUtf8());
        // The flag is shared with the inner task, which may run after this iteration. If Escape
        // did not close the dialog, that task ends it with IDOK, so the check fails instead of the
        // test hanging.
        auto returned = std::make_shared<bool>(false);
        Later([dialog, returned] {
            dialog->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
            // One that stays open is ended with OK: the check below fails.
            Later([dialog, returned] {
                if (!*returned) dialog->EndDialog(IDOK);
            });
        });
        EXPECT_EQ(dialog->DoModal(), IDCANCEL);
        *returned = true;
    }
    // Escape leaves the hotkey dialog's value unchanged.
    EXPECT_EQ(hotkey.GetHotKey(), (2u << 16) | 0x70u);
}

// Escape that a control takes (an open list closes, a hotkey field with a
// modifier held records it) does not also close the dialog; each dialog
// carries the text of its caption as its window's name.
TEST_F(InputDialogsTest, EscapeTakenByAControlLeavesTheDialogOpen) {
    CDlgSavePreset preset(nullptr, 1);
    SInputHotKeyDlg hotkey(0, u"LAYOUT:XML_HOTKEYDLG", u"设置热键");
    struct Case {
        qv::ui::SHostDialog* dialog;
        std::function<void()> before;  // brings the control to take Escape
        std::function<void()> after;   // checks what the control did with it
    };
    qv::ui::SComboBox* combo = nullptr;
    const Case cases[] = {
        {&preset,
         [&] {
             combo = preset.FindChildByName2<qv::ui::SComboBox>(u"combo_save_to");
             ASSERT_NE(combo, nullptr);
             combo->SetFocus();
             // 0x73 is F4.
             preset.SendMessage(WM_KEYDOWN, 0x73, 0);  // F4 opens the list
             ASSERT_TRUE(combo->IsDropped());
         },
         [&] { EXPECT_FALSE(combo->IsDropped()); }},
        {&hotkey, [&] { hotkey.SendMessage(WM_KEYDOWN, VK_CONTROL, 0); },
         [&] {
             const std::u16string shown = hotkey.FindChildByName(u"txt_hotkey_input")->GetWindowText().str();
             EXPECT_EQ(shown.rfind(u"Ctrl+", 0), 0u) << qv::ui::SStringW(shown).ToUtf8();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qv::ui::SStringW(c.dialog->GetObjectClass()).ToUtf8());
        auto returned = std::make_shared<bool>(false);
        Later([&c, returned] {
            EXPECT_EQ(c.dialog->GetTitle(), c.dialog->FindChildByName(u"txt_title")->GetWindowText());
            c.before();
            c.dialog->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
            c.after();
            // Still open: ended with OK here (a closed one returned cancel).
            Later([&c, returned] {
                if (!*returned) c.dialog->EndDialog(IDOK);
            });
        });
        // IDOK shows the dialog stayed open until the inner task ended it.
        EXPECT_EQ(c.dialog->DoModal(), IDOK);
        *returned = true;
    }
}

TEST_F(InputDialogsTest, PressedCombinationBecomesTheRegisteredValue) {
    SInputHotKeyDlg dialog(0, u"LAYOUT:XML_HOTKEYDLG", u"设置热键");
    Later([&] {
        auto* field = dialog.FindChildByName2<qv::ui::SHotKeyCtrl>(u"txt_hotkey_input");
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->IsFocused());
        // The IME is off in this dialog.
        EXPECT_FALSE(dialog.IsImeEnabled());  // keys are not composed into text
        EXPECT_TRUE(field->GetWindowText().IsEmpty());
        EXPECT_EQ(dialog.FindChildByName(u"txt_title")->GetWindowText().str(), u"设置热键");
        // Key presses sent to the dialog reach the focused hotkey field.
        dialog.SendMessage(WM_KEYDOWN, VK_CONTROL, 0);
        dialog.SendMessage(WM_KEYDOWN, VK_F1, 0);
        EXPECT_EQ(field->GetWindowText().str(), u"Ctrl+F1");
        Click(dialog, dialog.FindChildByName(u"btnOK"));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetHotKey(), (2u << 16) | 0x70u);
    EXPECT_EQ(dialog.GetHotKeyText().str(), u"Ctrl+F1");
}

TEST_F(InputDialogsTest, HotkeyDialogShowsTheGivenValueAndCancelKeepsIt) {
    // 4 in the high word is Shift.
    const std::uint32_t shiftA = (4u << 16) | 'A';
    // With an empty title, the dialog shows "Set hotkey".
    SInputHotKeyDlg dialog(shiftA, u"LAYOUT:XML_HOTKEYDLG", u"");
    Later([&] {
        EXPECT_EQ(dialog.FindChildByName(u"txt_hotkey_input")->GetWindowText().str(), u"Shift+A");
        EXPECT_EQ(dialog.FindChildByName(u"txt_title")->GetWindowText().str(), u"Set hotkey");
        Click(dialog, dialog.FindChildByName(u"btnCancel"));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel keeps the value the dialog was given.
    EXPECT_EQ(dialog.GetHotKey(), shiftA);
}

}  // namespace
