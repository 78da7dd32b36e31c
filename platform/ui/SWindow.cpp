/*
 * The node of the in-host window tree. Each window links to its parent, its siblings in a doubly
 * linked list and its first and last children, and keeps its own rectangle, state bits and
 * XML-driven attributes. Container services such as focus, capture, timers, invalidation and
 * relayout go through the nearest ancestor's ISwndContainer. Children are painted in list order
 * and hit-tested in reverse, so later siblings sit on top. Layout is either anchored (pos), a
 * vertical box or a grid. Events run the window's own handlers first, then bubble to the owner or
 * the container. DestroyWindow only unlinks a window; deleting it is left to DispatchScope.
 */
#include "platform/ui/SWindow.h"

#include <strings.h>

#include <algorithm>
#include <tuple>

#include "platform/os/Log.h"
#include "platform/ui/AttrParse.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SRenderTarget.h"
#include "platform/ui/SSkin.h"
#include "platform/ui/SWindowFactory.h"
#include "platform/ui/SwndDispatch.h"

namespace qv::ui {

// Maps state bits to a skin frame: normal 0, hover 1, pushed 2, disabled 3, with 4 added when
// checked on skins of eight or more frames. Example: hover plus check on an 8-frame skin gives 5.
// A frame past the skin's count falls back, so disabled on a two-frame skin gives 0.
int SkinFrameForState(DWORD state, int skinStates) {
    int frame = 0;
    if (state & WndState_Disable) frame = 3;
    else if (state & WndState_PushDown) frame = 2;
    else if (state & WndState_Hover) frame = 1;
    if ((state & WndState_Check) && skinStates >= 8) frame += 4;
    if (skinStates <= 0) return 0;
    if (frame >= skinStates) frame = (skinStates >= 4 && (state & WndState_Check)) ? frame % 4 : 0;
    return frame;
}

SWindow::SWindow() {
    // The three events every window can fire are registered before any attribute or handler is
    // added.
    m_events.AddEvent(EVT_CMD, EventCmd::EventName);
    m_events.AddEvent(EVT_CTXMENU, EventCtxMenu::EventName);
    m_events.AddEvent(EVT_STATECHANGED, EventSwndStateChanged::EventName);
}

SWindow::~SWindow() {
    // Deletes the subtree at once, unlike DestroyWindow, which defers the deletion.
    DestroyChildrenNow();
}

void SWindow::DestroyChildrenNow() {
    SWindow* child = m_firstChild;
    while (child) {
        // The next sibling is read before the delete, and the parent link is cleared, so the child
        // no longer points into this window while it is deleted.
        SWindow* next = child->m_nextSibling;
        child->m_parent = nullptr;
        delete child;
        child = next;
    }
    m_firstChild = m_lastChild = nullptr;
    m_childCount = 0;
}

// ---------------------------------------------------------------- tree

SWindow* SWindow::GetWindow(int code) const {
    // An unknown code gives null.
    switch (code) {
    case GSW_FIRSTCHILD: return m_firstChild;
    case GSW_LASTCHILD: return m_lastChild;
    case GSW_PREVSIBLING: return m_prevSibling;
    case GSW_NEXTSIBLING: return m_nextSibling;
    case GSW_PARENT: return m_parent;
    default: return nullptr;
    }
}

SWindow* SWindow::GetRoot() {
    SWindow* w = this;
    while (w->m_parent) w = w->m_parent;
    return w;
}

void SWindow::InsertChild(SWindow* child, SWindow* after) {
    // A window cannot be its own child. A child that already has a parent is unlinked from it
    // first.
    if (!child || child == this) return;
    if (child->m_parent) child->m_parent->RemoveChild(child);
    child->m_parent = this;
    // `after` is honoured only when it is a child of this window; otherwise the child is appended
    // last, which means painted on top and hit first.
    if (after && after->m_parent == this) {
        child->m_prevSibling = after;
        child->m_nextSibling = after->m_nextSibling;
        if (after->m_nextSibling) after->m_nextSibling->m_prevSibling = child;
        else m_lastChild = child;
        after->m_nextSibling = child;
    } else {
        child->m_prevSibling = m_lastChild;
        child->m_nextSibling = nullptr;
        if (m_lastChild) m_lastChild->m_nextSibling = child;
        else m_firstChild = child;
        m_lastChild = child;
    }
    ++m_childCount;
}

bool SWindow::RemoveChild(SWindow* child) {
    // A window that is not this window's child is left untouched, and false is returned.
    if (!child || child->m_parent != this) return false;
    if (child->m_prevSibling) child->m_prevSibling->m_nextSibling = child->m_nextSibling;
    else m_firstChild = child->m_nextSibling;
    if (child->m_nextSibling) child->m_nextSibling->m_prevSibling = child->m_prevSibling;
    else m_lastChild = child->m_prevSibling;
    child->m_parent = nullptr;
    child->m_prevSibling = child->m_nextSibling = nullptr;
    --m_childCount;
    return true;
}

bool SWindow::IsDescendant(const SWindow* ancestor) const {
    // Starts from the parent, so a window is not its own descendant.
    for (const SWindow* w = m_parent; w; w = w->m_parent) {
        if (w == ancestor) return true;
    }
    return false;
}

SWindow* SWindow::FindChildByID(int id, int depth) {
    // Depth 1 searches direct children only. A negative depth never reaches 0, so it searches the
    // whole subtree. All direct children are checked before any grandchild.
    if (depth == 0) return nullptr;
    for (SWindow* c = m_firstChild; c; c = c->m_nextSibling) {
        if (c->m_id == id && !c->m_destroying) return c;
    }
    for (SWindow* c = m_firstChild; c; c = c->m_nextSibling) {
        if (SWindow* found = c->FindChildByID(id, depth - 1)) return found;
    }
    return nullptr;
}

SWindow* SWindow::FindChildByName(std::u16string_view name, int depth) {
    // An empty name never matches.
    if (depth == 0 || name.empty()) return nullptr;
    for (SWindow* c = m_firstChild; c; c = c->m_nextSibling) {
        if (c->m_name == SStringW(name) && !c->m_destroying) return c;
    }
    for (SWindow* c = m_firstChild; c; c = c->m_nextSibling) {
        if (SWindow* found = c->FindChildByName(name, depth - 1)) return found;
    }
    return nullptr;
}

ISwndContainer* SWindow::GetContainer() const {
    // The nearest container counting this window itself; null for a tree that is not hosted.
    for (const SWindow* w = this; w; w = w->m_parent) {
        if (w->m_container) return w->m_container;
    }
    return nullptr;
}

void SWindow::DetachFromTree() {
    if (ISwndContainer* c = GetContainer()) {
        // The old area is repainted and the container is told, while the window can still reach it
        // through its parent.
        c->InvalidateHostRect(m_rect);
        c->OnSwndDestroyed(this);
    }
    if (m_parent) m_parent->RemoveChild(this);
}

BOOL SWindow::DestroyWindow() {
    // A second call returns FALSE, so the teardown runs once.
    if (m_destroying) return FALSE;
    m_destroying = true;
    // Children learn first, so their hosts forget them while the tree is whole.
    for (SWindow* c = m_firstChild; c; c = c->m_nextSibling) {
        c->m_destroying = true;
        if (ISwndContainer* container = GetContainer()) container->OnSwndDestroyed(c);
    }
    OnDestroy();
    DetachFromTree();
    // Muting stops further handlers from running on a window that is going away.
    m_events.SetMuted(true);
    // Deletion is handed to DispatchScope::DeleteLater rather than done here; FireEvent opens a
    // DispatchScope around each dispatch.
    DispatchScope::DeleteLater(this);
    return TRUE;
}

void SWindow::DestroyAllChildren() {
    while (m_firstChild) m_firstChild->DestroyWindow();
    RequestRelayout();
}

ULONG_PTR SWindow::SetUserData(ULONG_PTR data) {
    // Returns the previous value.
    ULONG_PTR old = m_userData;
    m_userData = data;
    return old;
}

// ---------------------------------------------------------------- state

DWORD SWindow::ModifyState(DWORD add, DWORD remove, bool update) {
    DWORD old = m_state;
    // Bits are removed before they are added, so a bit in both masks ends up set. Example: state
    // Hover, add PushDown, remove Hover gives PushDown.
    m_state = (m_state & ~remove) | add;
    // No change means no OnStateChanged call, no event and no repaint.
    if (m_state == old) return old;
    OnStateChanged(old, m_state);
    EventSwndStateChanged e(this);
    e.dwOldState = old;
    e.dwNewState = m_state;
    // The state-change event reaches only this window's own handlers.
    e.bubbleUp = false;
    FireEvent(e);
    if (update) Invalidate();
    return old;
}

bool SWindow::IsVisible(bool checkParent) const {
    // With checkParent, the window counts as visible only if every ancestor is visible too.
    if (!checkParent) return m_visible;
    for (const SWindow* w = this; w; w = w->m_parent) {
        if (!w->m_visible) return false;
    }
    return true;
}

void SWindow::SetVisible(bool visible, bool update) {
    if (m_visible == visible) return;
    // The repaint is requested before the flag drops, because InvalidateRect does nothing for an
    // invisible window.
    if (!visible) Invalidate();
    m_visible = visible;
    ModifyState(visible ? 0u : WndState_Invisible, visible ? WndState_Invisible : 0u, false);
    if (!visible) {
        if (ISwndContainer* c = GetContainer()) {
            // If focus was on this window or inside it, focus is cleared, so a hidden window never
            // keeps the keyboard.
            if (SWindow* f = c->GetSwndFocus(); f && (f == this || f->IsDescendant(this))) c->OnSetSwndFocus(nullptr);
        }
    }
    OnShowWindow(visible);
    // The parent re-lays out, because hidden children take no space.
    if (m_parent) m_parent->RequestRelayout();
    if (update && visible) Invalidate();
}

bool SWindow::IsDisabled(bool checkParent) const {
    // With checkParent, the window counts as disabled if it or any ancestor is disabled.
    if (!checkParent) return (m_state & WndState_Disable) != 0;
    for (const SWindow* w = this; w; w = w->m_parent) {
        if (w->m_state & WndState_Disable) return true;
    }
    return false;
}

void SWindow::EnableWindow(bool enable, bool update) {
    ModifyState(enable ? 0u : WndState_Disable, enable ? WndState_Disable : 0u, update);
}

// ---------------------------------------------------------------- text

SStringW SWindow::GetWindowText(bool raw) const { return raw ? m_text.GetSource() : m_text.GetText(); }

void SWindow::SetWindowText(const SStringW& text) {
    m_text.SetText(text);
    // A wrap-content window changes size with its text, so the layout is redone.
    if (m_pos.width == kSizeWrapContent || m_pos.height == kSizeWrapContent) RequestRelayout();
    Invalidate();
}

void SWindow::OnLanguageChanged() {
    // Both the text and the tip are re-translated, then each child does the same.
    m_text.Translate();
    m_toolTip.Translate();
    for (SWindow* c = m_firstChild; c; c = c->m_nextSibling) c->OnLanguageChanged();
    Invalidate();
}

// ---------------------------------------------------------------- style

COLORREF SWindow::GetTextColor() const {
    // Inherited from the nearest window that set a colour; opaque black when none did.
    for (const SWindow* w = this; w; w = w->m_parent) {
        if (w->m_colorText) return *w->m_colorText;
    }
    return RGBA(0, 0, 0, 255);
}

void SWindow::SetTextColor(COLORREF color) {
    m_colorText = color;
    Invalidate();
}

COLORREF SWindow::GetDisabledTextColor() const {
    // Inherited like the text colour; mid grey when no window set one.
    for (const SWindow* w = this; w; w = w->m_parent) {
        if (w->m_colorTextDisabled) return *w->m_colorTextDisabled;
    }
    return RGBA(128, 128, 128, 255);
}

SFont SWindow::GetFont() const {
    FontStyle font = m_font;
    // InheritFrom is applied from the nearest parent outwards, and the application's default font
    // goes last.
    for (const SWindow* w = m_parent; w; w = w->m_parent) font.InheritFrom(w->m_font);
    if (SApplication* app = SApplication::getSingletonPtr()) font.InheritFrom(app->GetDefaultFont());
    return font.Resolve();
}

void SWindow::SetOwnFont(const FontStyle& font) {
    m_font = font;
    Invalidate();
}

// ---------------------------------------------------------------- focus, capture, redraw

void SWindow::SetFocus() {
    if (ISwndContainer* c = GetContainer()) c->OnSetSwndFocus(this);
}

void SWindow::KillFocus() {
    // Only clears focus that this window actually holds.
    if (ISwndContainer* c = GetContainer(); c && c->GetSwndFocus() == this) c->OnSetSwndFocus(nullptr);
}

bool SWindow::IsFocused() const {
    ISwndContainer* c = GetContainer();
    return c && c->GetSwndFocus() == this;
}

void SWindow::SetCapture() {
    if (ISwndContainer* c = GetContainer()) c->OnSetSwndCapture(this);
}

void SWindow::ReleaseCapture() {
    if (ISwndContainer* c = GetContainer()) c->OnReleaseSwndCapture(this);
}

void SWindow::Invalidate() { InvalidateRect(m_rect); }

void SWindow::InvalidateRect(const CRect& rc) {
    // Skipped while the window is being destroyed, when it or any ancestor is hidden, or when the
    // rectangle is empty.
    if (m_destroying || !IsVisible(true) || rc.IsRectEmpty()) return;
    if (ISwndContainer* c = GetContainer()) c->InvalidateHostRect(rc);
}

// ---------------------------------------------------------------- geometry

CRect SWindow::GetClientRect() const {
    CRect rc = m_rect;
    // Padding is taken off each side. Sides that would cross are pinned, so a 10-wide window with
    // 8 of padding on each side gives a 0-wide rectangle at left+8.
    rc.Deflate(m_padding.left, m_padding.top, m_padding.right, m_padding.bottom);
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

void SWindow::Move(const CRect& rc) {
    // The same rectangle still lays out the children, since they may have changed without the
    // parent moving.
    if (rc == m_rect) {
        UpdateChildrenPosition();
        return;
    }
    // Both the old and the new area are repainted.
    Invalidate();
    m_rect = rc;
    OnSize(rc.Size());
    UpdateChildrenPosition();
    Invalidate();
}

CSize SWindow::GetDesiredSize() {
    CSize size;
    SStringW text = DisplayText(GetWindowText());
    if (!text.IsEmpty()) {
        SFont font = GetFont();
        size = SRenderTarget::MeasureTextWith(text, font);
        // Example: maxWidth 200 with 10 of padding on each side leaves 180. A line measuring 250
        // is measured again wrapped at 180.
        int maxText = m_maxWidth - m_padding.left - m_padding.right;
        if (m_maxWidth > 0 && size.cx > maxText && maxText > 0) {
            size = SRenderTarget::MeasureTextWith(text, font, maxText);
            // Wrapping is switched on here, so later drawing breaks the text the same way it was
            // measured.
            m_textAlign = (m_textAlign & ~DT_SINGLELINE) | DT_WORDBREAK;
        }
    }
    // Children placed from the top-left corner count too; a vertical box is
    // as tall as its children together.
    CRect children;
    if (m_layout == LayoutKind::VBox) {
        for (SWindow* c = m_firstChild; c; c = c->m_nextSibling) {
            if (!c->m_visible || c->m_destroying) continue;
            // A VBox is as wide as its widest visible child and as tall as their heights added
            // together.
            const int width = c->m_pos.width >= 0 ? c->m_pos.width : c->GetDesiredSize().cx;
            children.right = std::max(children.right, width);
            children.bottom += LayoutHeightOf(c);
        }
    }
    for (SWindow* c = m_firstChild; m_layout != LayoutKind::VBox && c; c = c->m_nextSibling) {
        // Children with no pos are left out of the content size.
        if (!c->m_visible || c->m_destroying || c->m_pos.count == 0) continue;
        bool fromOrigin = true;
        for (int i = 0; i < c->m_pos.count; ++i) {
            PosItem::Ref ref = c->m_pos.items[i].ref;
            // Only children whose pos refers to the start edge or to a size count. Anything
            // anchored to the far edges depends on the size being computed.
            fromOrigin = fromOrigin && (ref == PosItem::Ref::Start || ref == PosItem::Ref::Size);
        }
        if (!fromOrigin) continue;
        // Only a two-item pos takes its size from the child's content. The empty rectangles place
        // the child relative to the origin.
        CSize desired = c->m_pos.count == 2 ? c->GetDesiredSize() : CSize();
        children.Union(children, ComputePosRect(c->m_pos, CRect(), CRect(), desired));
    }
    size.cx = std::max(size.cx, children.right);
    size.cy = std::max(size.cy, children.bottom);
    // The skin's frame size acts as a minimum.
    if (m_skin) {
        CSize s = m_skin->GetSkinSize();
        size.cx = std::max(size.cx, s.cx);
        size.cy = std::max(size.cy, s.cy);
    }
    // Padding is added last, so the result is the window's outer size.
    size.cx += m_padding.left + m_padding.right;
    size.cy += m_padding.top + m_padding.bottom;
    return size;
}

int SWindow::LayoutHeightOf(SWindow* child) {
    // A fixed height wins; otherwise the child's content height is used.
    return child->m_pos.height >= 0 ? child->m_pos.height : child->GetDesiredSize().cy;
}

void SWindow::LayoutChild(SWindow* child, const CRect& client, CRect& prev, int& gridIndex, int& gridRowTop,
                          int& gridRowHeight) {
    if (m_layout == LayoutKind::VBox) {
        // gridRowTop runs down the box.
        const int h = LayoutHeightOf(child);
        CRect rc(client.left, gridRowTop, client.right, gridRowTop + h);
        if (child->m_pos.width >= 0)
            std::tie(rc.left, rc.right) = PlaceWithGravity(m_boxGravity, client.left, client.Width(), child->m_pos.width);
        gridRowTop += h;
        child->Move(rc);
        prev = rc;
        return;
    }
    if (m_layout == LayoutKind::Grid) {
        // A zero or unset column count acts as one column.
        int columns = std::max(1, m_grid.columns);
        CSize desired = child->GetDesiredSize();
        // A new row starts at every multiple of the column count after the first. The row top
        // moves down by the tallest cell of the previous row plus yInterval.
        if (gridIndex % columns == 0 && gridIndex > 0) {
            gridRowTop += gridRowHeight + m_grid.yInterval;
            gridRowHeight = 0;
        }
        int h = child->m_pos.height >= 0 ? child->m_pos.height : desired.cy;
        gridRowHeight = std::max(gridRowHeight, h);
        CRect cell = GridCellRect(m_grid, client, gridIndex, h);
        // When no row count is set, rows take their own heights. The cell is shifted so its top is
        // the running row top instead of client.top + row × (h + yInterval). Example: with 2
        // columns, previous row height 30 and yInterval 5, index 2 starts at top + 35.
        if (m_grid.rows <= 0) cell.Offset(0, gridRowTop - (client.top + (gridIndex / columns) * (h + m_grid.yInterval)));
        if (child->m_pos.width >= 0)
            std::tie(cell.left, cell.right) = PlaceWithGravity(m_grid.xGravity == Gravity::Fill ? Gravity::Start : m_grid.xGravity,
                                                               cell.left, cell.Width(), child->m_pos.width);
        if (m_grid.rows <= 0) cell.bottom = cell.top + h;
        else if (child->m_pos.height >= 0 && m_grid.yGravity != Gravity::Fill)
            std::tie(cell.top, cell.bottom) = PlaceWithGravity(m_grid.yGravity, cell.top, cell.Height(), h);
        ++gridIndex;
        child->Move(cell);
        return;
    }
    CSize desired;
    // Content is measured only when the pos needs it: wrap-content, or a two-item pos with a size
    // left unset.
    if (child->m_pos.width == kSizeWrapContent || child->m_pos.height == kSizeWrapContent ||
        (child->m_pos.count == 2 && (child->m_pos.width == kSizeUnset || child->m_pos.height == kSizeUnset))) {
        desired = child->GetDesiredSize();
    }
    // `prev` carries the previous laid-out sibling's rectangle into ComputePosRect and is updated
    // after each child.
    CRect rc = ComputePosRect(child->m_pos, client, prev, desired);
    child->Move(rc);
    prev = rc;
}

void SWindow::UpdateChildrenPosition() {
    CRect client = GetChildrenLayoutRect();
    CRect prev;
    int gridIndex = 0, gridRowTop = client.top, gridRowHeight = 0;
    for (SWindow* c = m_firstChild; c; c = c->m_nextSibling) {
        // Hidden and dying children are skipped, so they take no grid cell or VBox space.
        if (!c->m_visible || c->m_destroying) continue;
        LayoutChild(c, client, prev, gridIndex, gridRowTop, gridRowHeight);
    }
}

void SWindow::RequestRelayout() {
    if (ISwndContainer* c = GetContainer()) c->RequestRelayout();
}

void SWindow::BringWindowToTop() {
    // Moving to the end of the sibling list makes the window painted last and hit-tested first.
    if (!m_parent || m_parent->m_lastChild == this) return;
    SWindow* parent = m_parent;
    parent->RemoveChild(this);
    parent->InsertChild(this);
    Invalidate();
}

SWindow* SWindow::SwndFromPoint(CPoint pt) {
    if (!m_rect.PtInRect(pt)) return nullptr;
    // A point outside the children's clip area hits this window even when a child would lie under
    // it.
    if (!m_firstChild || !GetChildrenClipRect().PtInRect(pt)) return this;
    // Later children draw on top, so they are hit first.
    for (SWindow* c = m_lastChild; c; c = c->m_prevSibling) {
        if (!c->m_visible || c->m_destroying) continue;
        if (SWindow* hit = c->SwndFromPoint(pt)) return hit;
    }
    return this;
}

SWindow* SWindow::PressTarget(SWindow* hit) {
    // Walks up from the hit while windows ignore clicks. The first parent that gathers child
    // presses takes the press; otherwise the hit window keeps it.
    for (SWindow* w = hit; w && !w->TakesClicks(); w = w->m_parent) {
        if (w->m_parent && w->m_parent->GathersChildPresses()) return w->m_parent;
    }
    return hit;
}

// ---------------------------------------------------------------- attributes

std::span<const AttrRow> SWindow::AttrRows() {
    using E = AttrEffect;
    // Attribute table: the effect tells what a runtime change needs. Several names are aliases of
    // one setter: visible/show, checked/check, tip/toolTip, padding/inset.
    static constexpr AttrRow kRows[] = {
        AttrMember<&SWindow::m_id>(u"id", E::NoRepaint),
        AttrMember<&SWindow::m_name>(u"name", E::NoRepaint),
        AttrCall<&SWindow::SetClassAttr>(u"class"),
        AttrCall<&SWindow::SetPosAttr>(u"pos", E::Relayout),
        AttrCall<&SWindow::SetSizeAttr>(u"size", E::Relayout),
        AttrCall<&SWindow::SetWidthAttr>(u"width", E::Relayout),
        AttrCall<&SWindow::SetHeightAttr>(u"height", E::Relayout),
        AttrCall<&SWindow::SetVisibleAttr>(u"visible", E::NoRepaint),
        AttrCall<&SWindow::SetVisibleAttr>(u"show", E::NoRepaint),
        AttrCall<&SWindow::SetEnableAttr>(u"enable", E::NoRepaint),
        AttrCall<&SWindow::SetDisableAttr>(u"disable", E::NoRepaint),
        AttrCall<&SWindow::SetCheckAttr>(u"checked"),
        AttrCall<&SWindow::SetCheckAttr>(u"check"),
        AttrCall<&SWindow::SetTextAttr>(u"text"),
        AttrCall<&SWindow::SetTipAttr>(u"tip", E::NoRepaint),
        AttrCall<&SWindow::SetTipAttr>(u"toolTip", E::NoRepaint),
        AttrCall<&SWindow::SetDataAttr>(u"data", E::NoRepaint),
        AttrMember<&SWindow::m_focusable>(u"focusable", E::NoRepaint),
        AttrMember<&SWindow::m_colorBkgnd>(u"colorBkgnd"),
        AttrCall<&SWindow::SetColorTextAttr>(u"colorText"),
        AttrCall<&SWindow::SetColorTextDisableAttr>(u"colorTextDisable"),
        AttrCall<&SWindow::SetFontAttr>(u"font"),
        AttrCall<&SWindow::SetAlignAttr>(u"align"),
        AttrCall<&SWindow::SetVAlignAttr>(u"valign"),
        AttrCall<&SWindow::SetMultiLinesAttr>(u"multiLines"),
        AttrCall<&SWindow::SetPaddingAttr>(u"padding", E::Relayout),
        AttrCall<&SWindow::SetPaddingAttr>(u"inset", E::Relayout),
        AttrMember<&SWindow::m_skin>(u"skin"),
        AttrMember<&SWindow::m_maxWidth, 0>(u"maxWidth", E::Relayout),
        AttrCall<&SWindow::SetAlphaAttr>(u"alpha"),
        AttrCall<&SWindow::SetLayoutAttr>(u"layout", E::Relayout),
        AttrCall<&SWindow::SetCursorAttr>(u"cursor", E::NoRepaint),
        AttrCall<&SWindow::SetGridAttr<&GridLayoutParams::columns>>(u"columnCount", E::Relayout),
        AttrCall<&SWindow::SetGridAttr<&GridLayoutParams::rows>>(u"rowCount", E::Relayout),
        AttrCall<&SWindow::SetGridAttr<&GridLayoutParams::xInterval>>(u"xInterval", E::Relayout),
        AttrCall<&SWindow::SetGridAttr<&GridLayoutParams::yInterval>>(u"yInterval", E::Relayout),
        AttrCall<&SWindow::SetGridGravityAttr<&GridLayoutParams::xGravity>>(u"xGravity", E::Relayout),
        AttrCall<&SWindow::SetGridGravityAttr<&GridLayoutParams::yGravity>>(u"yGravity", E::Relayout),
        AttrCall<&SWindow::SetBoxGravityAttr>(u"gravity", E::Relayout),
        AttrMember<&SWindow::m_dottedFocus>(u"dotted", E::NoRepaint),
    };
    return kRows;
}

HRESULT SWindow::SetClassAttr(const SStringW& value, bool) {
    m_class = value;
    // The style's attributes are applied at once, so attributes set after this one override them.
    ApplyStyleClass(value);
    return S_OK;
}

HRESULT SWindow::SetPosAttr(const SStringW& value, bool) {
    auto pos = ParsePos(value);
    if (!pos) return E_FAIL;
    // The pos does not reset width and height set by size, width or height, so attribute order
    // does not matter.
    int w = m_pos.width, h = m_pos.height;
    m_pos = *pos;
    m_pos.width = w;
    m_pos.height = h;
    return S_OK;
}

HRESULT SWindow::SetSizeAttr(const SStringW& value, bool) {
    auto size = ParseSize(value);
    if (!size) return E_FAIL;
    m_pos.width = size->cx;
    m_pos.height = size->cy;
    return S_OK;
}

HRESULT SWindow::SetWidthAttr(const SStringW& value, bool) {
    auto v = ParseLayoutSize(value);
    if (!v) return E_FAIL;
    m_pos.width = *v;
    return S_OK;
}

HRESULT SWindow::SetHeightAttr(const SStringW& value, bool) {
    auto v = ParseLayoutSize(value);
    if (!v) return E_FAIL;
    m_pos.height = *v;
    return S_OK;
}

HRESULT SWindow::SetVisibleAttr(const SStringW& value, bool loading) {
    auto v = ParseBool(value);
    if (!v) return E_FAIL;
    // While loading, only the flag is set, without the state bit, repaint or relayout that
    // SetVisible does.
    if (loading) m_visible = *v;
    else SetVisible(*v);
    return S_OK;
}

HRESULT SWindow::SetEnableAttr(const SStringW& value, bool loading) {
    auto v = ParseBool(value);
    if (!v) return E_FAIL;
    // No repaint while loading.
    EnableWindow(*v, !loading);
    return S_OK;
}

HRESULT SWindow::SetDisableAttr(const SStringW& value, bool loading) {
    auto v = ParseBool(value);
    if (!v) return E_FAIL;
    EnableWindow(!*v, !loading);
    return S_OK;
}

HRESULT SWindow::SetCheckAttr(const SStringW& value, bool) {
    auto v = ParseBool(value);
    if (!v) return E_FAIL;
    ModifyState(*v ? WndState_Check : 0u, *v ? 0u : WndState_Check, false);
    return S_OK;
}

HRESULT SWindow::SetTextAttr(const SStringW& value, bool loading) {
    m_text.SetText(value);
    if (!loading && (m_pos.width == kSizeWrapContent || m_pos.height == kSizeWrapContent)) RequestRelayout();
    return S_OK;
}

HRESULT SWindow::SetTipAttr(const SStringW& value, bool) {
    m_toolTip.SetText(value);
    return S_OK;
}

HRESULT SWindow::SetDataAttr(const SStringW& value, bool) {
    auto v = ParseInt(value);
    if (!v) return E_FAIL;
    // Goes through unsigned int, so -1 becomes 4294967295 rather than a sign-extended value.
    m_userData = static_cast<ULONG_PTR>(static_cast<unsigned int>(*v));
    return S_OK;
}

HRESULT SWindow::SetFontAttr(const SStringW& value, bool) {
    return ParseFontStyle(value, m_font) ? S_OK : E_FAIL;
}

HRESULT SWindow::SetColorTextAttr(const SStringW& value, bool) {
    auto c = ParseColor(value);
    if (!c) return E_FAIL;
    m_colorText = *c;
    return S_OK;
}

HRESULT SWindow::SetColorTextDisableAttr(const SStringW& value, bool) {
    auto c = ParseColor(value);
    if (!c) return E_FAIL;
    m_colorTextDisabled = *c;
    return S_OK;
}

HRESULT SWindow::SetAlignAttr(const SStringW& value, bool) {
    UINT h = value.EqualsNoCase(u"center") ? DT_CENTER : value.EqualsNoCase(u"right") ? DT_RIGHT
             : value.EqualsNoCase(u"left") ? DT_LEFT : 0xFFFFu;
    if (h == 0xFFFF) return E_FAIL;
    m_textAlign = (m_textAlign & ~(DT_CENTER | DT_RIGHT)) | h;
    return S_OK;
}

HRESULT SWindow::SetVAlignAttr(const SStringW& value, bool) {
    UINT v = value.EqualsNoCase(u"middle") || value.EqualsNoCase(u"center") ? DT_VCENTER
             : value.EqualsNoCase(u"bottom") ? DT_BOTTOM : value.EqualsNoCase(u"top") ? 0u : 0xFFFFu;
    if (v == 0xFFFF) return E_FAIL;
    m_textAlign = (m_textAlign & ~(DT_VCENTER | DT_BOTTOM)) | v;
    return S_OK;
}

HRESULT SWindow::SetMultiLinesAttr(const SStringW& value, bool) {
    auto v = ParseBool(value);
    if (!v) return E_FAIL;
    // Single-line and word-break are kept mutually exclusive.
    if (*v) m_textAlign = (m_textAlign & ~DT_SINGLELINE) | DT_WORDBREAK;
    else m_textAlign = (m_textAlign & ~DT_WORDBREAK) | DT_SINGLELINE;
    return S_OK;
}

HRESULT SWindow::SetPaddingAttr(const SStringW& value, bool) {
    auto rc = ParseRect(value);
    // Takes a full rectangle, or one integer for all four sides.
    if (!rc) {
        auto v = ParseInt(value);
        if (!v) return E_FAIL;
        rc = CRect(*v, *v, *v, *v);
    }
    m_padding = *rc;
    return S_OK;
}

HRESULT SWindow::SetAlphaAttr(const SStringW& value, bool) {
    auto v = ParseInt(value);
    if (!v) return E_FAIL;
    // Clamped, so 300 becomes 255 and -5 becomes 0.
    m_alpha = std::clamp(*v, 0, 255);
    return S_OK;
}

HRESULT SWindow::SetLayoutAttr(const SStringW& value, bool) {
    if (value.EqualsNoCase(u"gridlayout") || value.EqualsNoCase(u"grid")) m_layout = LayoutKind::Grid;
    else if (value.EqualsNoCase(u"vbox")) m_layout = LayoutKind::VBox;
    else if (value.EqualsNoCase(u"soui") || value.IsEmpty()) m_layout = LayoutKind::Anchored;
    else return E_FAIL;
    return S_OK;
}

HRESULT SWindow::SetCursorAttr(const SStringW& value, bool) { return SetCursor(value) ? S_OK : E_FAIL; }

bool SWindow::SetCursor(const SStringW& name) {
    static constexpr struct {
        const char16_t* name;
        CursorId id;
    } kCursors[] = {{u"arrow", CursorId::Arrow},       {u"hand", CursorId::Hand},
                    {u"ibeam", CursorId::IBeam},       {u"sizeall", CursorId::SizeAll},
                    {u"sizewe", CursorId::SizeWE},     {u"sizens", CursorId::SizeNS},
                    {u"sizenwse", CursorId::SizeNWSE}, {u"sizenesw", CursorId::SizeNESW}};
    // Names match ignoring case. An unknown name returns false and leaves the cursor unchanged.
    for (const auto& c : kCursors) {
        if (name.EqualsNoCase(c.name)) {
            SetCursor(c.id);
            return true;
        }
    }
    return false;
}

void SWindow::SetCursor(CursorId cursor) { m_cursor = cursor; }

template <int GridLayoutParams::*Field>
HRESULT SWindow::SetGridAttr(const SStringW& value, bool) {
    auto v = ParseInt(value);
    // Negative counts and intervals are rejected.
    if (!v || *v < 0) return E_FAIL;
    m_grid.*Field = *v;
    return S_OK;
}

template <Gravity GridLayoutParams::*Field>
HRESULT SWindow::SetGridGravityAttr(const SStringW& value, bool) {
    auto gravity = ParseGravity(value.str());
    if (!gravity) return E_FAIL;
    m_grid.*Field = *gravity;
    return S_OK;
}

HRESULT SWindow::SetBoxGravityAttr(const SStringW& value, bool) {
    auto gravity = ParseGravity(value.str());
    if (!gravity) return E_FAIL;
    m_boxGravity = *gravity;
    return S_OK;
}

void SWindow::DrawFocus(SRenderTarget& rt) {
    // Drawn only when the "dotted" attribute is set: a 1-pixel dotted frame 2 pixels inside the
    // window, in the text colour. The old pen is restored afterwards.
    if (!m_dottedFocus) return;
    CRect rc = m_rect;
    rc.Deflate(2, 2, 2, 2);
    const SPen old = rt.SelectPen(SPen{GetTextColor(), 1, PenStyle::Dot});
    rt.DrawRectangle(rc);
    rt.SelectPen(old);
}

HRESULT SWindow::AfterAttribute(const SStringW& /*name*/, const SStringW& /*value*/, bool loading, HRESULT hr) {
    // A successful change after loading repaints the window. Failures and load-time changes do
    // not.
    if (hr == S_OK && !loading) Invalidate();
    return hr;
}

void SWindow::ApplyStyleClass(const SStringW& classes) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app) return;
    std::u16string_view rest = classes;
    while (!rest.empty()) {
        // Classes are separated by spaces and applied in order, so a later class overrides an
        // earlier one. Empty pieces from repeated spaces are skipped.
        size_t blank = rest.find(u' ');
        std::u16string_view one = rest.substr(0, blank);
        rest = blank == std::u16string_view::npos ? std::u16string_view() : rest.substr(blank + 1);
        if (one.empty()) continue;
        pugi::xml_node style = app->GetStyle(SStringW(one));
        if (!style) continue;
        for (pugi::xml_attribute attr : style.attributes()) {
            SStringW n = XmlText(attr.name());
            // name and class are not copied. A style cannot rename the window or start another
            // class lookup from inside this one.
            if (AttrNameEquals(n, u"name") || AttrNameEquals(n, u"class")) continue;
            SetAttribute(n, XmlText(attr.value()), true);
        }
    }
}

