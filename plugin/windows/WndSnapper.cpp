/*
 * Keeps windows docked edge to edge around one anchor window. Each registered window gets a
 * message hook that feeds OnMessage, and its host's user data holds this snapper, which marks the
 * window as taken. Regroup clears every snap and walks outward from the anchor, pulling each
 * window that comes within 10 px of a grouped one against it. Moving the anchor drags the group
 * after it through FollowAnchor. Another window being moved is pulled onto any near window by
 * OnPosChanging, and the group is rebuilt when the drag ends.
 */
#include "plugin/windows/WndSnapper.h"

#include <algorithm>
#include <cstdlib>

#include "platform/os/Log.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SHostWnd.h"

namespace qv::plugin {

using namespace qv::ui;

namespace {

// Edges closer than this count as touching.
constexpr int kNear = 10;

// Strictly less: edges 10 px apart do not count.
bool Near(int a, int b) { return std::abs(a - b) < kNear; }

SHostWnd* Host(HWND wnd) {
    SApplication* app = SApplication::getSingletonPtr();
    // Null for a null handle, for no UI application, or for a window that has no host.
    return app && wnd ? app->FindHostWnd(wnd) : nullptr;
}

CRect RectOf(HWND wnd) {
    SHostWnd* host = Host(wnd);
    // An empty rect when the window has no host.
    return host ? host->GetScreenRect() : CRect();
}

}  // namespace

CWndSnapper::~CWndSnapper() {
    for (const Record& r : m_records) {
        // Windows already gone are skipped; live ones lose the hook and the user-data mark.
        if (SHostWnd* host = Host(r.wnd)) {
            host->RemoveMessageHook(r.hook);
            host->SetUserData(0);
        }
    }
}

CWndSnapper::Record* CWndSnapper::Find(HWND wnd) {
    auto it = std::find_if(m_records.begin(), m_records.end(), [wnd](const Record& r) { return r.wnd == wnd; });
    return it == m_records.end() ? nullptr : &*it;
}

// Shares the non-const search.
const CWndSnapper::Record* CWndSnapper::Find(HWND wnd) const { return const_cast<CWndSnapper*>(this)->Find(wnd); }

std::optional<CWndSnapper::Snap> CWndSnapper::GetSnap(HWND wnd) const {
    const Record* r = Find(wnd);
    return r ? std::optional<Snap>(r->snap) : std::nullopt;
}

// ---------------------------------------------------------------- registration

bool CWndSnapper::Register(HWND wnd) {
    // Refused for a window with no host, for one whose user data is already set (by this snapper
    // or by anything else), and for one already recorded.
    SHostWnd* host = Host(wnd);
    if (!host || host->GetUserData() != 0 || Find(wnd)) return false;
    host->SetUserData(reinterpret_cast<ULONG_PTR>(this));
    const std::uint64_t hook = host->AddMessageHook(
        [this, wnd](UINT msg, WPARAM wParam, LPARAM lParam, const SHostWnd::MessageHookNext& next) {
            // The snapper only watches; every message goes on unchanged.
            OnMessage(wnd, msg, lParam);
            return next(msg, wParam, lParam);
        });
    m_records.push_back(Record{wnd, hook, {}, false, false});
    return true;
}

void CWndSnapper::Unregister(HWND wnd) {
    Record* r = Find(wnd);
    if (!r) return;
    if (SHostWnd* host = Host(wnd)) {
        host->RemoveMessageHook(r->hook);
        host->SetUserData(0);
    }
    // The record's index is worked out from its address in the vector.
    m_records.erase(m_records.begin() + (r - m_records.data()));
    if (wnd == m_anchor) m_anchor = nullptr;
}

void CWndSnapper::SetAnchor(HWND wnd) {
    m_anchor = wnd;
    // The anchor is set even when Register refuses the window.
    Register(wnd);
}

BOOL CWndSnapper::AddWindow(HWND wnd, int side, int align, int offset, HWND neighbour) {
    if (Find(wnd) || !Register(wnd)) return FALSE;
    // The snap given here only positions the window: Regroup then clears every snap and rebuilds
    // the group from where the windows now stand.
    if (side != kNone) PlaceWindow(*Find(wnd), Snap{side, align, offset, neighbour});
    Regroup();
    return TRUE;
}

BOOL CWndSnapper::RemoveWindow(HWND wnd) {
    if (!Find(wnd)) return FALSE;
    Unregister(wnd);
    Regroup();
    return TRUE;
}

// ---------------------------------------------------------------- geometry

CWndSnapper::Snap CWndSnapper::EdgeTest(const CRect& o, const CRect& m) {
    // The moving rect m is tested against o. For example, with o from (100,100) to (300,300) and m
    // from (0,150) to (95,250), m's right edge 95 is near o's left edge 100, and their heights
    // overlap. The bottoms (250, 300) and the tops (150, 100) are not near, so the result is kLeft
    // with kOffset 50.
    const bool vOverlap = (o.top >= m.top && o.top <= m.bottom) || (m.top >= o.top && m.top <= o.bottom);
    const bool hOverlap = (o.left >= m.left && o.left <= m.right) || (m.left >= o.left && m.left <= o.right);
    auto alongY = [&](int side) {
        if (Near(m.bottom, o.bottom)) return Snap{side, kEnd, 0, nullptr};
        if (Near(m.top, o.top)) return Snap{side, kStart, 0, nullptr};
        return Snap{side, kOffset, m.top - o.top, nullptr};
    };
    auto alongX = [&](int side) {
        if (Near(m.right, o.right)) return Snap{side, kEnd, 0, nullptr};
        if (Near(m.left, o.left)) return Snap{side, kStart, 0, nullptr};
        return Snap{side, kOffset, m.left - o.left, nullptr};
    };
    // Sides are tried left, right, above, below; the first match wins. No match gives a default
    // Snap with side kNone.
    if (Near(o.left, m.right) && vOverlap) return alongY(kLeft);
    if (Near(o.right, m.left) && vOverlap) return alongY(kRight);
    if (Near(o.top, m.bottom) && hOverlap) return alongX(kAbove);
    if (Near(o.bottom, m.top) && hOverlap) return alongX(kBelow);
    return Snap{};
}

CPoint CWndSnapper::SnapPosition(const Snap& s, const CRect& r, CSize size) {
    // Continuing the example: kLeft puts x at 100 - 95 = 5 and y at 100 + 50 = 150, so m's right
    // edge lands on 100.
    auto alongY = [&] { return s.align == kStart ? r.top : s.align == kEnd ? r.bottom - size.cy : r.top + s.offset; };
    auto alongX = [&] { return s.align == kStart ? r.left : s.align == kEnd ? r.right - size.cx : r.left + s.offset; };
    switch (s.side) {
    case kLeft: return CPoint(r.left - size.cx, alongY());
    case kAbove: return CPoint(alongX(), r.top - size.cy);
    case kRight: return CPoint(r.right, alongY());
    case kBelow: return CPoint(alongX(), r.bottom);
    default: return CPoint();
    }
}

void CWndSnapper::PlaceWindow(Record& r, const Snap& snap) {
    SHostWnd* host = Host(r.wnd);
    // Only the four sides place a window. The neighbour's rect is empty when it has no host.
    if (!host || snap.side < kLeft || snap.side > kBelow) return;
    const CRect own = host->GetScreenRect();
    const CPoint at = SnapPosition(snap, RectOf(snap.neighbour), own.Size());
    const HWND wnd = r.wnd;
    // placing makes OnPosChanging leave this move alone.
    r.placing = true;
    host->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The hooks run inside SetWindowPos and may remove records, so the window is looked up again
    // by handle instead of through r.
    if (Record* still = Find(wnd)) still->placing = false;
}

// ---------------------------------------------------------------- grouping

void CWndSnapper::Regroup() {
    // Every snap is cleared first, so a window that no longer touches the group drops out of it.
    for (Record& r : m_records) r.snap = Snap{};
    if (m_anchor) SnapAround(m_anchor);
}

// Each window joins once (its side is set then), so this ends.
void CWndSnapper::SnapAround(HWND wnd) {
    const CRect around = RectOf(wnd);
    std::vector<HWND> joined;
    // Indexed, and the record is found again after placing, because the hooks run during
    // PlaceWindow.
    for (size_t i = 0; i < m_records.size(); ++i) {
        const HWND w = m_records[i].wnd;
        // The anchor and any window that has already joined are skipped.
        if (w == wnd || w == m_anchor || m_records[i].snap.side != kNone) continue;
        Snap snap = EdgeTest(around, RectOf(w));
        if (snap.side == kNone) continue;
        snap.neighbour = wnd;
        PlaceWindow(m_records[i], snap);
        if (Record* r = Find(w)) r->snap = snap;
        QV_TRACE(" 0x%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(w)));
        joined.push_back(w);
    }
    // Each joined window then pulls in the windows near it, breadth of one level at a time.
    for (HWND w : joined) SnapAround(w);
}

// Windows hanging on the anchor follow it, each after its neighbour.
void CWndSnapper::FollowAnchor() {
    // Walks outward from the anchor: a window is placed only after its neighbour, and at most
    // once, because it is checked against placed.
    std::vector<HWND> placed{m_anchor};
    for (size_t next = 0; next < placed.size(); ++next) {
        for (size_t i = 0; i < m_records.size(); ++i) {
            const Record& r = m_records[i];
            if (r.snap.side == kNone || r.snap.neighbour != placed[next] || r.wnd == m_anchor) continue;
            if (std::find(placed.begin(), placed.end(), r.wnd) != placed.end()) continue;
            const HWND w = r.wnd;
            PlaceWindow(m_records[i], r.snap);
            placed.push_back(w);
        }
    }
}

// ---------------------------------------------------------------- messages

void CWndSnapper::OnMessage(HWND wnd, UINT msg, LPARAM lParam) {
    Record* r = Find(wnd);
    if (!r) return;
    switch (msg) {
    case WM_MOVE:
    case WM_SIZE:
        // moved also marks the snapper's own placements.
        r->moved = true;
        // Every move of the anchor drags its group at once.
        if (wnd == m_anchor) FollowAnchor();
        break;
    case WM_WINDOWPOSCHANGING: OnPosChanging(*r, reinterpret_cast<void*>(lParam)); break;
    case WM_LBUTTONUP:
    case WM_EXITSIZEMOVE:  // a drag the window manager carried out
        // Only a press that moved the window rebuilds the group, from the positions where the
        // windows ended up.
        if (!r->moved) break;
        r->moved = false;
        Regroup();
        break;
    // A dying window leaves the records and the group.
    case WM_DESTROY: RemoveWindow(wnd); break;
    default: break;
    }
}

// A window moved by anyone but the snapper lands against the first
// registered window it comes near.
void CWndSnapper::OnPosChanging(Record& r, void* windowPos) {
    auto* wp = static_cast<WINDOWPOS*>(windowPos);
    // Skipped for the anchor, for the snapper's own placements and for changes that do not move
    // the window.
    if (!wp || r.wnd == m_anchor || r.placing || (wp->flags & SWP_NOMOVE)) return;
    const CRect proposed(wp->x, wp->y, wp->x + wp->cx, wp->y + wp->cy);
    // Records are tried in registration order. Only the position changes; the size is kept.
    for (const Record& other : m_records) {
        if (other.wnd == r.wnd) continue;
        const CRect o = RectOf(other.wnd);
        const Snap snap = EdgeTest(o, proposed);
        if (snap.side == kNone) continue;
        const CPoint at = SnapPosition(snap, o, proposed.Size());
        wp->x = at.x;
        wp->y = at.y;
        return;
    }
}

}  // namespace qv::plugin
