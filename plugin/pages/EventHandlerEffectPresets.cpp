// The effect page's presets: the preset buttons and their banks' default
// buttons, the save dialogs, the custom buttons' menu with the preset files,
// and the names on the custom buttons.
#include "families/ThisFamily.h"
#include "platform/os/Log.h"
#include "platform/ui/SMenu.h"
#include "platform/ui/IDisplayBackend.h"
#include "platform/ui/SHostWnd.h"
#include "plugin/pages/ButtonText.h"
#include "plugin/dialogs/DlgSaveEffect.h"
#include "plugin/dialogs/DlgSavePreset.h"
#include "plugin/pages/EventHandlerEffect.h"
#include "plugin/dialogs/FileDialogHelper.h"
#include "plugin/windows/MainDlg.h"
#include "plugin/workspace/PresetFile.h"
#include "plugin/workspace/SettingsStore.h"
#include "plugin/workspace/WorkSpace.h"
#include "plugin/workspace/WorkSpaceParams.h"
#include "plugin/model/RecordText.h"

namespace {

using qv::ui::SStringW;
using qv::ui::SWindow;

// Preset names longer than this are cut on their buttons.
constexpr int kPresetNameWhole = 5;
// The values of the cloud list's built-in entry.
constexpr int kBuiltInCloudBank = 4;
// Both preset file dialogs use these flags: the save dialog asks before overwriting a file, and
// the read-only box is hidden.
constexpr DWORD kPresetFileFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
constexpr UINT kExportFailedTipMs = 3000;

// A bank's custom slots start at a number the family decides, and its kCustomPresetSlots custom
// buttons follow one by one: with a first custom slot of 7, the custom slots run 7, 8, 9 and on.
int FirstCustomSlot(int bank) { return FirstCustomPresetSlot(ThisFamily(), bank); }

// The filter list of the preset files' dialogs: the family's name, "*.data;".
std::u16string PresetFileFilter() {
    // The dialog reads zero-terminated strings in pairs, description then pattern. Appending u'\0'
    // as a character puts a real zero into the string, and the terminator std::u16string keeps
    // after the last one ends the list with two zeros.
    std::u16string filter = ThisFamily().window.presetFileFilter;
    filter += u'\0';
    filter += u"*.data;";
    filter += u'\0';
    return filter;
}

// The window active right now owns the dialog; the fallback is used only when no window is active.
HWND DialogOwner(HWND fallback) {
    const HWND active = qv::ui::GetActiveWindow();
    return active ? active : fallback;
}

}  // namespace

// The bank is in the hundreds of the id's distance from kFirstPresetButton and the slot is below
// them: an id 213 past it is bank 2, slot 13. The button is checked only when the model accepts
// the preset.
void CEventHandlerEffect::OnBtnPreset(int id) {
    m_presetChosen = true;
    const int bank = (id - kFirstPresetButton) / 100;
    const int slot = (id - kFirstPresetButton) % 100;
    CParamModel* model = Model();
    if (model && model->ApplyCustomPreset(slot, bank)) {
        // Banks and slots count from 1 and the lists from 0; slot 0 gives index -1, which
        // CheckEffectButton ignores.
        CheckEffectButton(bank - 1, slot - 1);
        return;
    }
    // A refused custom slot has nothing saved, which the tip says. For any other slot the button
    // is still checked, but only in families that ask for it.
    if (bank >= 1 && bank <= kBankCount && slot >= FirstCustomSlot(bank) && slot < FirstCustomSlot(bank) + kCustomPresetSlots)
        ShowTip(id, u"您尚未保存预设！");
    else if (ThisFamily().effectPage.refreshPresetsAfterRefusal)
        CheckEffectButton(bank - 1, slot - 1);
}

