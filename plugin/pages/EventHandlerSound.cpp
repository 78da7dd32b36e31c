/*
 * Wires the sound page into the main window. Init stores the owner, subscribes to application
 * events, installs the hotkey message filter and opens the mood file. It then builds the local,
 * download and hotkey pages from that file, registers the hotkeys if the switch is on, and starts
 * the cloud list fetch. After that, ProcessWindowMessage routes menu commands and two main-window
 * timers, and _HandleEvent routes widget clicks by id. OnDestroy runs on WM_DESTROY and again from
 * the destructor; it undoes what Init attached and clears the widget pointers, so the page can be
 * initialised again for a new window.
 */
#include "plugin/pages/EventHandlerSound.h"

#include "controls/CTipWnd.h"
#include "families/ThisFamily.h"
#include "platform/os/Log.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SNotifyCenter.h"
#include "platform/ui/controls/SProgress.h"
#include "platform/ui/controls/STabCtrl.h"
#include "platform/ui/desktop/HotKeys.h"
#include "plugin/app/AppEvents.h"
#include "plugin/app/DamagedFileNotices.h"
#include "plugin/app/MainWndTimers.h"
#include "plugin/app/PluginApp.h"
#include "plugin/cloud/CloudSoundFileDownloader.h"
#include "plugin/cloud/CloudSoundFiles.h"
#include "plugin/cloud/CloudSoundListDownloader.h"
#include "plugin/dialogs/SetVolumeDlg.h"
#include "plugin/model/RecordText.h"
#include "plugin/windows/MainDlg.h"
#include "plugin/workspace/AppPaths.h"

namespace {

// How long a pad tip stays up, in milliseconds; the X11 focus warning uses the longer 6000 ms so
// it can be read.
constexpr UINT kTipMs = 2000;
constexpr UINT kLongTipMs = 6000;

}  // namespace

CEventHandlerSound::CEventHandlerSound()
    : m_hotKeyFilter([this](int padId) { PlaySoundByCtrlId(padId); }, [this] { TellHotKeysNeedX11Focus(); }) {}

CEventHandlerSound::~CEventHandlerSound() {
    // A second OnDestroy after WM_DESTROY finds m_center and m_owner already null, so it only
    // stops the (now empty) downloads and returns.
    OnDestroy();
    m_engine.ReleaseAll();
}

// Null before Init and after OnDestroy, so dialogs opened then get no owner window.
HWND CEventHandlerSound::OwnerHwnd() const { return m_owner ? m_owner->GetHwnd() : nullptr; }

// ---------------------------------------------------------------- start

void CEventHandlerSound::Init(CMainDlg& owner) {
    // Set first because every later step looks widgets up through the owner.
    m_owner = &owner;
    SubscribeEvents();
    // Without the application singleton no filter is installed, and hotkey presses do not reach
    // the pads through it.
    if (qv::ui::SApplication* app = qv::ui::SApplication::getSingletonPtr()) m_hotKeyFilter.Install(*app);
    // Must precede the page builders, which read the pads from m_mood.
    OpenMoodFile();
    m_tabs = owner.FindChildByName2<qv::ui::STabCtrl>(u"tab_sound");
    RestoreFixedTab();
    BuildLocalSoundPage();
    BuildDownloadPage();
    BuildHotkeyPage();
    FindPlayControls();
    qv::desktop::SetHotKeyDescriber([this](HWND, int id) { return DescribeHotKey(id); });
    // The stored switch counts as on only when it is exactly 1.
    if (m_mood.IsHotKeyEnabled() == 1) m_mood.RegisterHotKeys();
    StartCloudListFetch();
    // OnDestroy unregisters hotkeys only once this is set, so a page torn down mid-Init leaves
    // registration alone.
    m_initialised = true;
}

