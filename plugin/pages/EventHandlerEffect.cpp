/*
 * Runs the effect page of the main window. The constructor subscribes to application events on the
 * notify centre. Init finds and binds the window's controls and restores saved tab and scroll
 * state. The message and event maps then send clicks, tab and scroll changes and timers to
 * handlers, which change the parameter model through the workspace and redraw from it.
 * UpdateCurrentEffect takes every visible effect state from EffectPageViewFor and applies it.
 * OnDestroy, run on WM_DESTROY and again from the destructor, stops downloads, flushes pending
 * changes and clears the control pointers, so only a new Init makes the page touch a window again.
 */
#include "plugin/pages/EventHandlerEffect.h"

#include "controls/CTipWnd.h"
#include "controls/QvEQ.h"
#include "controls/SMoveThumb.h"
#include "families/ThisFamily.h"
#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SMessageBox.h"
#include "platform/ui/SNotifyCenter.h"
#include "platform/ui/controls/SScrollView.h"
#include "platform/ui/controls/STabCtrl.h"
#include "plugin/app/AppEvents.h"
#include "plugin/app/MainWndTimers.h"
#include "plugin/app/PluginApp.h"
#include "plugin/cloud/CloudEffectDetailDownloader.h"
#include "plugin/cloud/CloudEffectListDownloader.h"
#include "plugin/cloud/CloudEffectLists.h"
#include "plugin/dialogs/DlgUpgradeFirmware.h"
#include "plugin/model/ControlId.h"
#include "plugin/model/RecordText.h"
#include "plugin/pages/ButtonText.h"
#include "plugin/pages/EffectPageView.h"
#include "plugin/pages/ParamControlBinder.h"
#include "plugin/windows/MainDlg.h"
#include "plugin/workspace/SettingsStore.h"
#include "plugin/workspace/WorkSpace.h"
#include "plugin/workspace/WorkSpaceParams.h"

namespace {

using qv::ui::SStringW;
using qv::ui::SWindow;

// Section and keys in settings store 0 that hold each tab control's selected index; RestoreTabs
// reads them and OnTabSelChanged writes them.
constexpr const char16_t* kTabSection = u"nCurSelTabIndex";
constexpr const char16_t* kEffectTabKey = u"tabEffecet";
constexpr const char16_t* kEffectListTabKey = u"tabCloudEffecet";
// Section and key of the reverb view's origin, stored as two 32-bit integers, x then y.
constexpr const char16_t* kPointSection = u"Point";
constexpr const char16_t* kReverbScrollKey = u"reverbScrollview";
// OnDeviceChanged adds the family's title suffix to this only while a connected card needs no
// upgrade.
constexpr const char16_t* kTitle = u"Halvena音频";
constexpr const char16_t* kUpgradeQuestion =
    u"检测到设备的固件版本与软件不兼容，您需要升级固件才可以正常使用。是否现在升级固件？";
// A card in update mode does not say its family: the question names the
// family this program would write, so that the owner of another card can decline.
constexpr const char16_t* kUpdateModeQuestion =
    u"检测到一台处于固件升级模式的设备。如果它是 %s 设备，您需要升级固件才可以正常使用。是否现在升级固件？";

// The named id of the cloud list's retry link "btn_cloud_retry".
constexpr int kCloudRetryLink = 65560;

// The record mute switch (录音静音): its change, like the effect number's,
// brings the current effect's button up to date.
constexpr std::int32_t kParamRecordMute = 8;
// Read into CurrentEffectState::voiceSwitch, so EffectPageViewFor can take it into account.
constexpr std::int32_t kParamVoiceSwitch = 15;
// Model values of the EQ bands sit this far above the curve's dB: a stored 12 is drawn flat, 15 as
// +3 dB and 9 as -3 dB.
constexpr double kEqGainOffsetDb = 12.0;
// Added in this order, so curve band 0 is 31 Hz; the gain loops map curve band i to parameter
// kFirstEqBand + i.
constexpr double kEqBandFrequencies[] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
// The same Q for every band.
constexpr double kEqBandQ = 1.7;
// The EQ curve's bandwidth handles; the page only shows the curve.
constexpr int kBandwidthThumbs[] = {4, 5};
// Effect names longer than this are cut on their buttons.
constexpr int kEffectNameWhole = 7;

// One upgrade question at a time in the process.
bool g_upgradeQuestionOpen = false;

}  // namespace