// The bank's default button: its id's distance from kFirstPresetGroupButton is the bank, 1 to
// kBankCount.
void CEventHandlerEffect::OnBtnPresetGroup(int id) {
    const int bank = id - kFirstPresetGroupButton;
    CParamModel* model = Model();
    if (bank < 1 || bank > kBankCount || !model) return;
    // List index i holds slot i + 1, the same mapping CheckEffectButton uses, so the checked
    // button's preset is applied again.
    const std::vector<SWindow*>& list = m_presetLists[static_cast<std::size_t>(bank - 1)];
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->IsChecked()) {
            model->ApplyCustomPreset(static_cast<int>(i) + 1, bank);
            return;
        }
    }
    // No preset of the bank is chosen: its values come back from the effect.
    if (m_listEffectId == -1 && ThisFamily().cloudListHasBuiltInEntry)
        model->ApplyCustomPreset(0, kBuiltInCloudBank);
    else if (m_listEffectId != 0)
        model->ApplyDownloadedEffectGroup(bank, m_listEffectId);
    else
        model->ApplyEffectGroup(FirstCheckedEffectButton(), bank);
}

// Returns 0 when no button is checked, so an empty selection and a check on the first button pick
// the same effect group.
int CEventHandlerEffect::FirstCheckedEffectButton() const {
    for (std::size_t i = 0; i < m_effectButtons.size(); ++i) {
        const SWindow* button = m_effectButtons[i];
        if (button && button->IsChecked()) return static_cast<int>(i);
    }
    return 0;
}

void CEventHandlerEffect::ClearEffectChecks() {
    for (const std::vector<SWindow*>& list : m_presetLists)
        for (SWindow* button : list)
            if (button) button->SetCheck(false);
    m_presetChosen = false;
}

// Checks exactly one button of the list and unchecks the rest; a list or index out of range leaves
// every check as it was.
void CEventHandlerEffect::CheckEffectButton(int list, int index) {
    if (list < 0 || list >= kBankCount) return;
    const std::vector<SWindow*>& buttons = m_presetLists[static_cast<std::size_t>(list)];
    if (index < 0 || index >= static_cast<int>(buttons.size())) return;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]) buttons[i]->SetCheck(static_cast<int>(i) == index);
}

// ---------------------------------------------------------------- saving

void CEventHandlerEffect::OnBtnSavePreset(int id) {
    const int bank = id - kFirstSavePresetButton;
    if (bank < 1 || bank > kBankCount || !m_owner) return;
    // The modal loop can run handlers that destroy the page. This weak copy of m_alive is taken
    // before the dialog opens and tells afterwards whether members may still be touched.
    const std::weak_ptr<bool> alive = m_alive;
    CDlgSavePreset dialog(m_workspace, bank);
    if (dialog.DoModal(OwnerHwnd()) != IDOK || alive.expired() || !m_owner) return;
    ShowTip(id, u"保存成功！");
    UpdatePresetButtons();
}

void CEventHandlerEffect::OnBtnSaveEffect() {
    if (!m_owner) return;
    const std::weak_ptr<bool> alive = m_alive;
    CDlgSaveEffect dialog(m_workspace);
    if (dialog.DoModal(OwnerHwnd()) != IDOK || alive.expired() || !m_owner) return;
    UpdateDeviceEffectButtons();
    ShowTip(kSaveEffectButton, u"保存音效成功！");
}

// Custom button j of a bank shows the preset at FirstCustomSlot(bank) + j, with the whole name as
// its tooltip and the cut name as its text. A slot with no preset keeps whatever its button
// showed.
void CEventHandlerEffect::UpdatePresetButtons() {
    CParamModel* model = Model();
    if (!model) return;
    for (int bank = 1; bank <= kBankCount; ++bank) {
        for (int j = 0; j < kCustomPresetSlots; ++j) {
            SWindow* button = m_customPresetButtons[static_cast<std::size_t>(bank - 1)][static_cast<std::size_t>(j)];
            const GroupPreset* preset = model->FindCustomPreset(FirstCustomSlot(bank) + j, bank);
            if (!button || !preset) continue;
            const std::u16string_view name = FieldText(preset->name);
            button->SetToolTipText(SStringW(std::u16string(name)));
            button->SetWindowText(SStringW(ButtonText(name, kPresetNameWhole)));
        }
    }
}

// ---------------------------------------------------------------- files

