/*
 * Runs open and save dialogs by trying the portal chooser first and zenity second, then checks the
 * answer. On save it appends the default extension; on open it can require that the file exist. It
 * remembers the chosen folder for each default extension in m_lastFolders, which Run fills and
 * StartFolder reads. If a save's extended name would replace an existing file, confirmReplace is
 * asked; a refusal shows the chooser again, with the folder and name just given.
 */
#include "platform/ui/desktop/DesktopFileDialogService.h"

#include <sys/stat.h>

#include "platform/os/Folders.h"
#include "platform/os/Log.h"
#include "platform/os/Utf.h"
#include "platform/ui/desktop/ModalWait.h"
#include "platform/ui/desktop/PortalFileChooser.h"
#include "platform/ui/desktop/ZenityFileChooser.h"

namespace qv::desktop {
namespace {

bool Exists(const std::u16string& path, bool folder) {
    struct stat st {};
    // stat follows symbolic links. With folder true, only a directory counts.
    return stat(os::Utf16ToUtf8(path).c_str(), &st) == 0 && (!folder || S_ISDIR(st.st_mode));
}

// "/a/b.mp3" -> {"/a", "b.mp3"}; "/b" -> {"/", "b"}.
std::pair<std::u16string, std::u16string> SplitPath(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u'/');
    // A bare name has no folder, so Run records nothing for it.
    if (slash == std::u16string::npos) return {{}, path};
    return {slash == 0 ? u"/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The kind of file a dialog is for: its default extension without "*.".
std::u16string KindOf(const FileDialogOptions& options) {
    std::u16string_view ext = options.defaultExtension;
    while (!ext.empty() && (ext.front() == u'*' || ext.front() == u'.')) ext.remove_prefix(1);
    return std::u16string(ext);
}

}  // namespace

FileChooserResult DesktopFileDialogService::OpenFile(const FileDialogOptions& options) {
    return Run(options, false);
}

FileChooserResult DesktopFileDialogService::SaveFile(const FileDialogOptions& options) {
    return Run(options, true);
}

FileChooserResult DesktopFileDialogService::Run(FileDialogOptions options, bool save) {
    // The owner object lives for the whole loop, so it also covers a chooser that is shown again.
    const ModalOwner owner(options.owner);
    // The start folder is settled once; a repeat only replaces it with the folder just chosen.
    options.initialFolder = StartFolder(options);
    for (;;) {
        FileChooserResult result = Choose(options, save, owner.X11Window());
        if (result.kind != FileChooserResult::Chosen) return result;
        // A Chosen answer with an empty path is treated as a cancel.
        if (result.path.empty()) return {FileChooserResult::Cancelled, {}, {}};
        const std::u16string chosen = result.path;
        // With default "mp3", "/a/song" becomes "/a/song.mp3". chosen keeps the chooser's own name
        // for the replace check.
        if (save) result.path = WithDefaultExtension(chosen, options.defaultExtension);
        if (!save && options.mustExist && !Exists(result.path, false)) {
            QV_LOGE("the chosen file does not exist: %s", os::Utf16ToUtf8(result.path).c_str());
            return {FileChooserResult::Cancelled, {}, {}};
        }
        const auto [folder, name] = SplitPath(chosen);
        // The folder is recorded before the replace check, so a refused save still updates it.
        if (!folder.empty()) m_lastFolders[KindOf(options)] = folder;
        // Open returns here; save returns unless the replace was refused.
        if (!save || !ReplaceRefused(options, chosen, result.path)) return result;
        // As the chooser's own question does: back to it, with the name.
        if (!folder.empty()) options.initialFolder = folder;
        options.initialName = name;
    }
}

bool DesktopFileDialogService::ReplaceRefused(const FileDialogOptions& options, const std::u16string& chosen,
                                              const std::u16string& path) {
    // The chooser asked about the name it returned, not about the one the
    // extension made of it.
    if (!options.overwritePrompt || !options.confirmReplace || path == chosen || !Exists(path, false)) return false;
    // confirmReplace returning false counts as a refusal.
    return !options.confirmReplace(path);
}

FileChooserResult DesktopFileDialogService::Choose(const FileDialogOptions& options, bool save, unsigned long owner) {
    const FileChooserResult portal = RunPortalFileChooser(options, save, owner);
    if (portal.kind != FileChooserResult::Unavailable) return portal;
    FileChooserResult zenity = RunZenityFileChooser(options, save, owner);
    if (zenity.kind != FileChooserResult::Unavailable) return zenity;
    // When both choosers are Unavailable, their reasons are joined, portal first.
    zenity.missing = portal.missing + "; " + zenity.missing;
    QV_LOGE("no file chooser: %s", zenity.missing.c_str());
    return zenity;
}

std::u16string DesktopFileDialogService::StartFolder(const FileDialogOptions& options) const {
    if (!options.initialFolder.empty()) return options.initialFolder;
    const auto last = m_lastFolders.find(KindOf(options));
    // A remembered folder is reused only while it is still a directory.
    if (last != m_lastFolders.end() && Exists(last->second, true)) return last->second;
    return os::UserHomeFolder();
}

}  // namespace qv::desktop