void CEventHandlerSound::SubscribeEvents() {
    // Kept so OnDestroy unsubscribes from this same center; with no center the page receives no
    // application events.
    m_center = qv::ui::SNotifyCenter::getSingletonPtr();
    if (!m_center) return;
    SubscribeAppEvent<EventPlaybackMsg>(*m_center, &CEventHandlerSound::OnPlaybackMsg, this);
    SubscribeAppEvent<EventThreadCloudSoundFinishEvent>(*m_center, &CEventHandlerSound::OnCloudSoundFinish, this);
    SubscribeAppEvent<EventCloudSoundFileReady>(*m_center, &CEventHandlerSound::OnCloudSoundReady, this);
    SubscribeAppEvent<EventVolumeChange>(*m_center, &CEventHandlerSound::OnVolumeChange, this);
    // The send-data event is handled only by families whose card takes uploads.
    if (ThisFamily().soundPage.uploadsToCard)
        SubscribeAppEvent<EventDoSendData>(*m_center, &CEventHandlerSound::OnDoSendData, this);
    SubscribeAppEvent<EventDeviceChanged>(*m_center, &CEventHandlerSound::OnDeviceChanged, this);
}

void CEventHandlerSound::OpenMoodFile() {
    IPluginApp* app = CurrentPluginApp();
    if (app) m_mood.SetHotKeyWindow(app->GetHotKeyWindow());
    // Without an app the path stays empty and the function returns before app is dereferenced
    // below.
    const std::u16string path = app ? StateFilePath(app->AppDataFolder(), ThisFamily().moodFileName) : u"";
    if (path.empty()) {
        QV_LOGE("no app-data folder: the sound pads are not kept");
        return;
    }
    // Downloads a killed run left unfinished are not sounds.
    (void)RemoveLeftoverDownloads(app->AppDataFolder());
    // A file that cannot be read is set aside; the pads start from a new one.
    SetAsideIfDamaged(path);
    // A failed Init is only logged; the pages are still built from m_mood.
    if (!m_mood.Init(path)) QV_LOGE("the mood file cannot be made: the sound pads are not kept");
}

void CEventHandlerSound::FindPlayControls() {
    // With no container, progress and time stay null and the clock is attached with them anyway.
    qv::ui::SWindow* container = m_owner->FindChildByName(u"container_sound");
    qv::ui::SProgress* progress = nullptr;
    qv::ui::SWindow* time = nullptr;
    if (container) {
        time = container->FindChildByName(u"txt_sound_play_time");
        progress = container->FindChildByName2<qv::ui::SProgress>(u"progress_sound_play");
        m_hotkeySwitch = container->FindChildByName(u"chk_hotkey_switch");
        // The checkbox shows the stored switch state.
        if (m_hotkeySwitch) m_hotkeySwitch->SetCheck(m_mood.IsHotKeyEnabled() == 1);
    }
    m_clock.Attach(m_owner, progress, time);
    m_volumeButton = m_owner->FindChildByName(u"btn_volume");
    m_fetchAnimation = m_owner->FindChildByName(u"ani_fetch_cloud_sound");
}

// ---------------------------------------------------------------- maps

BOOL CEventHandlerSound::ProcessWindowMessage(HWND /*hwnd*/, UINT msg, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        // The low word holds the menu command id; an id OnCommand refuses falls through to the
        // window's own handling.
        if (!OnCommand(LOWORD(wParam))) return FALSE;
        result = 0;
        return TRUE;
    case WM_TIMER:
        // Only these two main-window timers belong to the page; any other timer id is passed on.
        if (wParam == main_timer::kPadPlayClock) {
            m_clock.Tick(m_engine);
        } else if (wParam == main_timer::kCloudSoundFetch) {
            OnCloudSoundFetchTimer();
        } else {
            return FALSE;
        }
        result = 0;
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return FALSE;  // the window's own handling follows
    default:
        return FALSE;
    }
}

