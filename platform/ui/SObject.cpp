/*
 * Gives every object a default attribute path: InitFromXml feeds each XML attribute to the
 * overridable SetAttribute, which rejects everything here.
 */
#include "platform/ui/SObject.h"

#include <strings.h>

namespace qv::ui {

HRESULT SObject::SetAttribute(const SStringW& /*name*/, const SStringW& /*value*/, bool /*loading*/) {
    return E_FAIL;
}

BOOL SObject::InitFromXml(pugi::xml_node node) {
    if (!node) return FALSE;
    // Each result is ignored, so one rejected attribute does not stop the rest. Any non-empty node
    // gives TRUE.
    for (pugi::xml_attribute attr : node.attributes()) {
        SetAttribute(XmlText(attr.name()), XmlText(attr.value()), true);
    }
    return TRUE;
}

HRESULT SObject::AfterAttribute(const SStringW& /*name*/, const SStringW& /*value*/, bool /*loading*/, HRESULT hr) {
    return hr;
}

pugi::xml_attribute XmlAttrNoCase(pugi::xml_node node, const char* name) {
    // Returns the first attribute whose name matches, ignoring ASCII case, and an empty attribute
    // when none does.
    for (pugi::xml_attribute attr : node.attributes()) {
        if (::strcasecmp(attr.name(), name) == 0) return attr;
    }
    return {};
}

}  // namespace qv::ui
