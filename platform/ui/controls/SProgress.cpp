/*
 * Keeps an integer value inside [m_min, m_max] and paints it as a filled bar, with an optional
 * centred percentage. Layout attributes reach the setters through the AttrRows table. While
 * loading, the value waits in m_loadedValue and is bounded again after each min or max. Drawn
 * turns a value into a filled length and a percentage, and SetValue and OnPaint both use it.
 */
#include "platform/ui/controls/SProgress.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "platform/ui/AttrParse.h"
#include "platform/ui/SRenderTarget.h"
#include "platform/ui/SSkin.h"
#include "platform/ui/controls/ControlLook.h"

namespace qv::ui {

std::span<const AttrRow> SProgress::AttrRows() {
    static constexpr AttrRow kRows[] = {
        AttrCall<&SProgress::SetMinAttr>(u"min"),
        AttrCall<&SProgress::SetMaxAttr>(u"max"),
        AttrCall<&SProgress::SetValueAttr>(u"value"),
        AttrMember<&SProgress::m_vertical>(u"vertical"),
        AttrMember<&SProgress::m_showPercent>(u"showPercent"),
        AttrMember<&SProgress::m_bkgndSkin>(u"bkgndSkin"),
        AttrMember<&SProgress::m_posSkin>(u"posSkin"),
    };
    return kRows;
}

HRESULT SProgress::SetMinAttr(const SStringW& value, bool loading) {
    auto v = ParseInt(value);
    if (!v) return E_FAIL;
    // A min above the current max lifts max to it, so a min of 150 with a max of 100 gives the
    // range [150, 150].
    SetRange(*v, std::max(*v, m_max));
    ApplyLoadedValue(loading);
    return S_OK;
}

HRESULT SProgress::SetMaxAttr(const SStringW& value, bool loading) {
    auto v = ParseInt(value);
    if (!v) return E_FAIL;
    SetRange(m_min, *v);
    ApplyLoadedValue(loading);
    return S_OK;
}

HRESULT SProgress::SetValueAttr(const SStringW& value, bool loading) {
    auto v = ParseInt(value);
    if (!v) return E_FAIL;
    // While loading, the raw number is kept unbounded, so a later min or max can still admit it.
    if (loading) m_loadedValue = *v;
    else SetValue(*v);
    ApplyLoadedValue(loading);
    return S_OK;
}

void SProgress::ApplyLoadedValue(bool loading) {
    // Outside loading nothing is reapplied, so a value set from code is not overwritten by the one
    // from the layout.
    if (loading && m_loadedValue) m_value = std::clamp(*m_loadedValue, m_min, m_max);
}

bool SProgress::SetValue(int value) {
    value = std::clamp(value, m_min, m_max);
    if (value == m_value) return false;
    // A value drawn as the last one was needs no redraw. Only this class's
    // own drawing is known here: a subclass is redrawn at every change.
    const bool alike = typeid(*this) == typeid(SProgress) && Drawn(value) == Drawn(m_value);
    m_value = value;
    if (!alike) Invalidate();
    return true;
}

SProgress::Drawing SProgress::Drawn(int value) const {
    const CRect rc = GetClientRect();
    // Widened to 64 bits so max - min and length * done cannot overflow with extreme ranges.
    // Example: width 200, range 0..100 and value 37 give length 74 and percent 37. An empty range
    // gives 0 for both.
    const std::int64_t span = static_cast<std::int64_t>(m_max) - m_min;
    const std::int64_t done = static_cast<std::int64_t>(value) - m_min;
    const std::int64_t length = m_vertical ? rc.Height() : rc.Width();
    return {static_cast<int>(span > 0 ? length * done / span : 0),
            m_showPercent ? static_cast<int>(span > 0 ? done * 100 / span : 0) : -1};
}

void SProgress::SetRange(int min, int max) {
    m_min = min;
    m_max = std::max(min, max);
    m_value = std::clamp(m_value, m_min, m_max);
    Invalidate();
}

void SProgress::GetRange(int* min, int* max) const {
    if (min) *min = m_min;
    if (max) *max = m_max;
}

void SProgress::OnPaint(SRenderTarget& rt) {
    CRect rc = GetClientRect();
    if (m_bkgndSkin) m_bkgndSkin->Draw(rt, rc, 0);
    else rt.FillSolidRect(rc, look::kLine);
    const Drawing drawn = Drawn(m_value);
    CRect pos = rc;
    if (m_vertical) pos.top = rc.bottom - drawn.length;
    else pos.right = rc.left + drawn.length;
    // At the minimum the filled rectangle is empty, and only the background is drawn.
    if (!pos.IsRectEmpty()) {
        if (m_posSkin) m_posSkin->Draw(rt, pos, 0);
        else rt.FillSolidRect(pos, look::kAccent);
    }
    if (drawn.percent >= 0) {
        SStringW text = SStringW::Format(u"%d%%", drawn.percent);
        SFont old = rt.SelectFont(GetFont());
        COLORREF oldColor = rt.SetTextColor(GetTextColor());
        rt.DrawText(text, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        rt.SetTextColor(oldColor);
        rt.SelectFont(old);
    }
}

}  // namespace qv::ui