BOOL SWindow::InitFromXml(pugi::xml_node node) {
    if (!node) return FALSE;
    // The style class first, so the node's own attributes win.
    if (pugi::xml_attribute cls = XmlAttrNoCase(node, "class")) SetAttribute(u"class", XmlText(cls.value()), true);
    for (pugi::xml_attribute attr : node.attributes()) {
        SStringW name = XmlText(attr.name());
        if (AttrNameEquals(name, u"class")) continue;
        if (FAILED(SetAttribute(name, XmlText(attr.value()), true))) {
            // A rejected attribute is only traced; loading goes on.
            QV_TRACE("attribute %s of <%s> not taken", attr.name(), node.name());
        }
    }
    // A control without an id takes it from the named-id table.
    if (m_id == 0 && !m_name.IsEmpty()) {
        if (SApplication* app = SApplication::getSingletonPtr()) m_id = app->GetNamedId(m_name);
    }
    const char* inner = node.text().get();
    // Inner text is used only when no text attribute was given, and only if it is not blank after
    // trimming.
    if (inner && *inner && m_text.GetSource().IsEmpty()) {
        SStringW text = XmlText(inner);
        text.Trim();
        if (!text.IsEmpty()) m_text.SetText(text);
    }
    // Children are built last, after this window's own attributes are set.
    return CreateChildren(node);
}