// Without an application the workspace stays null and every handler that needs the model returns
// early; without a notify centre nothing is subscribed and the destructor has nothing to
// unsubscribe.
CEventHandlerEffect::CEventHandlerEffect() {
    IPluginApp* app = CurrentPluginApp();
    m_workspace = app ? app->GetWorkSpace() : nullptr;
    m_center = qv::ui::SNotifyCenter::getSingletonPtr();
    if (!m_center) return;
    SubscribeAppEvent<EventParamChanged>(*m_center, &CEventHandlerEffect::OnParamChanged, this);
    SubscribeAppEvent<EventThreadCloudEffectFinishEvent>(*m_center, &CEventHandlerEffect::OnCloudEffectFinish, this);
    SubscribeAppEvent<EventCommonThreadFinishEvent>(*m_center, &CEventHandlerEffect::OnThreadFinish, this);
    SubscribeAppEvent<EventDeviceChanged>(*m_center, &CEventHandlerEffect::OnDeviceChanged, this);
    SubscribeAppEvent<EventNeedUpgradeFirmware>(*m_center, &CEventHandlerEffect::OnUpgradeFirmware, this);
}

// Runs OnDestroy so downloads stop and pending changes flush even when no WM_DESTROY came; after a
// WM_DESTROY, m_owner is null and only the download stop repeats.
CEventHandlerEffect::~CEventHandlerEffect() {
    OnDestroy();
    // The centre may have gone first; only the one subscribed to is told.
    if (m_center && qv::ui::SNotifyCenter::getSingletonPtr() == m_center) m_center->unsubscribeAll(this);
}

// Null when there is no workspace or it has no parameters; every caller treats null as nothing to
// do.
CParamModel* CEventHandlerEffect::Model() const {
    CWorkSpaceParams* params = m_workspace ? m_workspace->Params() : nullptr;
    return params ? &params->Model() : nullptr;
}

// Null before Init and after OnDestroy.
HWND CEventHandlerEffect::OwnerHwnd() const { return m_owner ? m_owner->GetHwnd() : nullptr; }

// ---------------------------------------------------------------- start

void CEventHandlerEffect::Init(CMainDlg& owner) {
    // The order matters: controls are found before the tabs, adapters, EQ curve and scroll view
    // use them, and the device state, button names and current effect are set after that, so the
    // first display follows the model.
    m_owner = &owner;
    CWorkSpaceParams* params = m_workspace ? m_workspace->Params() : nullptr;
    // The binder exists only when the window has param_content and the workspace has parameters;
    // without it no controls are bound and _HandleEvent has no binder to fall back on.
    if (SWindow* content = owner.FindChildByName(u"param_content"); content && params) {
        m_binder = std::make_unique<CParamControlBinder>(params, content);
        BindParamControls();
    }
    // OnDestroy sets this back to null; meanwhile OnTimer hands every timer id but the
    // cloud-failure one to the parameters.
    if (params) params->SetThrottleWindow(&owner);
    FindControls();
    RestoreTabs();
    InstallEffectListAdapters();
    InitEqCurve();
    RestoreScrollOrigin();

    // The handler is called directly with an event built here, so the title and the connection
    // overlay are right before any device event arrives.
    EventDeviceChanged changed(&owner);
    OnDeviceChanged(&changed);
    UpdatePresetButtons();
    UpdateDeviceEffectButtons();
    if (params) params->FireParamChanged();
    // Called directly as well, so the effect view is set whether or not a parameter event reaches
    // this page.
    UpdateCurrentEffect();
    // A new list fetch starts on each Init; its result comes back through OnCloudEffectFinish.
    StartCloudEffectFetch();
    AskForUpgradeWhenNeeded();
    m_initialised = true;
}

