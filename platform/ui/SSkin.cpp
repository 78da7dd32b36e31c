/*
 * Skin objects that draw a frame of themselves into a rectangle, plus the pool that names them.
 * Each skin type lists its XML attributes in an AttrRows table that InitFromXml applies.
 * SSkinImgList splits one bitmap into equal frames, either side by side or stacked. SSkinImgFrame
 * draws such a frame with fixed margins, nine-patch style. SSkinColor fills one colour per state.
 * SSkinPool builds skins from the child elements of a node, choosing the class by the element's
 * tag, and looks them up by name.
 */
#include "platform/ui/SSkin.h"

#include "platform/os/Log.h"
#include "platform/ui/AttrParse.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SRenderTarget.h"
#include "platform/ui/SWindowFactory.h"

namespace qv::ui {

std::span<const AttrRow> ISkinObj::AttrRows() {
    static constexpr AttrRow kRows[] = {
        AttrMember<&ISkinObj::m_name>(u"name", AttrEffect::NoRepaint),
    };
    return kRows;
}

// ---------------------------------------------------------------- image list

std::span<const AttrRow> SSkinImgList::AttrRows() {
    static constexpr AttrRow kRows[] = {
        AttrCall<&SSkinImgList::SetSrcAttr>(u"src"),
        AttrMember<&SSkinImgList::m_states, 1>(u"states"),
        AttrMember<&SSkinImgList::m_vertical>(u"vertical"),
    };
    return kRows;
}

HRESULT SSkinImgList::SetSrcAttr(const SStringW& value, bool) {
    // A failed load keeps whatever image was already set.
    BitmapPtr image = LoadAttrImage(value);
    if (!image) return E_FAIL;
    m_image = std::move(image);
    return S_OK;
}

CSize SSkinImgList::GetSkinSize() const {
    if (!m_image) return {};
    CSize s = m_image->Size();
    // Example: a 300×40 image with three side-by-side states gives 100×40; stacked vertically it
    // would give 300×13.
    if (m_vertical) s.cy /= m_states;
    else s.cx /= m_states;
    return s;
}

CRect SSkinImgList::FrameRect(int frame) const {
    CSize s = GetSkinSize();
    // Any frame outside 0..states-1 draws frame 0. With the 300×40, three-state image, frame 2 is
    // (200,0,300,40).
    if (frame < 0 || frame >= m_states) frame = 0;
    if (m_vertical) return CRect(0, frame * s.cy, s.cx, (frame + 1) * s.cy);
    return CRect(frame * s.cx, 0, (frame + 1) * s.cx, s.cy);
}

void SSkinImgList::Draw(SRenderTarget& rt, const CRect& rc, int frame, BYTE alpha) {
    if (!m_image) return;
    rt.DrawBitmapEx(rc, *m_image, FrameRect(frame), alpha);
}

// ---------------------------------------------------------------- nine-patch

std::span<const AttrRow> SSkinImgFrame::AttrRows() {
    static constexpr AttrRow kRows[] = {
        AttrCall<&SSkinImgFrame::SetMarginAttr>(u"margin"),
    };
    return kRows;
}

HRESULT SSkinImgFrame::SetMarginAttr(const SStringW& value, bool) {
    // Takes a full rectangle, or a single integer used for all four margins, so "6" gives 6,6,6,6.
    auto rc = ParseRect(value);
    if (!rc) {
        auto v = ParseInt(value);
        if (!v) return E_FAIL;
        rc = CRect(*v, *v, *v, *v);
    }
    m_margins = *rc;
    return S_OK;
}

void SSkinImgFrame::Draw(SRenderTarget& rt, const CRect& rc, int frame, BYTE alpha) {
    if (!m_image) return;
    rt.DrawBitmap9Patch(rc, *m_image, FrameRect(frame), m_margins, alpha);
}

// ---------------------------------------------------------------- colour

std::span<const AttrRow> SSkinColor::AttrRows() {
    static constexpr AttrRow kRows[] = {
        AttrCall<&SSkinColor::SetStateColorAttr<0>>(u"normal"),
        AttrCall<&SSkinColor::SetStateColorAttr<1>>(u"hover"),
        AttrCall<&SSkinColor::SetStateColorAttr<2>>(u"pushed"),
        AttrCall<&SSkinColor::SetStateColorAttr<3>>(u"disable"),
    };
    return kRows;
}

template <int State>
HRESULT SSkinColor::SetStateColorAttr(const SStringW& value, bool) {
    auto c = ParseColor(value);
    if (!c) return E_FAIL;
    m_colors[State] = *c;
    return S_OK;
}

void SSkinColor::Draw(SRenderTarget& rt, const CRect& rc, int frame, BYTE alpha) {
    // A frame other than 0–3 uses the normal colour.
    COLORREF c = m_colors[frame >= 0 && frame < 4 ? frame : 0];
    // A state colour that was never given, or is fully transparent, also falls back to the normal
    // colour.
    if (GetAValue(c) == 0) c = m_colors[0];
    // The colour's own alpha is scaled by the draw alpha; for example, 200 × 128 / 255 gives 100.
    std::uint8_t a = static_cast<std::uint8_t>(GetAValue(c) * alpha / 255);
    rt.FillSolidRect(rc, RGBA(GetRValue(c), GetGValue(c), GetBValue(c), a));
}

// ---------------------------------------------------------------- pool

int SSkinPool::LoadSkins(pugi::xml_node root) {
    int created = 0;
    for (pugi::xml_node node : root.children()) {
        // Comments and text nodes are skipped. Each element's tag picks the skin class.
        if (node.type() != pugi::node_element) continue;
        SStringW name = XmlText(node.attribute("name").value());
        std::unique_ptr<ISkinObj> skin(CreateSkinByName(XmlText(node.name())));
        // An unknown tag or a missing name is logged and skipped, and the loop goes on with the
        // next element.
        if (!skin || name.IsEmpty()) {
            QV_LOGW("skin <%s name=\"%s\"> not created", node.name(), node.attribute("name").value());
            continue;
        }
        skin->InitFromXml(node);
        // A later skin with the same name replaces the earlier one in the pool.
        AddSkin(name, std::move(skin));
        ++created;
    }
    return created;
}

ISkinObj* SSkinPool::GetSkin(const SStringW& name) const {
    auto it = m_skins.find(name.str());
    return it == m_skins.end() ? nullptr : it->second.get();
}

// Assigning through the map's index replaces any skin already stored under this name.
void SSkinPool::AddSkin(const SStringW& name, std::unique_ptr<ISkinObj> skin) { m_skins[name.str()] = std::move(skin); }

}  // namespace qv::ui
