// The effect page's cloud and downloaded effect lists: their adapters, the
// list fetch with its animation and failure panel, the detail downloads the
// rows start, and using an entry of either list.
#include "controls/CTipWnd.h"
#include "families/ThisFamily.h"
#include "platform/os/Log.h"
#include "platform/os/Utf.h"
#include "platform/ui/SMessageBox.h"
#include "platform/ui/controls/SMCListView.h"
#include "plugin/app/AppEvents.h"
#include "plugin/app/MainWndTimers.h"
#include "plugin/cloud/CloudEffectDetailDownloader.h"
#include "plugin/cloud/CloudEffectListDownloader.h"
#include "plugin/cloud/CloudEffectLists.h"
#include "plugin/cloud/DownloadEffectListMcAdapter.h"
#include "plugin/pages/EventHandlerEffect.h"
#include "plugin/windows/MainDlg.h"
#include "plugin/workspace/WorkSpace.h"

namespace {

// The retry panel appears this long after a failed list fetch, through the kCloudFailure timer.
constexpr UINT kCloudFailureDelayMs = 1000;
// Delay for the kCloudSoundFetch timer that FetchCloudEffectList sets after a retry.
constexpr UINT kCloudSoundFetchDelayMs = 100;
constexpr UINT kCloudTipMs = 2000;
// How long each Stop waits for a downloader; the member is reset afterwards whatever Stop managed.
constexpr DWORD kStopWaitMs = 100;

}  // namespace

void CEventHandlerEffect::InstallEffectListAdapters() {
    // Looked up even without a workspace, so the fetch animation and the retry panel still show.
    m_fetchAnimation = m_owner->FindChildByName(u"ani_fetch_cloud_eff");
    m_cloudRefreshPanel = m_owner->FindChildByName(u"wnd_cloud_eff_refresh");
    if (!m_workspace) return;
    m_cloudAdapter = std::make_shared<CCloudEffectListMcAdapter>(&m_workspace->CloudEffects(), *m_workspace, this);
    m_downloadAdapter = std::make_shared<CDownloadEffectListMcAdapter>(*m_workspace, this);
    if (auto* cloud = m_owner->FindChildByName2<qv::ui::SMCListView>(u"mclist_cloud_effect"))
        cloud->SetAdapter(m_cloudAdapter);
    if (auto* downloaded = m_owner->FindChildByName2<qv::ui::SMCListView>(u"mclist_download_effect"))
        downloaded->SetAdapter(m_downloadAdapter);
}

void CEventHandlerEffect::StartCloudEffectFetch() {
    // A running fetch is stopped and dropped first, so its late report no longer matches
    // m_listDownloader and OnCloudEffectFinish ignores it.
    if (m_listDownloader) {
        m_listDownloader->Stop(kStopWaitMs);
        m_listDownloader.reset();
    }
    m_listDownloader = std::make_shared<CCloudEffectListDownloader>(ThisFamily().cloudEffectListBody);
    m_listDownloader->Start();
    if (m_fetchAnimation) m_fetchAnimation->SetVisible(true);
}

void CEventHandlerEffect::FetchCloudEffectList() {
    if (!m_owner) return;
    if (m_cloudRefreshPanel) m_cloudRefreshPanel->SetVisible(false);
    StartCloudEffectFetch();
    // The window gets this timer; this page's OnTimer does not handle it.
    m_owner->SetTimer(main_timer::kCloudSoundFetch, kCloudSoundFetchDelayMs);
}