void CEventHandlerEffect::BindParamControls() {
    using namespace qv::binder;
    // Each parameter gets two bindings: the control, naming its value box, and the value box,
    // flagged kBindValueBox and naming the control.
    auto bindPair = [this](int id, int control) {
        m_binder->BindParam(id, control, ValueBoxControlId(id), -1);
        m_binder->BindParam(id, ValueBoxControlId(id), control, kBindValueBox);
    };
    const FamilyData& family = ThisFamily();
    const FamilyEffectPageData& page = family.effectPage;
    for (int id : page.knobParams) bindPair(id, KnobControlId(id));
    // The EQ bands are bound by the id range kFirstEqBand to kLastEqBand rather than through a
    // family list.
    for (int id = kFirstEqBand; id <= kLastEqBand; ++id) bindPair(id, BandSliderControlId(id));
    for (int id : page.switchParams) m_binder->BindParam(id, SwitchControlId(id), 0, -1);
    // A choice has a button for each of its values.
    for (int id : page.optionParams) {
        // A choice gets maximum - minimum + 1 buttons; with minimum 0 and maximum 2, options 0, 1
        // and 2 bind OptionControlId(0..2, id).
        const ParamDescriptor& choice = family.descriptors[static_cast<std::size_t>(id)];
        for (int option = 0; option <= choice.maximum - choice.minimum; ++option)
            m_binder->BindParam(id, OptionControlId(option, id), 0, -1);
    }
}

void CEventHandlerEffect::FindControls() {
    const FamilyData& family = ThisFamily();
    // Buttons are looked up by consecutive ids from kFirstEffectButton; one that is missing stays
    // null, and every use checks for null.
    m_effectButtons.assign(static_cast<std::size_t>(EffectButtonCount(family)), nullptr);
    for (std::size_t i = 0; i < m_effectButtons.size(); ++i)
        m_effectButtons[i] = m_owner->FindChildByID(kFirstEffectButton + static_cast<int>(i));
    // Banks are 1-based here and 0-based in both arrays.
    for (int bank = 1; bank <= kBankCount; ++bank) {
        const int firstCustom = FirstCustomPresetSlot(family, bank);
        std::vector<SWindow*>& list = m_presetLists[static_cast<std::size_t>(bank - 1)];
        list.clear();
        // A bank's radio list runs from slot 1 through the last custom slot, custom slots
        // included; firstCustom 5 with 4 custom slots gives slots 1 to 8.
        for (int slot = 1; slot < firstCustom + kCustomPresetSlots; ++slot)
            list.push_back(m_owner->FindChildByID(PresetButtonId(bank, slot)));
        // Custom slots also get the context-menu handler; m_customPresetButtons has room for 4 per
        // bank, so kCustomPresetSlots must not be more than 4.
        for (int j = 0; j < kCustomPresetSlots; ++j) {
            SWindow* button = m_owner->FindChildByID(PresetButtonId(bank, firstCustom + j));
            m_customPresetButtons[static_cast<std::size_t>(bank - 1)][static_cast<std::size_t>(j)] = button;
            if (button) button->SubscribeEvent(qv::ui::EVT_CTXMENU, qv::ui::MemberSlot(&CEventHandlerEffect::OnBtnPresetMenu, this), this);
        }
    }
    // A family's layout may lack any of these; each stays null and its use is skipped.
    m_overlays.notElectric = m_owner->FindChildByName(u"forbid_not_electric_param");
    m_overlays.electric = m_owner->FindChildByName(u"forbid_electric_param");
    m_overlays.deviceConnection = m_owner->FindChildByName(u"forbid_device_conn_status");
    m_overlays.reverbPitch = m_owner->FindChildByName(u"forbid_reverb_pitch_param");
    m_overlays.pitch = m_owner->FindChildByName(u"forbid_pitch_param");
    m_effectTitle = m_owner->FindChildByName(u"txt_eff_title");
    m_pitchTab = m_owner->FindChildByName2<qv::ui::STabCtrl>(u"tab_reverb_pitch");
    m_saveEffectButton = m_owner->FindChildByID(kSaveEffectButton);
    m_effectTabs = m_owner->FindChildByID2<qv::ui::STabCtrl>(kEffectTabs);
    m_effectListTabs = m_owner->FindChildByID2<qv::ui::STabCtrl>(kEffectListTabs);
    m_eqCurve = m_owner->FindChildByName2<qv::controls::QvEQ>(u"eq_curve");
    m_appTitle = m_owner->FindChildByName(u"txt_app_title");
    m_reverbScrollView = m_owner->FindChildByName2<qv::ui::SScrollView>(u"reverb_scrollview");
}