BOOL CEventHandlerSound::_HandleEvent(qv::ui::EventArgs* e) {
    // Only the main window's own widgets.
    auto* sender = dynamic_cast<qv::ui::SWindow*>(e->Sender());
    // Events from widgets outside the main window, or with no window sender, are left to other
    // handlers.
    if (!m_owner || !sender || (sender != m_owner && !sender->IsDescendant(m_owner))) return FALSE;
    const int id = e->idFrom;
    if (e->GetID() == qv::ui::EVT_TAB_SELCHANGED) {
        // Selection changes of any other tab control are not ours.
        if (e->nameFrom != u"tab_sound") return FALSE;
        OnTabSelChanged(e);
        return TRUE;
    }
    if (e->GetID() != qv::ui::EVT_CMD) return FALSE;
    // Favourite pads play at once; ids in the cloud range go through OnBtnCloudSound, which may
    // download the file first.
    if (id >= kFirstFavouritePad && id <= 17999) {
        PlaySoundByCtrlId(id);
    } else if (id >= kFirstCloudPad && id <= 28000) {
        OnBtnCloudSound(id);
    } else if (id == kBtnSoundStop) {
        OnBtnStop();
    } else if (id == kBtnVolume) {
        OnBtnVolume();
    } else if (id == kChkHotKeySwitch) {
        OnChkHotkeySwitch();
    } else if (id == kAddLocalPad) {
        OnBtnAddLocalSound();
    } else {
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- end

void CEventHandlerSound::OnDestroy() {
    // Only what this page added: the window may be made again later.
    if (m_center && qv::ui::SNotifyCenter::getSingletonPtr() == m_center) m_center->unsubscribeAll(this);
    m_center = nullptr;
    // Runs even when m_owner is already null, so the destructor path still stops running
    // downloads.
    StopCloudDownloads();
    if (!m_owner) return;
    CSetVolumeDlg::CloseAll();
    // Only hotkeys this page registered are released: Init must have finished and the switch must
    // be on.
    if (m_initialised && m_mood.IsHotKeyEnabled() == 1) m_mood.UnregisterHotKeys();
    // The describer's lambda captures this, so it must not outlive the window.
    qv::desktop::SetHotKeyDescriber(nullptr);
    // A save that failed is tried again as the window goes (at exit too).
    m_mood.SaveIfUnsaved();
    m_hotKeyFilter.Remove();
    m_clock.Detach();
    m_tabs = nullptr;
    m_hotkeySwitch = nullptr;
    m_volumeButton = nullptr;
    m_fetchAnimation = nullptr;
    m_owner = nullptr;
    m_initialised = false;
}

// ---------------------------------------------------------------- tips

void CEventHandlerSound::ShowTip(int padId, const qv::ui::SStringW& text) {
    qv::controls::CTipWnd::ShowTipAtCtrl(padId, m_tabs, text, kTipMs);
}

std::u16string CEventHandlerSound::DescribeHotKey(int id) const {
    // Computed before the range check; the id < base test runs first in the condition below, so a
    // wrapped value is never used. With three favourites, base + 2 names the third and base + 3
    // yields an empty string.
    const std::size_t index = static_cast<std::size_t>(id - CMoodConfig::kHotKeyIdBase);
    const std::vector<SoundItem>& favourites = m_mood.GetFavorites();
    if (id < CMoodConfig::kHotKeyIdBase || index >= favourites.size()) return {};
    return u"播放“" + std::u16string(FieldText(favourites[index].name)) + u"”";
}

void CEventHandlerSound::TellHotKeysNeedX11Focus() {
    QV_LOGW("told the user: global hotkeys work only while an X11 window has the focus");
    if (!m_owner) return;
    // Anchored at the hotkey checkbox, and skipped when the window is gone.
    qv::controls::CTipWnd::ShowTipAtCtrl(kChkHotKeySwitch, m_owner, u"此桌面不支持全局热键，仅在X11窗口获得焦点时有效",
                                         kLongTipMs);
}

void CEventHandlerSound::ShowTabTip(const qv::ui::SStringW& text) {
    // Given no duration, unlike the pad tips.
    if (m_owner) qv::controls::CTipWnd::ShowTipAtNamedCtrl(u"tab_sound", m_owner, text);
}
