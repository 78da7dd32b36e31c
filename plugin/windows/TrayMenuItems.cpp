/*
 * Turns the skin's tray menu into entries for trays that draw menus themselves. Only the root's
 * direct children are read.
 */
#include "plugin/windows/TrayMenuItems.h"

#include <string_view>

#include "platform/ui/AttrParse.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/STrText.h"

namespace {

bool Flag(pugi::xml_node node, const char* name) {
    // An attribute that does not parse as a boolean counts as false.
    return qv::ui::ParseBool(qv::ui::XmlText(node.attribute(name).value()).str()).value_or(false);
}

qv::desktop::TrayMenuItem Entry(pugi::xml_node node) {
    qv::desktop::TrayMenuItem item;
    item.id = node.attribute("id").as_uint();
    qv::ui::SStringW text = qv::ui::XmlText(node.text().get());
    text.Trim();
    if (const qv::ui::SApplication* app = qv::ui::SApplication::getSingletonPtr()) text = app->TranslateText(text);
    item.text = qv::ui::DisplayText(text).str();
    item.enabled = !Flag(node, "disable");
    // Checkable whenever the attribute exists, even when its value is false.
    item.checkable = !node.attribute("check").empty();
    item.checked = Flag(node, "check");
    return item;
}

}  // namespace

std::vector<qv::desktop::TrayMenuItem> TrayMenuItems(const qv::ui::SMenu& menu) {
    std::vector<qv::desktop::TrayMenuItem> items;
    for (pugi::xml_node node : menu.GetRoot().children()) {
        const std::string_view tag = node.name();
        // A sep gives a separator entry.
        if (tag == "sep") {
            items.emplace_back().separator = true;
        } else if (tag == "item" && !node.child("item")) {
            items.push_back(Entry(node));
        }
    }
    return items;
}