void CEventHandlerEffect::RestoreTabs() {
    const CSettingsStore* store = CSettingsStore::GetStore(0);
    if (!store) return;
    // Shows the tab that each control had when the user last changed it.
    if (m_effectTabs) m_effectTabs->SetCurSel(store->ReadInt(kTabSection, kEffectTabKey));
    if (m_effectListTabs) m_effectListTabs->SetCurSel(store->ReadInt(kTabSection, kEffectListTabKey));
}

void CEventHandlerEffect::InitEqCurve() {
    if (!m_eqCurve) return;
    // Bands start flat at 0 dB; the model's gains are applied below, once all the bands exist.
    for (double frequency : kEqBandFrequencies) m_eqCurve->AddBand(0.0, frequency, kEqBandQ);
    m_eqCurve->UpdateFromModel();
    for (int thumb : kBandwidthThumbs)
        if (qv::controls::SMoveThumb* handle = m_eqCurve->GetSpecialThumb(thumb)) handle->SetVisible(false);
    if (CParamModel* model = Model()) {
        // Curve band i gets parameter kFirstEqBand + i less the offset; without a model the curve
        // stays flat.
        for (int band = 0; band <= kLastEqBand - kFirstEqBand; ++band)
            m_eqCurve->SetBandGain(band, model->GetValue(kFirstEqBand + band) - kEqGainOffsetDb);
    }
    // Drawn again so the gains set above show.
    m_eqCurve->UpdateFromModel();
}

void CEventHandlerEffect::RestoreScrollOrigin() {
    const CSettingsStore* store = CSettingsStore::GetStore(0);
    std::int32_t origin[2] = {};
    // A missing view, store or stored value leaves the default origin; otherwise the member keeps
    // it, so SaveReverbScrollOrigin writes it back even if the user never scrolls.
    if (!m_reverbScrollView || !store || !store->ReadStruct(kPointSection, kReverbScrollKey, origin, sizeof origin)) return;
    m_reverbScrollOrigin = qv::ui::CPoint(origin[0], origin[1]);
    m_reverbScrollView->SetViewOrigin(m_reverbScrollOrigin);
}

void CEventHandlerEffect::AskForUpgradeWhenNeeded() {
    if (!m_workspace || !m_workspace->IsDeviceConnected() || !m_workspace->NeedsUpgrade()) return;
    // Asked once the main window and every page are up, not from inside the
    // window's initialisation.
    std::weak_ptr<bool> alive = m_alive;
    // The task holds only a weak copy of m_alive, which dies with the page, and it also checks
    // that the window still exists before it uses the captured this.
    qv::os::PostTask(qv::os::GetCurrentThreadId(), [this, alive] {
        if (alive.expired() || !m_owner || !m_owner->IsWindow()) return;
        EventNeedUpgradeFirmware ask(m_owner);
        OnUpgradeFirmware(&ask);
    });
}

// ---------------------------------------------------------------- maps