namespace {

// Includes nest at most this deep, so a layout that includes itself ends.
constexpr int kMaxIncludeDepth = 8;
// Counted per thread, since the layout is built on one thread at a time.
thread_local int t_includeDepth = 0;

}  // namespace

// What cannot be created is logged and left out; the rest of the layout
// still builds.
BOOL SWindow::CreateChildren(pugi::xml_node node) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        // An <include> splices the children of another layout resource in place, and counts toward
        // the nesting limit.
        if (::strcasecmp(child.name(), "include") == 0) {
            SStringW src = XmlText(XmlAttrNoCase(child, "src").value());
            if (src.IsEmpty()) QV_LOGE("<include> without src");
            else CreateChildrenFromResource(src);
            continue;
        }
        SWindow* wnd = CreateWindowByName(XmlText(child.name()));
        if (!wnd) {
            QV_LOGE("no window class for <%s>", child.name());
            continue;
        }
        // The child is linked before its attributes are read. Anything they trigger that walks up
        // the tree, such as GetContainer, GetFont or a style lookup, then finds the parent.
        InsertChild(wnd);
        wnd->InitFromXml(child);
    }
    return TRUE;
}

BOOL SWindow::CreateChildrenFromResource(const SStringW& resName) {
    if (t_includeDepth >= kMaxIncludeDepth) {
        QV_LOGE("layout %s included %d deep", resName.ToUtf8().c_str(), t_includeDepth);
        return FALSE;
    }
    SApplication* app = SApplication::getSingletonPtr();
    pugi::xml_document doc;
    if (!app || !app->LoadXmlResource(doc, resName, u"LAYOUT")) {
        QV_LOGE("layout %s not found", resName.ToUtf8().c_str());
        return FALSE;
    }
    // The depth is raised only around the nested build, so includes that sit side by side do not
    // add up.
    ++t_includeDepth;
    CreateChildren(doc.document_element());
    --t_includeDepth;
    RequestRelayout();
    return TRUE;
}

