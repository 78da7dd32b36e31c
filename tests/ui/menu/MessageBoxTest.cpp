/*
 * Drives SMessageBox end to end on the skin's application. Each test queues a task with Later and
 * then calls SMessageBox, whose nested modal loop runs that task while the box is up. The task
 * finds the box among the application's host windows, checks what it shows, and answers it by a
 * click, a key or WM_CLOSE; the outer call then checks the returned ID. The button helpers read
 * only the visible page under the child named btnSwitch, so the checks rely on the layout keeping
 * each button set on its own page. TearDown resets the template and the service so that no test's
 * setting carries into the next.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/SMessageBox.h"
#include "tests/ui/menu/MenuTestEnv.h"

namespace qv::ui {
namespace {

class MessageBoxTest : public test::MenuUiTest {
protected:
    // Restores the default layout and the built-in window before the base teardown, since
    // SetMsgTemplate and SetMessageBoxService keep their values past the end of a test.
    void TearDown() override {
        SetMsgTemplate({});
        SetMessageBoxService(nullptr);
        test::MenuUiTest::TearDown();
    }
    // Returns the first host window that is a SMessageBoxImpl, or null when none is open; once
    // SMessageBox has returned, null shows that the box was destroyed.
    SMessageBoxImpl* OpenBox() {
        for (SHostWnd* h : m_app->GetHostWnds()) {
            if (auto* box = dynamic_cast<SMessageBoxImpl*>(h)) return box;
        }
        return nullptr;
    }
    // The buttons of the page that shows.
    std::vector<std::pair<int, SStringW>> ShownButtons(SMessageBoxImpl* box) {
        // Every child of a visible page counts as a button, in sibling order, so the pairs follow
        // the layout's order; the hidden pages of other box types are skipped.
        std::vector<std::pair<int, SStringW>> buttons;
        // The layout must have a child named btnSwitch, whose children are the pages, one per set
        // of buttons.
        SWindow* pages = box->FindChildByName(u"btnSwitch");
        for (SWindow* page = pages->GetWindow(GSW_FIRSTCHILD); page; page = page->GetWindow(GSW_NEXTSIBLING)) {
            if (!page->IsVisible()) continue;
            for (SWindow* b = page->GetWindow(GSW_FIRSTCHILD); b; b = b->GetWindow(GSW_NEXTSIBLING))
                buttons.emplace_back(b->GetID(), b->GetWindowText());
        }
        return buttons;
    }
    // Clicks the centre of button id on the first visible page, as a person would, so the box's
    // own click handling sets the result; the test fails if that page has no such id.
    void ClickButton(SMessageBoxImpl* box, int id) {
        SWindow* pages = box->FindChildByName(u"btnSwitch");
        for (SWindow* page = pages->GetWindow(GSW_FIRSTCHILD); page; page = page->GetWindow(GSW_NEXTSIBLING)) {
            if (!page->IsVisible()) continue;
            SWindow* b = page->FindChildByID(id);
            ASSERT_NE(b, nullptr);
            Click(*box, CenterOf(b));
            return;
        }
    }
};

// Besides the buttons, the first box must be modal and visible while the nested loop runs, and
// gone from the host windows once SMessageBox has returned.
TEST_F(MessageBoxTest, TheSkinsBoxShowsCaptionTextAndTheButtonsOfItsType) {
    using Buttons = std::vector<std::pair<int, SStringW>>;
    // The task runs only once SMessageBox's loop is waiting, so the box is already built when the
    // task looks for it.
    Later([&] {
        SMessageBoxImpl* box = OpenBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsModal());
        EXPECT_TRUE(box->IsWindowVisible());
        EXPECT_EQ(box->FindChildByName(u"msgtitle")->GetWindowText(), SStringW(u"提示"));
        EXPECT_EQ(box->FindChildByName(u"msgtext")->GetWindowText(), SStringW(u"Cannot quit now"));
        EXPECT_EQ(ShownButtons(box), (Buttons{{IDOK, u"OK"}}));
        ClickButton(box, IDOK);
    });
    EXPECT_EQ(SMessageBox(nullptr, u"Cannot quit now", u"提示", MB_OK), IDOK);
    EXPECT_EQ(OpenBox(), nullptr);

    Later([&] {
        SMessageBoxImpl* box = OpenBox();
        ASSERT_NE(box, nullptr);
        // MB_YESNO shows Yes and then No with the ids IDYES and IDNO, so clicking No makes
        // SMessageBox return IDNO.
        EXPECT_EQ(ShownButtons(box), (Buttons{{IDYES, u"Yes"}, {IDNO, u"No"}}));
        ClickButton(box, IDNO);
    });
    EXPECT_EQ(SMessageBox(nullptr, u"Delete?", u"Q", MB_YESNO), IDNO);

    Later([&] {
        SMessageBoxImpl* box = OpenBox();
        EXPECT_EQ(ShownButtons(box), (Buttons{{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}}));
        ClickButton(box, IDYES);
    });
    EXPECT_EQ(SMessageBox(nullptr, u"Save?", u"Q", MB_YESNOCANCEL), IDYES);
}

// With an owner: the close button, Escape on an OK box and WM_CLOSE each give IDCANCEL, while
// Return takes the first button, which is Yes for MB_YESNO.
TEST_F(MessageBoxTest, ClosingWithoutAButtonIsCancelAndReturnTakesTheFirstButton) {
    SHostWnd owner;
    ASSERT_NE(owner.CreateFromXml(u"<SOUI size=\"400,300\"/>"), nullptr);
    Later([&] {
        SMessageBoxImpl* box = OpenBox();
        // btn_close is not one of the page buttons, so no button id becomes the result and the box
        // ends as cancelled.
        Click(*box, CenterOf(box->FindChildByName(u"btn_close")));
    });
    EXPECT_EQ(SMessageBox(owner.GetHwnd(), u"t", u"c", MB_YESNO), IDCANCEL);
    // SendMessage hands the key straight to the box, with no focus or pointer involved.
    Later([&] { OpenBox()->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0); });
    EXPECT_EQ(SMessageBox(owner.GetHwnd(), u"t", u"c", MB_OK), IDCANCEL);
    Later([&] { OpenBox()->SendMessage(WM_KEYDOWN, VK_RETURN, 0); });
    EXPECT_EQ(SMessageBox(owner.GetHwnd(), u"t", u"c", MB_YESNO), IDYES);
    Later([&] { OpenBox()->SendMessage(WM_CLOSE, 0, 0); });
    // A null owner shows that WM_CLOSE ends an ownerless box the same way.
    EXPECT_EQ(SMessageBox(nullptr, u"t", u"c", MB_OK), IDCANCEL);
}

TEST_F(MessageBoxTest, ATemplateReplacesTheLayoutAndABrokenOneFailsWithoutALoop) {
    pugi::xml_document doc;
    // The template has msgtext and btnSwitch with a single page that holds one button, id 1
    // (IDOK), labelled Fine; it has no msgtitle and no close button.
    ASSERT_TRUE(doc.load_string(
        "<SOUI size=\"200,100\"><root><text name=\"msgtext\" pos=\"0,0\"/><window name=\"btnSwitch\" pos=\"0,0,-0,-0\">"
        "<window pos=\"0,0,-0,-0\"><button id=\"1\" pos=\"0,0,@50,@20\">Fine</button></window></window></root></SOUI>"));
    // SetMsgTemplate takes the root element; from here on, every box in this test is built from
    // it.
    ASSERT_TRUE(SetMsgTemplate(doc.first_child()));
    Later([&] {
        SMessageBoxImpl* box = OpenBox();
        EXPECT_EQ(ShownButtons(box), (std::vector<std::pair<int, SStringW>>{{IDOK, u"Fine"}}));
        ClickButton(box, IDOK);
    });
    EXPECT_EQ(SMessageBox(nullptr, u"t", u"c", MB_OK), IDOK);
    // No page for Yes/No in this template.
    EXPECT_EQ(SMessageBox(nullptr, u"t", u"c", MB_YESNO), IDCANCEL);
    // No task was queued for the Yes/No call, so it has to return IDCANCEL without waiting on a
    // loop, and no box may stay among the host windows.
    EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(MessageBoxTest, AModalLoopDisablesItsOwnerUntilItEndsHoweverItEnds) {
    SHostWnd owner;
    ASSERT_NE(owner.CreateFromXml(u"<SOUI size=\"200,100\"><root><button name=\"b\" pos=\"0,0,-0,-0\">x</button></root></SOUI>"),
              nullptr);
    int commands = 0;
    // Counts EVT_CMD from the button that fills the owner, so any click or Return that reached it
    // would show up as a command.
    owner.FindChildByName(u"b")->SubscribeEvent(EVT_CMD, [&](EventArgs*) { return ++commands, true; });
    owner.ShowWindow(SW_SHOWNORMAL);
    Later([&] {
        EXPECT_FALSE(owner.IsHostWindowEnabled());
        Click(owner, {50, 50});  // ignored while the box is up
        // Return sent to the disabled owner must not fire its button either.
        owner.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(commands, 0);
        EXPECT_NE(OpenBox(), nullptr);
        ClickButton(OpenBox(), IDOK);
    });
    EXPECT_EQ(SMessageBox(owner.GetHwnd(), u"t", u"c", MB_OK), IDOK);
    // After the box ends, the owner is enabled again and the same click at 50,50 now reaches the
    // button.
    EXPECT_TRUE(owner.IsHostWindowEnabled());
    Click(owner, {50, 50});
    EXPECT_EQ(commands, 1);

    // A dialog destroyed from outside its loop, over an owner a box disabled:
    // the inner loop leaves the owner to the outer one.
    SHostDialog dialog;
    // Runs inside the box's loop and opens a dialog over the same owner, nesting a second modal
    // loop inside the first.
    Later([&] {
        ASSERT_NE(dialog.CreateFromXml(u"<SOUI size=\"100,50\"/>", owner.GetHwnd()), nullptr);
        // Queued from within the box's loop, this task runs inside the dialog's loop once that
        // loop waits.
        Later([&] {
            EXPECT_FALSE(owner.IsHostWindowEnabled());
            dialog.DestroyWindow();
        });
        // A dialog that is destroyed rather than ended makes DoModal return IDCANCEL.
        EXPECT_EQ(dialog.DoModal(owner.GetHwnd()), IDCANCEL);
        // The owner stays disabled here because the box, whose loop is the outer one, is still up.
        EXPECT_FALSE(owner.IsHostWindowEnabled());
        OpenBox()->SendMessage(WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(SMessageBox(owner.GetHwnd(), u"t", u"c", MB_OK), IDCANCEL);
    EXPECT_TRUE(owner.IsHostWindowEnabled());

    // An owner that goes while the box is up is not touched afterwards.
    auto gone = std::make_unique<SHostWnd>();
    ASSERT_NE(gone->CreateFromXml(u"<SOUI size=\"100,50\"/>"), nullptr);
    HWND goneHwnd = gone->GetHwnd();
    Later([&] {
        // Destroys the owner while the box's loop runs and then closes the box, so the box ends
        // with its owner already gone.
        gone.reset();
        OpenBox()->SendMessage(WM_CLOSE, 0, 0);
    });
    // goneHwnd was taken before the reset; it is valid when SMessageBox is called but names no
    // window by the time the loop ends.
    EXPECT_EQ(SMessageBox(goneHwnd, u"t", u"c", MB_OK), IDCANCEL);
}

// Escape is Cancel: a Yes/No box, which has none, waits for an answer
// (a question that cannot be undone is not answered No by it). Each box is
// named after its caption.
TEST_F(MessageBoxTest, EscapeCancelsOnlyABoxWithACancel) {
    SHostWnd owner;
    ASSERT_NE(owner.CreateFromXml(u"<SOUI size=\"400,300\"/>"), nullptr);
    owner.ShowWindow(SW_SHOWNORMAL);
    // Each case pairs a box type with what SMessageBox must return: OK and Yes/No/Cancel end on
    // Escape with IDCANCEL, while Yes/No stays open and is then answered with No.
    const struct {
        UINT type;
        int result;
    } cases[] = {{MB_OK, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO, IDNO}};
    for (const auto& c : cases) {
        // Tags any failure with the numeric type of the case.
        SCOPED_TRACE(c.type);
        Later([&] {
            SMessageBoxImpl* box = OpenBox();
            ASSERT_NE(box, nullptr);
            // The title must equal the caption passed to SMessageBox, here checked with a
            // non-ASCII string.
            EXPECT_EQ(box->GetTitle(), SStringW(u"固件升级"));
            box->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
            // For every case except Yes/No, Escape has already ended the loop and nothing more is
            // needed.
            if (c.result != IDNO) return;
            // Still open after Escape: answered by its button.
            Later([&] {
                // Runs once the box's loop waits again after the Escape; the null check keeps it
                // from acting on a box that has already closed.
                if (SMessageBoxImpl* open = OpenBox()) ClickButton(open, IDNO);
            });
        });
        EXPECT_EQ(SMessageBox(owner.GetHwnd(), u"Upgrade now?", u"固件升级", c.type), c.result);
        EXPECT_EQ(OpenBox(), nullptr);
    }
    owner.DestroyWindow();
}

// The owner a box blocks, clicked (a window manager gives it the
// activation on the press), hands the activation back to the box.
TEST_F(MessageBoxTest, AClickOnTheBlockedOwnerActivatesTheBox) {
    SHostWnd owner;
    ASSERT_NE(owner.CreateFromXml(u"<SOUI size=\"400,300\"/>"), nullptr);
    owner.ShowWindow(SW_SHOWNORMAL);
    Later([&] {
        SMessageBoxImpl* box = OpenBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsModalWindow());
        EXPECT_EQ(GetActiveWindow(), box->GetHwnd());
        // The two WM_ACTIVATE messages act out a window manager moving the activation to the
        // owner, and the ASSERT confirms that the program took it over.
        box->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        owner.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
        ASSERT_EQ(GetActiveWindow(), owner.GetHwnd());
        // A click on the blocked owner must hand the activation back to the box.
        Click(owner, {20, 20});
        EXPECT_EQ(GetActiveWindow(), box->GetHwnd());
        ClickButton(box, IDOK);
    });
    EXPECT_EQ(SMessageBox(owner.GetHwnd(), u"t", u"c", MB_OK), IDOK);
    owner.DestroyWindow();
}

TEST_F(MessageBoxTest, AnInstalledServiceAnswersWithoutAWindow) {
    struct Scripted : IMessageBoxService {
        // Records its arguments and answers IDYES without showing anything.
        int MessageBox(HWND owner, const SStringW& text, const SStringW& caption, UINT type) override {
            seen = {owner, text, caption, type};
            return IDYES;
        }
        struct {
            HWND owner;
            SStringW text, caption;
            UINT type;
        } seen{};
    } scripted;
    // From here on, SMessageBox passes its call to scripted; TearDown installs null again because
    // scripted lives only inside this test.
    SetMessageBoxService(&scripted);
    // An arbitrary handle value: the test only checks that it reaches the service unchanged.
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(SMessageBox(owner, u"Overwrite?", u"提示", MB_YESNO), IDYES);
    EXPECT_EQ(scripted.seen.owner, owner);
    EXPECT_EQ(scripted.seen.text, SStringW(u"Overwrite?"));
    EXPECT_EQ(scripted.seen.caption, SStringW(u"提示"));
    EXPECT_EQ(scripted.seen.type, MB_YESNO);
    // No SMessageBoxImpl was created, so no window was shown for the call.
    EXPECT_EQ(OpenBox(), nullptr);
}

}  // namespace
}  // namespace qv::ui