BOOL CEventHandlerEffect::ProcessWindowMessage(HWND /*hwnd*/, UINT msg, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) {
    // TRUE only for messages handled here; FALSE lets the other pages or the window itself have
    // them.
    switch (msg) {
    case WM_TIMER:
        // Timers that belong to neither this page nor the parameters return FALSE, so other pages
        // can take them.
        if (!OnTimer(static_cast<UINT_PTR>(wParam))) return FALSE;
        result = 0;
        return TRUE;
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        // Only the two preset file commands are taken; import is 100 and export is 101.
        if (id != kCmdImportPreset && id != kCmdExportPreset) return FALSE;
        OnPresetFileDialog(id == kCmdImportPreset);
        result = 0;
        return TRUE;
    }
    case 0x465:  // sent by the framework's children; nothing to answer
        result = 0;
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return FALSE;  // the window's own handling follows
    default:
        return FALSE;
    }
}

BOOL CEventHandlerEffect::_HandleEvent(qv::ui::EventArgs* e) {
    const int id = e->idFrom;
    switch (e->GetID()) {
    case qv::ui::EVT_CMD:
        if (id == kSaveEffectButton) {
            OnBtnSaveEffect();
        } else if (id >= kFirstEffectButton && id <= kFirstEffectButton + 100) {
            OnBtnEffect(id);
        } else if (id >= kFirstPresetButton && id <= kLastPresetButton) {
            OnBtnPreset(id);
        } else if (id >= kFirstSavePresetButton && id <= kLastSavePresetButton) {
            OnBtnSavePreset(id);
        } else if (id >= kFirstPresetGroupButton && id <= kLastPresetGroupButton) {
            OnBtnPresetGroup(id);
        } else if (id == kCloudRetryLink) {
            FetchCloudEffectList();
        } else {
            // Command ids not handled here fall through to the binder below.
            break;
        }
        return TRUE;
    case qv::ui::EVT_TAB_SELCHANGED:
        if (id != kEffectTabs && id != kEffectListTabs) break;
        OnTabSelChanged(e);
        return TRUE;
    case qv::ui::EVT_SCROLLVIEW_ORIGINCHANGED:
        // Only the reverb view's origin is tracked.
        if (e->nameFrom != u"reverb_scrollview") break;
        OnScrollViewOriginChanged(e);
        return TRUE;
    default:
        break;
    }
    // Events not taken above go to the binder when there is one, and its answer is returned.
    return m_binder && m_binder->OnEvent(e);
}

bool CEventHandlerEffect::OnTimer(UINT_PTR id) {
    // The cloud-failure timer is this page's own; every other id is offered to the parameters.
    if (id == main_timer::kCloudFailure) {
        OnCloudFailureTimer();
        return true;
    }
    CWorkSpaceParams* params = m_workspace ? m_workspace->Params() : nullptr;
    return params && params->OnTimer(id);
}

void CEventHandlerEffect::OnDestroy() {
    // No download outlives the page's window, nor its plug-in.
    StopCloudDownloads();
    // Downloads stop on every call; what follows needs the window and so runs once per Init.
    if (!m_owner) return;
    // Writes the last origin reported by the view, which stays valid after the pointers are
    // cleared.
    SaveReverbScrollOrigin();
    if (CWorkSpaceParams* params = m_workspace ? m_workspace->Params() : nullptr) {
        // What the throttle still holds reaches the card; the next window
        // takes the throttle over.
        if (!params->Model().GetChangedParams().empty()) params->SendChangedParams();
        params->SetThrottleWindow(nullptr);
    }
    m_binder.reset();
    m_effectButtons.clear();
    m_overlays = Overlays{};
    m_effectTitle = nullptr;
    for (auto& bank : m_customPresetButtons) bank.fill(nullptr);
    m_saveEffectButton = nullptr;
    m_reverbScrollView = nullptr;
    m_pitchTab = nullptr;
    m_eqCurve = nullptr;
    m_appTitle = nullptr;
    for (auto& list : m_presetLists) list.clear();
    m_effectTabs = nullptr;
    m_effectListTabs = nullptr;
    // The adapters are released here and made again by the next Init.
    m_cloudAdapter.reset();
    m_downloadAdapter.reset();
    m_fetchAnimation = nullptr;
    m_cloudRefreshPanel = nullptr;
    m_owner = nullptr;
    m_initialised = false;
}

