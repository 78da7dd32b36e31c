/*
 * Joins the parameter model to the card, the timers and the UI. The model asks for sends through
 * RequestSend; the throttle paces them with timer kParamSend on the throttle window or on a target
 * of its own, and each send reaches the workspace's protocol unless sends are held. Frames from
 * the card arrive as EventRecvData, are applied to the model and are announced as
 * EventParamChanged, while changed values go to the bound display. The constructor subscribes to
 * the notify centre; the destructor stops the window's timer and unsubscribes.
 */
#include "plugin/workspace/WorkSpaceParams.h"

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SNotifyCenter.h"
#include "plugin/app/AppEvents.h"
#include "plugin/app/MainWndTimers.h"

namespace {

// Events are built and fired only while the application has a main window.
bool MainWndExists() {
    qv::ui::SApplication* app = qv::ui::SApplication::getSingletonPtr();
    return app && app->GetMainWnd();
}

}  // namespace

CWorkSpaceParams::CWorkSpaceParams(CWorkSpace& workspace, const FamilyData& family,
                                   IWorkspaceStateStore* store)
    : m_workspace(workspace), m_model(family, *this, store) {
    // Runs in the body, after every member is built, so the throttle gets a finished timer host;
    // its callback flushes the model's changed set.
    m_throttle.Setup(kSendIntervalMs, &m_timer, main_timer::kParamSend, [this] { m_model.SendChangedParams(); });
    m_center = qv::ui::SNotifyCenter::getSingletonPtr();
    if (m_center) SubscribeAppEvent<EventRecvData>(*m_center, &CWorkSpaceParams::OnEventRecvData, this);
}

CWorkSpaceParams::~CWorkSpaceParams() {
    // Stops the window's timer before the members go; WindowTimer's destructor removes the own
    // target.
    SetThrottleWindow(nullptr);
    // The centre may have gone first; only the one subscribed to is told.
    if (m_center && qv::ui::SNotifyCenter::getSingletonPtr() == m_center) m_center->unsubscribeAll(this);
}

void CWorkSpaceParams::SetThrottleWindow(qv::ui::SHostWnd* window) {
    // The timer is killed on the old window before the pointer is replaced, so it cannot fire into
    // a detached window.
    if (m_timer.window && m_timer.window->IsWindow()) m_timer.window->KillTimer(main_timer::kParamSend);
    m_timer.window = window;
}

bool CWorkSpaceParams::OnTimer(UINT_PTR timerId) {
    if (timerId != main_timer::kParamSend) return false;
    return m_throttle.OnTimer(main_timer::kParamSend);
}

CWorkSpaceParams::WindowTimer::~WindowTimer() {
    if (m_target) qv::os::DestroyTarget(m_target);
}

HWND CWorkSpaceParams::WindowTimer::OwnTarget() {
    if (!m_target) {
        // Timer messages on the own target go straight to the throttle, with the timer id taken
        // from wParam.
        m_target = qv::os::CreateTarget([this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == WM_TIMER) m_throttle.OnTimer(static_cast<int>(wParam));
            return 0;
        });
    }
    return m_target;
}

void CWorkSpaceParams::WindowTimer::SetTimer(int timerId, std::uint32_t intervalMs) {
    if (window && window->IsWindow()) {
        window->SetTimer(static_cast<UINT_PTR>(timerId), intervalMs);
    } else if (!qv::os::SetTimer(OwnTarget(), static_cast<UINT_PTR>(timerId), intervalMs)) {
        QV_LOGE("no timer for the held-back parameters");
    }
}

void CWorkSpaceParams::WindowTimer::KillTimer(int timerId) {
    if (window && window->IsWindow()) window->KillTimer(static_cast<UINT_PTR>(timerId));
    // Both hosts are cleared, since a timer may have been set on the own target before a window
    // was set.
    if (m_target) qv::os::KillTimer(m_target, static_cast<UINT_PTR>(timerId));
}

bool CWorkSpaceParams::IsConnected() { return m_workspace.IsDeviceConnected(); }

BOOL CWorkSpaceParams::SendFrames(const std::vector<qv::model::ParamFrame>& frames) {
    // Not sent: the model keeps the whole set for the flush at the release.
    if (m_held) return 0;
    return m_workspace.Protocol().SendFrames(frames);
}

void CWorkSpaceParams::HoldSends(bool hold) {
    if (m_held == hold) return;
    m_held = hold;
    // Releasing flushes at once only when something changed and the card is connected.
    if (!hold && !m_model.GetChangedParams().empty() && IsConnected()) m_model.SendChangedParams();
}

void CWorkSpaceParams::FireParamChanged() {
    if (!m_display) return;
    std::shared_ptr<EventParamChanged> event;
    // Without a main window the display is still refreshed, but no event is built.
    if (MainWndExists()) event = NewAppEvent<EventParamChanged>();
    for (const ParamDescriptor& descriptor : m_model.GetDescriptors()) {
        const std::int32_t id = descriptor.id;
        const std::int32_t value = m_model.GetValue(id);
        if (descriptor.refreshFlag == 1 && m_display->ShowsParam(id)) m_display->ShowParam(id, value);
        // Only ids from kFirstEqBand to kLastEqBand go into the event; with none it is still fired
        // with an empty list.
        if (event && id >= kFirstEqBand && id <= kLastEqBand) event->params.emplace_back(id, value);
    }
    if (event) FireAppEventSync(*event);
}

void CWorkSpaceParams::OnBandWritten(std::int32_t id, std::int32_t value) {
    if (!MainWndExists()) return;
    auto event = NewAppEvent<EventParamChanged>();
    event->params.emplace_back(id, value);
    FireAppEventSync(*event);
}

void CWorkSpaceParams::UpdateParamDisplay(std::int32_t id, std::int32_t value) {
    if (m_display && m_display->ShowsParam(id)) m_display->ShowParam(id, value);
}

bool CWorkSpaceParams::OnEventRecvData(qv::ui::EventArgs* e) {
    auto* recv = qv::ui::EventCast<EventRecvData>(e);
    if (!recv) return false;
    // The frame's bytes are copied into a ParamFrame before the model reads them.
    qv::model::ParamFrame frame{};
    std::copy(std::begin(recv->frame), std::end(recv->frame), frame.begin());
    const CParamModel::NotificationOutcome outcome = m_model.ApplyNotification(frame);
    // An unknown id ended the handling: nothing is announced.
    if (!outcome.complete || outcome.pairs.empty() || !MainWndExists()) return true;
    auto event = NewAppEvent<EventParamChanged>();
    for (const qv::model::ParamValue& pair : outcome.pairs) event->params.emplace_back(pair.id, pair.value);
    FireAppEventSync(*event);
    // True tells the centre the event was handled, even when nothing was announced.
    return true;
}