bool CEventHandlerEffect::OnCloudEffectFinish(qv::ui::EventArgs* e) {
    auto* done = qv::ui::EventCast<EventThreadCloudEffectFinishEvent>(e);
    // Only the fetch running now: one stopped meanwhile may still report.
    if (!done || !done->downloader || done->downloader != m_listDownloader || !m_workspace) return false;
    if (done->success && done->list) {
        if (m_fetchAnimation) m_fetchAnimation->SetVisible(false);
        // The fetched list is moved into the workspace's cloud effects, together with the family's
        // built-in-entry flag.
        TakeFetchedCloudEffects(*m_workspace, std::move(*done->list), ThisFamily().cloudListHasBuiltInEntry);
        if (m_cloudAdapter) m_cloudAdapter->notifyDataSetChanged();
    } else {
        QV_TRACE("%s\n", done->message.ToUtf8().c_str());
        // On failure the animation keeps running until the timer replaces it with the retry panel.
        if (m_owner) m_owner->SetTimer(main_timer::kCloudFailure, kCloudFailureDelayMs);
    }
    // The finished downloader is stopped and dropped on both paths, so any later report from it is
    // ignored.
    m_listDownloader->Stop(kStopWaitMs);
    m_listDownloader.reset();
    e->handled++;
    return true;
}

bool CEventHandlerEffect::OnThreadFinish(qv::ui::EventArgs* e) {
    auto* done = qv::ui::EventCast<EventCommonThreadFinishEvent>(e);
    if (!done || done->kind != kThreadKindEffectDetail || !done->downloader || !m_workspace) return false;
    // Downloads this page stopped when it went report nothing.
    if (!m_detailDownloads.Release(done->downloader.get())) return false;
    // On success both lists refresh; on failure the message is traced, a tip shows at the cloud
    // list, and only the cloud list refreshes.
    const DetailOutcome outcome = FinishDetailDownload(*m_workspace, done->catalogueId, done->success, done->record);
    if (outcome.stored) {
        NotifyEffectLists();
    } else {
        QV_TRACE("%s\n", done->message.ToUtf8().c_str());
        if (m_owner) qv::controls::CTipWnd::ShowTipAtNamedCtrl(u"mclist_cloud_effect", m_owner, outcome.failureTip);
        if (m_cloudAdapter) m_cloudAdapter->notifyDataSetChanged();
    }
    e->handled++;
    return true;
}

void CEventHandlerEffect::KeepDetailDownloader(std::shared_ptr<CCloudEffectDetailDownloader> downloader) {
    m_detailDownloads.Keep(std::move(downloader));
}

void CEventHandlerEffect::OnUseCloudEffect(std::int32_t effectId) {
    if (!m_workspace) return;
    // Only an applied entry refreshes the effect view and clears the checks left by a preset
    // choice.
    switch (UseCloudEffect(*m_workspace, effectId)) {
    case UseOutcome::kApplied:
        UpdateCurrentEffect();  // makes the id the current list effect id
        if (m_presetChosen) ClearEffectChecks();
        break;
    case UseOutcome::kApplyFailed:
        qv::ui::SMessageBox(OwnerHwnd(), u"音效使用失败!", u"提示", MB_OK);
        break;
    case UseOutcome::kNotDownloaded:
        qv::controls::CTipWnd::ShowTipAtCtrl(0, nullptr, u"您正在使用未下载的云音效！", kCloudTipMs);
        break;
    }
}

void CEventHandlerEffect::OnCloudFailureTimer() {
    if (!m_owner) return;
    // One-shot: the timer is killed on its first tick.
    m_owner->KillTimer(main_timer::kCloudFailure);
    if (m_fetchAnimation) m_fetchAnimation->SetVisible(false);
    if (m_cloudRefreshPanel) m_cloudRefreshPanel->SetVisible(true);
}

void CEventHandlerEffect::StopCloudDownloads() {
    // The list stop is requested before the detail downloads are stopped, so the list thread can
    // wind down while they are joined, and it is waited on after that.
    if (m_listDownloader) m_listDownloader->RequestStop();
    m_detailDownloads.StopAll();
    if (m_listDownloader) m_listDownloader->Stop(kStopWaitMs);
    m_listDownloader.reset();
}

void CEventHandlerEffect::NotifyEffectLists() {
    if (m_cloudAdapter) m_cloudAdapter->notifyDataSetChanged();
    if (m_downloadAdapter) m_downloadAdapter->notifyDataSetChanged();
}
