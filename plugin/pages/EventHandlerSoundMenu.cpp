// The sound page's pad menu and its commands: favourites, their hotkeys,
// the user's own sounds (add, delete, rename), sending a pad into one of
// the card's keys and the hotkey switch.
#include <string>

#include "families/ThisFamily.h"
#include "platform/os/Utf.h"
#include "platform/ui/IDisplayBackend.h"
#include "platform/ui/SMenu.h"
#include "plugin/app/ResNames.h"
#include "plugin/dialogs/DlgEditFileName.h"
#include "plugin/dialogs/FileDialogHelper.h"
#include "plugin/dialogs/SInputHotKeyDlg.h"
#include "plugin/model/RecordText.h"
#include "plugin/pages/EventHandlerSound.h"
#include "plugin/pages/SoundPadMenu.h"
#include "plugin/sound/PadUpload.h"
#include "plugin/windows/MainDlg.h"

namespace {

// Tips shared by the favourite and local-sound commands.
constexpr const char16_t* kListFull = u"特效数量已达上限！";
constexpr const char16_t* kPathTooLong = u"文件路径太长，无法添加！";

// The open dialog's one filter: MP3 files.
std::u16string Mp3Filter() {
    // Windows-style filter: a display name and a pattern, each ended by a NUL; the last NUL plus
    // the string's own terminator ends the list.
    std::u16string filter = u"mp3文件(*.mp3)";
    filter += u'\0';
    filter += u"*.mp3;";
    filter += u'\0';
    return filter;
}

// The file's name without its folder and without ".mp3" (in any case) when
// it ends so.
std::u16string ProposedName(std::u16string_view path) {
    // Only '/' counts as a separator: "/home/a/Bell.MP3" gives "Bell".
    const std::size_t slash = path.rfind(u'/');
    std::u16string name(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
    // The size test keeps substr in range for names shorter than four characters.
    if (name.size() >= 4 && qv::os::EqualsNoCase(std::u16string_view(name).substr(name.size() - 4), u".mp3"))
        name.resize(name.size() - 4);
    return name;
}

}  // namespace

bool CEventHandlerSound::ShowPadMenu(qv::ui::EventArgs* e) {
    if (!m_owner) return false;
    // Every menu command later acts on this pad, so it is recorded before the menu opens.
    m_menuPad = e->idFrom;
    const FamilySoundPageData& family = ThisFamily().soundPage;
    const PadRef pad = PadOf(m_menuPad);
    // Only a favourite can hold a hotkey; the menu uses this to offer setting, editing or deleting
    // one.
    const bool hasHotKey = pad.kind == PadKind::kFavourite && m_mood.GetHotKey(pad.index) != 0;
    qv::ui::SMenu menu;
    // When no menu can be loaded, the click is still consumed and no menu opens.
    if (!LoadPadMenu(menu, family, m_menuPad, hasHotKey)) return true;
    const qv::ui::CPoint at = qv::ui::GetDisplayBackend().GetCursorPos();
    // The chosen item arrives as WM_COMMAND at the owner, and ProcessWindowMessage hands it to
    // OnCommand.
    menu.TrackPopupMenu(0, at.x, at.y, OwnerHwnd(), 100);
    return true;
}

bool CEventHandlerSound::OnCommand(UINT id) {
    const FamilySoundPageData& family = ThisFamily().soundPage;
    if (id >= kPadCmdSendSlot1 && id <= kPadCmdSendSlot3) {
        // Only a family whose card has sound keys has these commands.
        if (!family.uploadsToCard) return false;
        // Maps the three ids to slots 1 to 3: kPadCmdSendSlot1 + 2 gives slot 3.
        SendPadToDevice(static_cast<int>(id - kPadCmdSendSlot1) + 1);
        return true;
    }
    // The favourite-only commands do nothing on other pads but still count as handled.
    const bool favourite = PadOf(m_menuPad).kind == PadKind::kFavourite;
    switch (id) {
    case kPadCmdAddFavourite:
        AddToFavourites();
        return true;
    case kPadCmdRemoveFavourite:
        if (favourite) RemoveFavourite();
        return true;
    case kPadCmdSetHotKey:
    case kPadCmdEditHotKey:
        if (favourite) EditHotKey(false);
        return true;
    case kPadCmdDeleteHotKey:
        if (favourite) EditHotKey(true);
        return true;
    case kPadCmdDeleteSound:
        DeleteCustomSound();
        return true;
    default:
        break;
    }
    // The rename command's id comes from the family data, so it is checked after the fixed ones.
    if (id != static_cast<UINT>(family.renameCommand)) return false;
    RenameCustomSound();
    return true;
}

void CEventHandlerSound::SendPadToDevice(int slot) {
    // A pad with no item passes null. A cloud item with no download yet makes the helper ask for a
    // download, which OnCloudSoundReady sends on arrival if this pad is still the menu pad.
    const std::optional<SoundItem> item = PadItem(m_menuPad);
    const SoundItem* downloaded =
        item && item->kind == kSoundCloud ? FindSoundById(m_mood.GetDownloads(), item->cloudId) : nullptr;
    if (::SendPadToDevice(item ? &*item : nullptr, slot, m_lastSendSlot, downloaded) == PadSendResult::kDownloadFirst)
        DownloadCloudSound(*item, m_menuPad, kPurposeSend);
}

bool CEventHandlerSound::OnDoSendData(qv::ui::EventArgs* e) {
    // The send window runs modally in there; the page may be gone when it
    // returns, so nothing of it is touched after.
    return ::OnDoSendData(e, m_lastSendSlot, m_mood.GetVolume());
}

// Adds the menu pad's sound to the favourites, tipping at the pad on a duplicate, a full list or
// success.
void CEventHandlerSound::AddToFavourites() {
    std::optional<SoundItem> item = PadItem(m_menuPad);
    if (!item) return;
    if (item->kind == kSoundCloud) {
        // A cloud sound is kept as its download; one not here yet is fetched first.
        const SoundItem* downloaded = FindSoundById(m_mood.GetDownloads(), item->cloudId);
        if (!downloaded) {
            DownloadCloudSound(*item, m_menuPad, kPurposeFavourite);
            return;
        }
        // The favourite stores the downloaded copy, with its file path, rather than the cloud
        // entry.
        item = *downloaded;
    }
    if (m_mood.IsInFavorites(*item)) {
        ShowTip(m_menuPad, qv::ui::SStringW::Format(u"收藏夹中已经存在“%s”", std::u16string(FieldText(item->name)).c_str()));
        return;
    }
    if (!m_mood.AddFavorite(*item)) {
        ShowTip(m_menuPad, kListFull);
        return;
    }
    RefreshHotkeyPage();
    ShowTip(m_menuPad, u"成功添加到收藏夹！");
}

void CEventHandlerSound::RemoveFavourite() {
    m_mood.RemoveFavoriteAt(PadOf(m_menuPad).index);
    RefreshHotkeyPage();
}

void CEventHandlerSound::EditHotKey(bool remove) {
    const int pad = m_menuPad;
    // A stale menu pad whose index is past the favourites list changes nothing and leaves
    // registration untouched.
    const int index = PadOf(pad).index;
    if (index >= static_cast<int>(m_mood.GetFavorites().size())) return;
    // Unregistered meanwhile, so that the dialog can take any combination.
    const bool enabled = m_mood.IsHotKeyEnabled() == 1;
    if (enabled) m_mood.UnregisterHotKeys();
    if (remove) {
        m_mood.SetHotKey(index, 0);
    } else {
        const std::uint32_t current = m_mood.GetHotKey(index);
        // The destructor drops m_alive, so an expired weak pointer after the modal loop means the
        // page is gone and no member may be touched. Returning then also skips re-registration.
        const std::weak_ptr<bool> alive = m_alive;
        SInputHotKeyDlg dialog(current, res::layout::XML_HOTKEYDLG, u"");
        const INT_PTR answer = dialog.DoModal(OwnerHwnd());
        if (alive.expired()) return;
        // A cancelled dialog or an unchanged key keeps the old one; a key another favourite uses
        // is refused with a tip.
        if (answer == IDOK && dialog.GetHotKey() != current) {
            if (m_mood.IsHotKeyUsed(dialog.GetHotKey()))
                ShowTip(pad, u"此热键已经被其他特效占用！");
            else
                m_mood.SetHotKey(index, dialog.GetHotKey());
        }
    }
    // Registered again only if the switch was on before and still is.
    if (enabled && m_mood.IsHotKeyEnabled() == 1) m_mood.RegisterHotKeys();
    RefreshHotkeyPage();
}

void CEventHandlerSound::DeleteCustomSound() {
    const PadRef pad = PadOf(m_menuPad);
    std::optional<SoundItem> item = PadItem(m_menuPad);
    if (pad.kind != PadKind::kCustom || !item) return;
    // The sound being played, matched by both name and path, is stopped before its pad disappears.
    if (FieldText(item->name) == FieldText(m_currentSound.name) && FieldText(item->path) == FieldText(m_currentSound.path))
        StopPlaying();
    m_mood.RemoveCustomSound(pad.index);
    BuildLocalSoundPage();
    // A favourite copy of the sound is removed too; the hotkey page is rebuilt only when one was.
    if (m_mood.RemoveFavorite(*item)) RefreshHotkeyPage();
}

void CEventHandlerSound::RenameCustomSound() {
    const PadRef pad = PadOf(m_menuPad);
    std::optional<SoundItem> item = PadItem(m_menuPad);
    if (pad.kind != PadKind::kCustom || !item) return;
    const std::weak_ptr<bool> alive = m_alive;
    CDlgEditFileName dialog(qv::ui::SStringW(std::u16string(FieldText(item->name))));
    if (dialog.DoModal(OwnerHwnd()) != IDOK || alive.expired()) return;
    // Favourites keep their own copy of the old name.
    m_mood.RenameCustomSound(pad.index, dialog.GetFileName().str());
    // Only the local page is rebuilt, since favourites keep the old name.
    BuildLocalSoundPage();
}

void CEventHandlerSound::OnBtnAddLocalSound() {
    const std::weak_ptr<bool> alive = m_alive;
    // Taken before the dialog opens, as its parent when the page has no owner window.
    const HWND active = qv::ui::GetActiveWindow();
    CFileDialogHelper files(true, u"添加本地mp3文件", OFN_HIDEREADONLY, Mp3Filter(), u"mp3",
                            OwnerHwnd() ? OwnerHwnd() : active);
    // 1 means a file was chosen. The window may have been destroyed during the dialog, which
    // clears m_owner, so both the page and the owner are checked.
    if (files.DoModal() != 1 || alive.expired() || !m_owner) return;
    const std::u16string path = files.GetPathName();
    CDlgEditFileName name{qv::ui::SStringW(ProposedName(path))};
    if (name.DoModal(OwnerHwnd()) != IDOK || alive.expired() || !m_owner) return;
    SoundItem item;
    // A failure here is reported as a path too long for a pad.
    if (!MakeSoundItem(item, kSoundFile, name.GetFileName().str(), path)) {
        ShowTip(kAddLocalPad, kPathTooLong);
        return;
    }
    // A full custom list leaves the sound unadded.
    if (!m_mood.AddCustomSound(item)) {
        ShowTip(kAddLocalPad, kListFull);
        return;
    }
    BuildLocalSoundPage();
}

void CEventHandlerSound::OnChkHotkeySwitch() {
    // Stores 1 or 0 from the checkbox's state; without the checkbox nothing changes.
    if (m_hotkeySwitch) m_mood.EnableHotKey(m_hotkeySwitch->IsChecked() ? 1 : 0);
}
