/*
 * A combo box whose items live in an SListBox it owns, shown with an SEdit child for the text
 * unless dropDown is set. While closed the list sits in m_listHolder. DropDown opens an
 * SDropDownWnd popup, and OnCreateDropDown hands the list to it as a child. OnDestroyDropDown
 * takes the list back and restores the earlier selection unless the popup ended with IDOK. A
 * command from the list (Enter, or a release on the selected row) closes the popup and fires
 * EVT_CB_SELCHANGE when the selection differs from the one before the drop.
 */
#include "platform/ui/controls/SComboBox.h"

#include <algorithm>

#include "platform/ui/AttrParse.h"
#include "platform/ui/SRenderTarget.h"
#include "platform/ui/SSkin.h"
#include "platform/ui/controls/ControlLook.h"
#include "platform/ui/controls/SEdit.h"

namespace qv::ui {
namespace {
// Padding of the popup around the list on every side, so the drop height adds it twice.
constexpr int kListBorder = 2;
// Virtual-key code of F4, which opens the list.
constexpr UINT kVkF4 = 0x73;
}  // namespace

SComboBox::SComboBox() {
    SetAttribute(u"focusable", u"1", true);
    m_events.AddEvent(EVT_CB_SELCHANGE, EventCBSelChange::EventName);
    // A plain list exists from construction, so m_list is valid before CreateChildren; a
    // <liststyle> there replaces it.
    m_listHolder = CreateListBox(pugi::xml_node());
    m_list = m_listHolder.get();
    m_list->SubscribeEvent(EVT_CMD, MemberSlot(&SComboBox::OnListCommand, this));
}

SComboBox::~SComboBox() {
    // Closing takes the list back from the popup into m_listHolder, so it is destroyed with the
    // combo.
    if (IsDropped()) CloseUp();
}

void SComboBox::OnDestroy() {
    if (IsDropped()) CloseUp();
    SWindow::OnDestroy();
}

std::unique_ptr<SListBox> SComboBox::CreateListBox(pugi::xml_node listStyle) {
    auto list = std::make_unique<SListBox>();
    list->SetID(kListId);
    // Without a style node the list keeps its defaults.
    if (listStyle) list->InitFromXml(listStyle);
    return list;
}

std::span<const AttrRow> SComboBox::AttrRows() {
    static constexpr AttrRow kRows[] = {
        AttrMember<&SComboBox::m_dropDownOnly>(u"dropDown"),
        AttrMember<&SComboBox::m_dropHeight, 1>(u"dropHeight", AttrEffect::NoRepaint),
        AttrMember<&SComboBox::m_btnSkin>(u"btnSkin"),
        AttrCall<&SComboBox::SetCurSelAttr>(u"curSel"),
        AttrCall<&SComboBox::SetCueTextAttr>(u"cueText"),
    };
    return kRows;
}

HRESULT SComboBox::SetCueTextAttr(const SStringW& value, bool) {
    m_cueText.SetText(value);
    return S_OK;
}

void SComboBox::OnLanguageChanged() {
    m_cueText.Translate();
    SWindow::OnLanguageChanged();
}

HRESULT SComboBox::SetCurSelAttr(const SStringW& value, bool loading) {
    auto v = ParseInt(value);
    if (!v) return E_FAIL;
    // While the layout loads the items are not there yet, so CreateChildren applies the stored
    // value later.
    m_pendingSel = *v;  // applied once the items exist
    if (!loading) SetCurSel(*v);
    return S_OK;
}

BOOL SComboBox::CreateChildren(pugi::xml_node node) {
    if (pugi::xml_node style = node.child("liststyle")) {
        // The replacement list needs its own command subscription, since the new object has none.
        m_listHolder = CreateListBox(style);
        m_list = m_listHolder.get();
        m_list->SubscribeEvent(EVT_CMD, MemberSlot(&SComboBox::OnListCommand, this));
    }
    m_list->CreateChildren(node);  // the <items>
    // The edit is made at most once and only when dropDown is off.
    if (!m_dropDownOnly && !m_edit) {
        m_edit = new SEdit();
        m_edit->SetID(kEditId);
        if (pugi::xml_node style = node.child("editstyle")) m_edit->InitFromXml(style);
        InsertChild(m_edit);
    }
    // Applied after the <items> were read, then cleared so a later CreateChildren does not apply
    // it again.
    if (m_pendingSel >= 0) SetCurSel(m_pendingSel);
    m_pendingSel = -1;
    return TRUE;
}

// ---------------------------------------------------------------- items

int SComboBox::InsertItem(int index, const SStringW& text, int icon, LPARAM data) {
    return m_list->InsertString(index, text, icon, data);
}

bool SComboBox::DeleteString(int index) {
    // Read before deleting: the list clears its selection when the selected row goes and shifts it
    // when a row above goes, and only the first changes the text.
    int sel = GetCurSel();
    if (!m_list->DeleteString(index)) return false;
    if (index == sel) ShowSelectionText();
    return true;
}

void SComboBox::ResetContent() {
    m_list->ResetContent();
    ShowSelectionText();
}

// The list refuses indexes below -1 or past the end; -1 clears the selection.
bool SComboBox::SetCurSel(int index) {
    if (!m_list->SetCurSel(index)) return false;
    ShowSelectionText();
    return true;
}

void SComboBox::ShowSelectionText() {
    SStringW text = GetLBText(GetCurSel());
    if (m_edit) m_edit->SetWindowText(text);
    else SWindow::SetWindowText(text);
    Invalidate();
}

SStringW SComboBox::GetWindowText(bool raw) const {
    if (m_edit) return m_edit->GetWindowText(raw);
    return SWindow::GetWindowText(raw);
}

void SComboBox::SetWindowText(const SStringW& text) {
    if (m_edit) m_edit->SetWindowText(text);
    else SWindow::SetWindowText(text);
}

// before is the selection to compare with; no event fires when it is unchanged, e.g. a wheel step
// from row 2 to 3 fires with nCurSel 3.
void SComboBox::ChooseItem(int index, int before) {
    SetCurSel(index);
    if (GetCurSel() == before) return;
    EventCBSelChange e(this);
    e.nCurSel = GetCurSel();
    FireEvent(e);
}

// ---------------------------------------------------------------- drop-down

CRect SComboBox::GetDropButtonRect() const {
    // The button is a square of the client height at the right edge, or the skin's width; e.g.
    // client 0,0,120,24 gives 96,0,120,24, and std::max keeps it inside a narrower control.
    CRect client = GetClientRect();
    int width = client.Height();
    if (m_btnSkin && m_btnSkin->GetSkinSize().cx > 0) width = m_btnSkin->GetSkinSize().cx;
    return CRect(std::max(client.left, client.right - width), client.top, client.right, client.bottom);
}

void SComboBox::UpdateChildrenPosition() {
    if (!m_edit) return;
    CRect rc = GetClientRect();
    // The edit spans the client area up to the button.
    rc.right = GetDropButtonRect().left;
    m_edit->Move(rc);
}

void SComboBox::DropDown() {
    auto* host = dynamic_cast<SHostWnd*>(GetContainer());
    // Nothing opens when already open, when not hosted by an SHostWnd, or when there are no items.
    if (IsDropped() || !host || GetCount() == 0) return;
    CRect rc = GetWindowRect();
    CPoint topLeft(rc.left, rc.bottom);
    host->ClientToScreen(topLeft);
    // E.g. five 20-pixel rows give 100 + 4 = 104, unless dropHeight is smaller.
    int height = std::min(m_dropHeight, m_list->GetContentHeight() + 2 * kListBorder);
    CRect drop(topLeft, CSize(rc.Width(), height));
    // Above the combo when it does not fit below.
    CRect work = GetDisplayBackend().GetDisplayNear(drop).work;
    // Moves up by its own height plus the combo's, so its bottom meets the combo's top.
    if (drop.bottom > work.bottom) drop.Offset(0, -(height + rc.Height()));
    // Kept for the restore on cancel and for the change test in OnListCommand.
    m_selBeforeDrop = GetCurSel();
    m_dropDown = std::make_unique<SDropDownWnd>(this);
    // Create fails only before it calls OnCreateDropDown, so the list is still in m_listHolder.
    if (!m_dropDown->Create(drop)) {
        m_dropDown.reset();
        return;
    }
    // Done after Create, once the list has its size inside the popup.
    m_list->EnsureVisible(GetCurSel());
    m_buttonState = WndState_PushDown;
    Invalidate();
}

void SComboBox::CloseUp() {
    // Ends with IDCANCEL, so OnDestroyDropDown restores m_selBeforeDrop.
    if (IsDropped()) m_dropDown->EndDropDown(IDCANCEL);
}

void SComboBox::OnCreateDropDown(SDropDownWnd* dropDown) {
    dropDown->SetAttribute(u"padding", SStringW::Format(u"%d", kListBorder), true);
    dropDown->SetAttribute(u"colorBkgnd", u"#3A3D46", true);
    m_list->SetAttribute(u"pos", u"0,0,-0,-0", true);
    // Ownership moves to the popup; m_listHolder is empty until OnDestroyDropDown.
    dropDown->InsertChild(m_listHolder.release());
}

void SComboBox::OnDestroyDropDown(SDropDownWnd* dropDown) {
    // Called by EndDropDown before DestroyWindow, so the list is taken back before the popup's
    // children are destroyed.
    dropDown->RemoveChild(m_list);
    m_listHolder.reset(m_list);
    if (dropDown->GetExitCode() != IDOK) m_list->SetCurSel(m_selBeforeDrop);
    m_buttonState = WndState_Normal;
    Invalidate();
}

bool SComboBox::OnListCommand(EventArgs* /*e*/) {
    // Read before ending the popup; an IDOK end keeps this selection.
    int chosen = m_list->GetCurSel();
    if (IsDropped()) m_dropDown->EndDropDown(IDOK);
    // Compared with m_selBeforeDrop, since moving through the list while open already changed the
    // current selection.
    ChooseItem(chosen, m_selBeforeDrop);
    return true;
}

// ---------------------------------------------------------------- input

void SComboBox::OnLButtonDown(CPoint /*pt*/, UINT /*flags*/) {
    SetFocus();
    // A press toggles the popup.
    if (IsDropped()) CloseUp();
    else DropDown();
}

void SComboBox::OnLButtonUp(CPoint /*pt*/, UINT /*flags*/) {
}

void SComboBox::OnMouseMove(CPoint pt, UINT /*flags*/) {
    // While open the button keeps the PushDown state set by DropDown.
    if (IsDropped()) return;
    DWORD state = GetDropButtonRect().PtInRect(pt) ? WndState_Hover : WndState_Normal;
    if (state == m_buttonState) return;
    m_buttonState = state;
    InvalidateRect(GetDropButtonRect());
}

void SComboBox::OnMouseLeave() {
    if (!IsDropped()) m_buttonState = WndState_Normal;
    SWindow::OnMouseLeave();
}

void SComboBox::OnMouseWheel(int delta, CPoint pt) {
    if (IsDropped()) {
        m_list->OnMouseWheel(delta, pt);
        return;
    }
    // A positive delta moves to the previous item; a step past either end is ignored.
    int sel = GetCurSel() + (delta > 0 ? -1 : 1);
    if (sel >= 0 && sel < GetCount()) ChooseItem(sel, GetCurSel());
}

bool SComboBox::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
    if (IsDropped()) {
        // The drop-down never takes the keyboard: its keys arrive here.
        if (vk == VK_ESCAPE) {
            CloseUp();
            return true;
        }
        // Enter reaches the list here and fires its command, which closes the popup through
        // OnListCommand.
        return m_list->OnKeyDown(vk, repeat, flags);
    }
    switch (vk) {
    case kVkF4: DropDown(); return true;
    case VK_UP:
    case VK_DOWN: {
        int sel = GetCurSel() + (vk == VK_UP ? -1 : 1);
        if (sel >= 0 && sel < GetCount()) ChooseItem(sel, GetCurSel());
        return true;
    }
    default: return SWindow::OnKeyDown(vk, repeat, flags);
    }
}

