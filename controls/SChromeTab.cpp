/*
 * A tab in a strip (m_strip) that slides between rectangles by animation and can be dragged along
 * the strip. A press raises it and records the pointer. A move with the left button held shifts it
 * along the strip's axis and lets the strip reorder around it, but only while the tab is pushed
 * down, has a position and the strip allows dragging. Release after a drag has the strip lay out
 * its children again.
 */
#include "controls/SChromeTab.h"

#include "controls/ChromeTabEvents.h"
#include "controls/SChromeTabCtrl.h"

namespace qv::controls {

using namespace qv::ui;

std::span<const AttrRow> SChromeTab::AttrRows() {
    static constexpr AttrRow kRows[] = {
        AttrMember<&SChromeTab::m_allowClose>(u"allowClose", AttrEffect::NoRepaint),
    };
    return kRows;
}

void SChromeTab::OnAnimationStep(int percent) {
    if (percent < 0) return;
    const CRect& from = GetAnimationFrom();
    const CRect& to = GetAnimationTo();
    // Each edge is interpolated linearly, with the product widened to long long before dividing:
    // from.left 0, to.left 200 at percent 25 gives 0 + 25 * 200 / 100 = 50.
    auto at = [percent](int a, int b) { return a + static_cast<int>(static_cast<long long>(percent) * (b - a) / 100); };
    Move(CRect(at(from.left, to.left), at(from.top, to.top), at(from.right, to.right), at(from.bottom, to.bottom)));
    SAnimator::OnAnimationStep(percent);
}

void SChromeTab::OnLButtonDown(CPoint pt, UINT flags) {
    SWindow::OnLButtonDown(pt, flags);
    BringWindowToTop();
    // m_last is the base for the deltas in OnMouseMove; m_moved tells OnLButtonUp whether a drag
    // happened.
    m_last = pt;
    m_moved = false;
}

void SChromeTab::OnMouseMove(CPoint pt, UINT flags) {
    if (!(flags & MK_LBUTTON) || m_pos == -1 || !m_strip || !m_strip->IsDragEnabled()) return;
    if (!(GetState() & WndState_PushDown)) return;  // the press was not ours
    CRect rc = GetWindowRect();
    if (m_strip->IsVertical()) rc.Offset(0, pt.y - m_last.y);
    else rc.Offset(pt.x - m_last.x, 0);
    StopAnimation();  // the pointer leads now
    Move(rc);
    m_last = pt;
    m_strip->ReorderAround(this, pt);
    m_moved = true;
}

void SChromeTab::OnLButtonUp(CPoint pt, UINT flags) {
    SWindow::OnLButtonUp(pt, flags);
    if (!m_moved || IsDestroying() || !m_strip) return;
    m_moved = false;
    m_strip->UpdateChildrenPosition();
}

void SChromeTab::OnLButtonDblClk(CPoint /*pt*/, UINT /*flags*/) {
    EventChromeTabDbClick e(this);
    e.iIndex = m_index;
    e.iPos = m_pos;
    FireEvent(e);
}

}  // namespace qv::controls