bool CEventHandlerEffect::OnBtnPresetMenu(qv::ui::EventArgs* e) {
    if (!m_owner) return false;
    // The menu's button is remembered for the import and export commands that follow, because
    // OnPresetFileDialog reads it; the menu must therefore open first.
    m_menuTarget = e->idFrom;
    qv::ui::SMenu menu;
    if (!menu.LoadMenu(u"SMENU::menu_preset")) {
        QV_LOGE("preset menu not found");
        // Returns true even when the menu is missing, so the event still counts as handled.
        return true;
    }
    const qv::ui::CPoint at = qv::ui::GetDisplayBackend().GetCursorPos();
    menu.TrackPopupMenu(0, at.x, at.y, OwnerHwnd(), 100);
    return true;
}

void CEventHandlerEffect::OnPresetFileDialog(bool import) {
    if (m_menuTarget < 0 || !Model()) return;
    const int bank = (m_menuTarget % kFirstPresetButton) / 100;
    const int slot = m_menuTarget % 100;
    // Only the custom buttons of the three banks have files.
    if (bank < 1 || bank > kBankCount) return;
    // customIndex counts from 0 within the bank's custom buttons. A built-in slot falls outside 0
    // to kCustomPresetSlots - 1, and nothing happens.
    const int customIndex = slot - FirstCustomSlot(bank);
    if (customIndex < 0 || customIndex >= kCustomPresetSlots) return;
    if (import)
        ImportPreset(bank, slot, customIndex);
    else
        ExportPreset(bank, slot);
}

void CEventHandlerEffect::ImportPreset(int bank, int slot, int customIndex) {
    // Copied before the dialog, so the tips and the check test below use the button as it was when
    // its menu was used.
    const int target = m_menuTarget;
    const std::weak_ptr<bool> alive = m_alive;
    CFileDialogHelper dialog(true, u"文件中导入", kPresetFileFlags, PresetFileFilter(), u"data",
                             DialogOwner(OwnerHwnd()));
    // The helper returns 1 when a file was chosen. After the modal loop, the page, its window and
    // the model are checked again.
    if (dialog.DoModal(OwnerHwnd()) != 1 || alive.expired() || !m_owner || !Model()) return;
    // Read only: a name typed into the dialog leaves no file behind.
    const std::optional<GroupPreset> preset = ReadPresetFile(dialog.GetPathName());
    if (!preset) {
        ShowTip(target, u"文件打开失败！");
        return;
    }
    CSettingsStore::GetStore(1)->Load(dialog.GetPathName());
    CParamModel* model = Model();
    // Saving takes the index within the custom buttons, while applying takes the slot number.
    if (!model->SaveCustomPreset(customIndex, bank, *preset)) {
        ShowTip(target, u"参数错误！");
        return;
    }
    // Only a preset in use changes the live values; otherwise the import just fills the slot and
    // renames its button.
    if (SWindow* button = m_owner->FindChildByID(target); button && button->IsChecked())
        model->ApplyCustomPreset(slot, bank);
    UpdatePresetButtons();
}

void CEventHandlerEffect::ExportPreset(int bank, int slot) {
    const int target = m_menuTarget;
    GroupPreset preset{};
    // A preset with no values counts as never saved, the same as one the model does not have.
    if (!Model()->GetCustomPreset(slot, bank, preset) || preset.valueCount == 0) {
        ShowTip(target, u"您尚未保存预设！");
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    CFileDialogHelper dialog(false, u"导出到文件", kPresetFileFlags, PresetFileFilter(), u"data",
                             DialogOwner(OwnerHwnd()));
    if (dialog.DoModal(OwnerHwnd()) != 1 || alive.expired() || !m_owner) return;
    if (!WritePresetFile(dialog.GetPathName(), preset)) {
        // This tip stays for kExportFailedTipMs, while the other tips use ShowTip's own duration.
        ShowTip(target, u"保存失败，请尝试保存到其他路径！", kExportFailedTipMs);
        return;
    }
    CSettingsStore::GetStore(1)->Load(dialog.GetPathName());
    ShowTip(target, u"文件保存成功！");
}