void CEventHandlerEffect::SaveReverbScrollOrigin() {
    CParamModel* model = Model();
    CSettingsStore* store = CSettingsStore::GetStore(0);
    // Nothing is written for families that do not keep it, without a model or store, or while the
    // view is at the top, with y 0 or less.
    if (!ThisFamily().effectPage.savesReverbScroll || !model || !store || m_reverbScrollOrigin.y <= 0) return;
    // Kept only while a custom reverb preset exists: the view is scrolled to show those.
    constexpr int kReverbBank = 2;
    // With first 5 and 4 slots, slots 5 to 8 are searched; the first stored custom preset writes
    // the origin and stops the search. When none is found, a value stored earlier stays as it is.
    const int first = FirstCustomPresetSlot(ThisFamily(), kReverbBank);
    for (int slot = first; slot < first + kCustomPresetSlots; ++slot) {
        if (!model->FindCustomPreset(slot, kReverbBank)) continue;
        const std::int32_t origin[2] = {m_reverbScrollOrigin.x, m_reverbScrollOrigin.y};
        store->WriteStruct(kPointSection, kReverbScrollKey, origin, sizeof origin);
        return;
    }
}

void CEventHandlerEffect::OnTabSelChanged(qv::ui::EventArgs* e) {
    auto* changed = qv::ui::EventCast<qv::ui::EventTabSelChanged>(e);
    CSettingsStore* store = CSettingsStore::GetStore(0);
    if (!changed || !store) return;
    // _HandleEvent only passes the two tab controls, so any sender other than kEffectTabs is the
    // list tabs.
    store->WriteInt(kTabSection, e->idFrom == kEffectTabs ? kEffectTabKey : kEffectListTabKey, changed->uNewSel);
}

void CEventHandlerEffect::OnScrollViewOriginChanged(qv::ui::EventArgs* e) {
    // Only kept in the member; OnDestroy writes it to the store.
    if (auto* changed = qv::ui::EventCast<qv::ui::EventScrollViewOriginChanged>(e)) m_reverbScrollOrigin = changed->ptNewOrigin;
}

// ---------------------------------------------------------------- effects

void CEventHandlerEffect::OnBtnEffect(int id) {
    CParamModel* model = Model();
    if (!model) return;
    // Indexes below deviceEffects apply a device effect; indexes from there up to the buttons
    // found apply user effect index - deviceEffects, so with 6 device effects button 8 is user
    // effect 2. A larger index applies nothing but still refreshes the view.
    const int index = id - kFirstEffectButton;
    const int deviceEffects = static_cast<int>(model->GetDeviceEffects().size());
    if (index < deviceEffects) {
        model->ApplyDeviceEffect(index);
    } else if (index < static_cast<int>(m_effectButtons.size())) {
        // An unsaved user slot fails, and a tip appears at the pressed button.
        if (!model->ApplyMyCustomEffect(index - deviceEffects)) {
            ShowTip(id, u"您尚未保存该音效！");
            UpdateCurrentEffect();  // the pressed button shows the effect that is still current
            return;
        }
    }
    UpdateCurrentEffect();
    if (m_presetChosen) ClearEffectChecks();
}