BOOL SWindow::CreateChildrenFromXml(const SStringW& xml) {
    pugi::xml_document doc;
    // The wrapper element lets the fragment hold several top-level elements.
    std::string utf8 = "<root>" + xml.ToUtf8() + "</root>";
    if (!doc.load_buffer(utf8.data(), utf8.size())) {
        QV_LOGE("bad XML fragment");
        return FALSE;
    }
    BOOL ok = CreateChildren(doc.first_child());
    RequestRelayout();
    return ok;
}

// ---------------------------------------------------------------- events and timers

bool SWindow::FireEvent(EventArgs& e) {
    if (m_destroying) return false;
    DispatchScope scope;
    m_events.FireEvent(e);
    // The window's own handlers run first. A handled or non-bubbling event stops here and reports
    // whether it was handled.
    if (e.handled || !e.bubbleUp) return e.handled != 0;
    // An owner, unless it is dying, takes the bubbling before the container does.
    if (m_owner && !m_owner->m_destroying) return m_owner->FireEvent(e);
    if (ISwndContainer* c = GetContainer()) return c->OnFireEvent(e);
    return false;
}

bool SWindow::FireCommand() {
    EventCmd e(this);
    return FireEvent(e);
}

bool SWindow::SetTimer(UINT id, UINT elapseMs) {
    ISwndContainer* c = GetContainer();
    // Without a container the timer is not set, and false is returned.
    return c && c->SetSwndTimer(this, id, elapseMs);
}

