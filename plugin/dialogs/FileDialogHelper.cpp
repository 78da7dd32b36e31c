/*
 * Maps a Windows-style file dialog request onto the desktop layer's file chooser service. Titles
 * and messages go through the application's translator when one exists. DoModal builds the options
 * and lets the service ask about replacing an existing file through AskReplace. It keeps the
 * chosen path for GetPathName.
 */
#include "plugin/dialogs/FileDialogHelper.h"

#include "platform/ui/SApplication.h"
#include "platform/ui/SMessageBox.h"
#include "platform/ui/desktop/FileDialog.h"

namespace {

using qv::ui::SStringW;

constexpr const char16_t* kCaption = u"提示";
constexpr const char16_t* kReplaceQuestion = u"%s 已存在。\n要替换它吗？";
constexpr const char16_t* kNoChooser = u"无法打开文件选择窗口：请安装 xdg-desktop-portal 或 zenity。";

SStringW Translated(const char16_t* text) {
    const qv::ui::SApplication* app = qv::ui::SApplication::getSingletonPtr();
    // Without an application object the text is shown untranslated.
    return app ? app->TranslateText(SStringW(text)) : SStringW(text);
}

// Whether the user lets the file at path be replaced.
bool AskReplace(HWND owner, const std::u16string& path) {
    // Only the part after the last slash is shown; a path without a slash is shown whole.
    const std::size_t slash = path.find_last_of(u'/');
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const SStringW question = SStringW::Format(Translated(kReplaceQuestion).c_str(), name.c_str());
    return qv::ui::SMessageBox(owner, question, kCaption, MB_YESNO) == IDYES;
}

}  // namespace

CFileDialogHelper::CFileDialogHelper(bool openMode, std::u16string_view title, DWORD flags, std::u16string_view filter,
                                     std::u16string_view defaultExtension, HWND owner, std::u16string_view initialName)
    : m_openMode(openMode),
      m_title(title),
      m_flags(flags),
      m_filter(filter),
      m_defaultExtension(defaultExtension),
      m_owner(owner),
      m_initialName(initialName) {}

INT_PTR CFileDialogHelper::DoModal(HWND owner) {
    // An owner given to the constructor wins over the one passed here.
    if (!m_owner) m_owner = owner;
    qv::desktop::FileDialogOptions options;
    options.owner = m_owner;
    options.title = Translated(m_title.c_str()).str();
    options.filters = qv::desktop::ParseFilterList(m_filter);
    options.initialName = m_initialName;
    options.defaultExtension = m_defaultExtension;
    options.mustExist = m_openMode;
    options.overwritePrompt = (m_flags & OFN_OVERWRITEPROMPT) != 0;
    // The handle is copied into the lambda so the replace question does not reach through this
    // object.
    const HWND boxOwner = m_owner;
    options.confirmReplace = [boxOwner](const std::u16string& path) { return AskReplace(boxOwner, path); };
    qv::desktop::IFileDialogService& service = qv::desktop::FileDialogService();
    const qv::desktop::FileChooserResult chosen = m_openMode ? service.OpenFile(options) : service.SaveFile(options);
    // An unavailable chooser is told to the user and counts as a cancel.
    if (chosen.kind == qv::desktop::FileChooserResult::Unavailable) {
        qv::ui::SMessageBox(m_owner, Translated(kNoChooser), kCaption, MB_OK);
        return 0;
    }
    // A cancel, or a chosen result with an empty path, returns 0 and leaves any earlier path in
    // place.
    if (chosen.kind != qv::desktop::FileChooserResult::Chosen || chosen.path.empty()) return 0;
    m_path = chosen.path;
    return 1;
}
