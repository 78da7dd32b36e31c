#pragma once
// Names of the skin's resources as the code loads them, by type:
// res::layout::XML_MSGBOX is u"LAYOUT:XML_MSGBOX". Types and names compare
// ignoring case when loaded.

namespace res {

namespace uidef {
inline constexpr const char16_t* XML_INIT = u"UIDEF:XML_INIT";
}  // namespace uidef

namespace layout {
inline constexpr const char16_t* XML_MAINHIDEWND = u"LAYOUT:XML_MAINHIDEWND";
inline constexpr const char16_t* XML_MSGBOX = u"LAYOUT:XML_MSGBOX";
inline constexpr const char16_t* XML_INPUTDLG = u"LAYOUT:XML_INPUTDLG";
inline constexpr const char16_t* XML_HOTKEYDLG = u"LAYOUT:XML_HOTKEYDLG";
inline constexpr const char16_t* XML_TOOLTIP = u"LAYOUT:XML_TOOLTIP";
inline constexpr const char16_t* XML_DLGDEVICEINFO = u"LAYOUT:XML_DLGDEVICEINFO";
inline constexpr const char16_t* XML_SAVEPRESET = u"LAYOUT:XML_SAVEPRESET";
inline constexpr const char16_t* XML_SAVEEFFECT = u"LAYOUT:XML_SAVEEFFECT";
inline constexpr const char16_t* XML_UPGRADEFIRMWARE = u"LAYOUT:XML_UPGRADEFIRMWARE";
inline constexpr const char16_t* XML_EDIT_ADDFILENAME = u"LAYOUT:XML_EDIT_ADDFILENAME";
inline constexpr const char16_t* XML_SET_VOLUME = u"LAYOUT:XML_SET_VOLUME";
}  // namespace layout

namespace icon {
inline constexpr const char16_t* ICON_LOGO = u"ICON:ICON_LOGO";
}  // namespace icon

namespace smenu {
inline constexpr const char16_t* menu_tray = u"SMENU:menu_tray";
inline constexpr const char16_t* XML_EDITMENU = u"SMENU:XML_EDITMENU";
}  // namespace smenu

namespace translator {
inline constexpr const char16_t* lang_cn = u"translator:lang_cn";
}  // namespace translator

}  // namespace res

inline constexpr const char16_t* kResFirmwareType = u"DATA";
inline constexpr const char16_t* kResFirmwareName = u"FMW15";
