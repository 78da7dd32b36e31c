/*
 * The input dialog fills the edit and selects its text at start. On OK it checks the text against
 * the empty, length and forbidden-character rules in that order, and shows the first broken rule
 * as a short-lived tip.
 */
#include "plugin/dialogs/SDlgInput.h"

#include "controls/CTipWnd.h"
#include "platform/ui/controls/SRichEdit.h"
#include "plugin/app/ResNames.h"

using qv::ui::SStringW;

namespace {

constexpr UINT kRefusalTipMs = 2000;
// The tip's bottom left corner, from the input's top left corner.
constexpr int kTipOffsetX = 50;
constexpr int kTipOffsetY = 15;

}  // namespace

SDlgInput::SDlgInput(const SStringW& text, const SStringW& title, int maxLength)
    : COkCancelDialog(res::layout::XML_INPUTDLG), m_title(title.IsEmpty() ? SStringW(u"Input") : title), m_text(text),
      m_maxLength(maxLength) {}

void SDlgInput::OnInitDialog() {
    if (qv::ui::SWindow* title = FindChildByName(u"txt_title")) title->SetWindowText(m_title);
    SetTitle(m_title);  // the window's name on the desktop
    m_input = FindChildByName2<qv::ui::SRichEdit>(u"txt_input");
    // Without the edit OK does nothing, so the dialog can then end only by cancel.
    if (!m_input) return;
    m_input->SetWindowText(m_text);
    // The edit takes 0 for no limit.
    m_input->SetMaxLength(m_maxLength == kNoLimit ? 0 : m_maxLength);
    m_input->SetFocus();
    m_input->SetSel(0, -1);
}

void SDlgInput::OnOK() {
    if (!m_input) return;
    SStringW text = m_input->GetWindowText();
    if (!m_allowEmpty) {
        // Trimming happens only when empty text is not allowed; with empty allowed, surrounding
        // spaces are kept and counted against the maximum.
        text.Trim();
        if (text.IsEmpty()) return Refuse(u"输入文本不能为空！");
    }
    // Example: with a maximum of 10, an 11-unit text is refused; the trimmed text is what is
    // measured.
    if (m_maxLength != kNoLimit && text.GetLength() > m_maxLength)
        return Refuse(SStringW::Format(u"输入的字符个数大于%d！", m_maxLength));
    for (char16_t c : text.str()) {
        if (m_forbidden.Find(c) >= 0) return Refuse(SStringW::Format(u"不能包含字符“%s”", m_forbidden.c_str()));
    }
    m_text = text;
    EndDialog(IDOK);
}

void SDlgInput::Refuse(const SStringW& message) {
    const qv::ui::CRect rc = m_input->GetWindowRect();
    qv::ui::CPoint anchor(rc.left + kTipOffsetX, rc.top + kTipOffsetY);
    // The anchor is turned from the dialog's client coordinates into the screen point the tip
    // needs.
    ClientToScreen(anchor);
    qv::controls::CTipWnd::ShowTip(anchor.x, anchor.y, message, kRefusalTipMs);
    m_input->SetFocus();
}