void CEventHandlerEffect::UpdateCurrentEffect() {
    CParamModel* model = Model();
    if (!model || !m_owner) return;
    // Every effect button is unchecked first, so at most one is checked afterwards.
    for (SWindow* button : m_effectButtons)
        if (button) button->SetCheck(false);
    const EffectRecord& current = model->GetCurrentEffect();
    m_listEffectId = current.id;
    CurrentEffectState state;
    state.listEffectId = current.id;
    state.effectCode = model->GetCurrentEffectCode();
    state.effectNumber = model->GetValue(kParamEffectNumber);
    state.voiceSwitch = model->GetValue(kParamVoiceSwitch);
    // EffectPageViewFor works out every visible state from the family and these values; the rest
    // of this method only applies that result.
    const EffectPageView view = EffectPageViewFor(ThisFamily(), state);

    // A checkedButton outside the buttons found, such as -1, leaves every button unchecked.
    if (view.checkedButton >= 0 && view.checkedButton < static_cast<int>(m_effectButtons.size())) {
        if (SWindow* button = m_effectButtons[static_cast<std::size_t>(view.checkedButton)]) button->SetCheck(true);
    }
    // The electric pair is set only when both exist, and the reverb-pitch overlay only along with
    // them.
    if (m_overlays.notElectric && m_overlays.electric) {
        m_overlays.notElectric->SetVisible(view.notElectricOverlay);
        m_overlays.electric->SetVisible(view.electricOverlay);
        if (m_overlays.reverbPitch) m_overlays.reverbPitch->SetVisible(view.reverbPitchOverlay);
    }
    if (m_saveEffectButton) m_saveEffectButton->SetVisible(view.saveEffectButton);
    if (m_pitchTab) m_pitchTab->SetCurSel(view.pitchPage);
    if (m_overlays.pitch) m_overlays.pitch->SetVisible(view.pitchOverlay);
    if (m_effectTitle) m_effectTitle->SetWindowText(SStringW::Format(u"当前音效：%s", std::u16string(FieldText(current.name)).c_str()));
    // "回荡" heads the cloud list except under 电音.
    if (m_workspace)
        SyncBuiltInCloudEntry(m_workspace->CloudEffects(), state.effectNumber, ThisFamily().cloudListHasBuiltInEntry);
    // Both list adapters are told that their data changed, after the cloud list's built-in entry
    // has been synced.
    NotifyEffectLists();
}

void CEventHandlerEffect::UpdateDeviceEffectButtons() {
    CParamModel* model = Model();
    if (!model) return;
    const auto& deviceEffects = model->GetDeviceEffects();
    const auto& userEffects = model->GetUserEffects();
    // Buttons before builtInEffectCount keep the text from the layout.
    const int firstSaved = ThisFamily().builtInEffectCount;
    for (int i = firstSaved; i < static_cast<int>(m_effectButtons.size()); ++i) {
        SWindow* button = m_effectButtons[static_cast<std::size_t>(i)];
        const EffectRecord* record = nullptr;
        // Button i shows device effect i, then user effect i - deviceEffects.size(); with 6 device
        // effects, button 7 shows user effect 1.
        if (i < static_cast<int>(deviceEffects.size())) {
            record = &deviceEffects[static_cast<std::size_t>(i)];
        } else if (std::size_t user = static_cast<std::size_t>(i) - deviceEffects.size(); user < userEffects.size()) {
            // A user slot with emptyFlag set is skipped, and its button keeps the text it already
            // had.
            record = userEffects[user].emptyFlag != 0 ? nullptr : &userEffects[user];
        }
        if (!button || !record) continue;
        const std::u16string_view name = FieldText(record->name);
        button->SetToolTipText(SStringW(std::u16string(name)));
        // The tooltip gets the whole name; the button text goes through ButtonText with
        // kEffectNameWhole.
        button->SetWindowText(SStringW(ButtonText(name, kEffectNameWhole)));
    }
}

// ---------------------------------------------------------------- device

