/*
 * The save-preset dialog: the user picks a slot in the combo box and types a name, and OK saves
 * the workspace's current settings as a preset of the given bank in that slot. The title carries
 * the bank's group name. A missing control, workspace or parameter set leads to a message box
 * instead of a crash.
 */
#include "plugin/dialogs/DlgSavePreset.h"

#include "platform/ui/SMessageBox.h"
#include "platform/ui/controls/SComboBox.h"
#include "plugin/app/ResNames.h"
#include "plugin/workspace/WorkSpace.h"
#include "plugin/workspace/WorkSpaceParams.h"

namespace {

constexpr const char16_t* kCaption = u"提示";

}  // namespace

CDlgSavePreset::CDlgSavePreset(CWorkSpace* workspace, int bank)
    : COkCancelDialog(res::layout::XML_SAVEPRESET), m_workspace(workspace), m_bank(bank) {}

void CDlgSavePreset::OnInitDialog() {
    m_saveTo = FindChildByName2<qv::ui::SComboBox>(u"combo_save_to");
    // No slot is chosen at first, so OK refuses until the user picks one.
    if (m_saveTo) m_saveTo->SetCurSel(-1);
    if (qv::ui::SWindow* title = FindChildByName(u"txt_title")) {
        CWorkSpaceParams* params = m_workspace ? m_workspace->Params() : nullptr;
        const std::u16string* group = params ? params->Model().GetGroupName(m_bank) : nullptr;
        // An unknown group gives a title whose name part is empty.
        const qv::ui::SStringW caption = qv::ui::SStringW::Format(u"保存预设-%s", group ? group->c_str() : u"");
        title->SetWindowText(caption);
        SetTitle(caption);  // the window's name on the desktop
    }
    m_name = FindChildByName(u"edit_name");
    m_initialised = true;
}

void CDlgSavePreset::OnOK() {
    const int slot = m_saveTo ? m_saveTo->GetCurSel() : -1;
    if (slot < 0) {
        qv::ui::SMessageBox(GetHwnd(), u"请选择预设的保存位置！", kCaption, MB_OK);
        return;
    }
    qv::ui::SStringW name = m_name ? m_name->GetWindowText() : qv::ui::SStringW();
    // A name of only spaces counts as empty.
    name.Trim();
    if (name.IsEmpty()) {
        qv::ui::SMessageBox(GetHwnd(), u"预设名称不能为空！", kCaption, MB_OK);
        return;
    }
    CWorkSpaceParams* params = m_workspace ? m_workspace->Params() : nullptr;
    // A failed save and missing parameters both end in the failure box and keep the dialog open.
    if (params && params->Model().SaveCurrentAsPreset(name.str(), m_bank, slot)) {
        EndDialog(IDOK);
        return;
    }
    qv::ui::SMessageBox(GetHwnd(), u"保存失败！", kCaption, MB_OK);
}