void SWindow::KillTimer(UINT id) {
    if (ISwndContainer* c = GetContainer()) c->KillSwndTimer(this, id);
}

// ---------------------------------------------------------------- painting and input

void SWindow::Paint(SRenderTarget& rt, const CRect& dirty) {
    if (!m_visible || m_destroying) return;
    CRect overlap;
    // A window the dirty area does not touch paints nothing, and neither do its children.
    if (!overlap.Intersect(m_rect, dirty)) return;
    rt.PushClipRect(m_rect);
    OnPaint(rt);
    if (m_firstChild) {
        CRect clip = GetChildrenClipRect();
        CRect childDirty;
        // Children repaint only the part of the dirty area inside the children's clip. An extra
        // clip is pushed only when that differs from the window's rectangle.
        if (childDirty.Intersect(overlap, clip)) {
            bool clipped = clip != m_rect;
            if (clipped) rt.PushClipRect(clip);
            for (SWindow* c = m_firstChild; c; c = c->m_nextSibling) c->Paint(rt, childDirty);
            if (clipped) rt.PopClip();
        }
    }
    // The focus frame is drawn after the children, so they cannot cover it.
    if (IsFocused()) DrawFocus(rt);
    rt.PopClip();
}

void SWindow::OnPaint(SRenderTarget& rt) {
    // A transparent or unset background is not filled.
    if (GetAValue(m_colorBkgnd) != 0 && m_colorBkgnd != CR_INVALID) rt.FillSolidRect(m_rect, m_colorBkgnd);
    if (m_skin) m_skin->Draw(rt, m_rect, SkinFrameForState(m_state, m_skin->GetStates()), static_cast<BYTE>(m_alpha));
    SStringW text = DisplayText(GetWindowText());
    if (!text.IsEmpty()) DrawText(rt, text, GetTextRect());
}