bool CEventHandlerEffect::OnDeviceChanged(qv::ui::EventArgs* /*e*/) {
    // Usable means connected and not needing an upgrade; a card that needs one gets the plain
    // title and the connection overlay.
    if (!m_owner) return false;
    const bool usable = m_workspace && m_workspace->IsDeviceConnected() && !m_workspace->NeedsUpgrade();
    std::u16string title = kTitle;
    if (usable) title += ThisFamily().window.titleSuffix;
    if (m_appTitle) m_appTitle->SetWindowText(SStringW(title));
    if (m_overlays.deviceConnection) m_overlays.deviceConnection->SetVisible(!usable);
    return true;
}

bool CEventHandlerEffect::OnUpgradeFirmware(qv::ui::EventArgs* /*e*/) {
    // A second request while the question is open, from this or any other instance, is dropped and
    // reported as handled.
    if (g_upgradeQuestionOpen || !m_workspace) return true;
    g_upgradeQuestionOpen = true;
    // The modal loops below may see the main window, and this page with it, go.
    const std::weak_ptr<bool> alive = m_alive;
    CWorkSpace* workspace = m_workspace;
    const HWND owner = OwnerHwnd();
    const bool updateMode = workspace->Protocol().CheckDevicePid() == 1;
    qv::ui::SApplication* app = qv::ui::SApplication::getSingletonPtr();
    // The format is translated before the family's device name is filled into it, so the
    // translation matches the unformatted text.
    const SStringW format = app ? app->TranslateText(SStringW(kUpdateModeQuestion)) : SStringW(kUpdateModeQuestion);
    const SStringW question = updateMode ? SStringW::Format(format.c_str(), workspace->Family().deviceName)
                                         : SStringW(kUpgradeQuestion);
    if (qv::ui::SMessageBox(owner, question, u"提示", MB_YESNO) == IDYES) {
        // The session is closed before the upgrade dialog takes over the card.
        workspace->CloseSession();
        CDlgUpgradeFirmware upgrade(workspace, owner);
        upgrade.DoModal(owner);
        // After the modal dialog, m_owner is read only while the page lives, and OnDeviceChanged
        // returns early if the window went meanwhile.
        if (!alive.expired()) {
            EventDeviceChanged changed(m_owner);
            OnDeviceChanged(&changed);
        }
    } else {
        // A card in update mode may be another family's: declining leaves
        // it, the state file and the settings untouched.
        if (!updateMode) workspace->CloseSession();
        // When the question is declined, the card is disconnected whether or not it is in update
        // mode.
        workspace->DisconnectDevice();
    }
    // Cleared on both paths, and the event is always reported as handled.
    g_upgradeQuestionOpen = false;
    return true;
}

bool CEventHandlerEffect::OnParamChanged(qv::ui::EventArgs* e) {
    auto* changed = qv::ui::EventCast<EventParamChanged>(e);
    if (!changed || changed->params.empty() || !m_owner) return false;
    bool effectChanged = false;
    // Any number of effect-number or record-mute changes lead to a single refresh after the loop;
    // each EQ band id redraws its band at once, so id kFirstEqBand + 3 with value 9 sets band 3 to
    // -3 dB.
    for (const auto& [id, value] : changed->params) {
        if (id == kParamEffectNumber || id == kParamRecordMute) effectChanged = true;
        if (id >= kFirstEqBand && id <= kLastEqBand) SetEqBandGain(id - kFirstEqBand, value);
    }
    if (effectChanged) UpdateCurrentEffect();
    return false;  // the other pages may want it too
}

void CEventHandlerEffect::SetEqBandGain(int band, std::int32_t value) {
    if (!m_eqCurve) return;
    // The same offset as in InitEqCurve; each call redraws the whole curve.
    m_eqCurve->SetBandGain(band, value - kEqGainOffsetDb);
    m_eqCurve->UpdateFromModel();
}

void CEventHandlerEffect::ShowTip(int id, const char16_t* text, UINT ms) {
    // Tips need the window, so before Init or after OnDestroy nothing shows.
    if (m_owner) qv::controls::CTipWnd::ShowTipAtCtrl(id, m_owner, text, ms);
}