void SComboBox::OnPaint(SRenderTarget& rt) {
    CRect rc = GetWindowRect();
    if (GetSkin()) GetSkin()->Draw(rt, rc, SkinFrameForState(GetState(), GetSkin()->GetStates()));
    else rt.FillSolidRect(rc, look::kPanel);
    // Without an edit the combo paints the selection text itself, or the cue text in the secondary
    // colour when there is none.
    if (!m_edit) {
        SStringW text = DisplayText(GetWindowText());
        CRect textRect = GetClientRect();
        textRect.right = GetDropButtonRect().left;
        textRect.left += 4;
        if (!text.IsEmpty()) {
            DrawText(rt, text, textRect);
        } else if (!m_cueText.GetText().IsEmpty()) {
            const SFont oldFont = rt.SelectFont(GetFont());
            const COLORREF oldColor = rt.SetTextColor(look::kTextSecondary);
            rt.DrawText(DisplayText(m_cueText.GetText()), textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
            rt.SetTextColor(oldColor);
            rt.SelectFont(oldFont);
        }
    }
    CRect button = GetDropButtonRect();
    if (m_btnSkin) {
        m_btnSkin->Draw(rt, button, SkinFrameForState(m_buttonState, m_btnSkin->GetStates()));
        return;
    }
    // A small downward triangle.
    CPoint c = button.CenterPoint();
    // An 8-pixel-wide, 5-pixel-tall triangle around the button's centre, in the accent colour when
    // hovered or pushed.
    PointF tri[3] = {{c.x - 4.f, c.y - 2.f}, {c.x + 4.f, c.y - 2.f}, {static_cast<float>(c.x), c.y + 3.f}};
    SBrush old = rt.SelectBrush(SBrush{m_buttonState == WndState_Normal ? look::kText : look::kAccent});
    rt.FillPolygon(tri, 3);
    rt.SelectBrush(old);
}

}  // namespace qv::ui