void SWindow::DrawText(SRenderTarget& rt, const SStringW& text, CRect rc) {
    // The font and text colour are restored afterwards, so siblings draw with their own.
    SFont old = rt.SelectFont(GetFont());
    COLORREF oldColor = rt.SetTextColor(IsDisabled(true) ? GetDisabledTextColor() : GetTextColor());
    rt.DrawText(text, rc, m_textAlign);
    rt.SetTextColor(oldColor);
    rt.SelectFont(old);
}

void SWindow::OnLButtonDown(CPoint /*pt*/, UINT /*flags*/) {
    if (m_focusable) SetFocus();
    // Capture makes the button-up come back to this window even when the pointer has left it.
    SetCapture();
    ModifyState(WndState_PushDown, 0, true);
}

void SWindow::OnLButtonUp(CPoint pt, UINT /*flags*/) {
    ReleaseCapture();
    // A release without an earlier press on this window does nothing.
    if (!(m_state & WndState_PushDown)) return;
    ModifyState(0, WndState_PushDown, true);
    // A command is fired only if the press started here and the release is still inside the
    // window.
    if (m_rect.PtInRect(pt)) FireCommand();
}

void SWindow::OnRButtonDown(CPoint pt, UINT /*flags*/) {
    EventCtxMenu e(this);
    e.pt = pt;
    FireEvent(e);
}

void SWindow::OnMouseHover(CPoint /*pt*/) {
    ModifyState(WndState_Hover, 0, true);
}

void SWindow::OnMouseLeave() { ModifyState(0, WndState_Hover, true); }

void SWindow::OnMouseWheel(int delta, CPoint pt) {
    // The wheel is passed up the parent chain until some window overrides this.
    if (m_parent && !m_parent->m_destroying) m_parent->OnMouseWheel(delta, pt);
}

}  // namespace qv::ui
