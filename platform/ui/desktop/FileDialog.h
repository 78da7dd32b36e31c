#pragma once
// Open and save file dialogs. Both are modal: the owner takes no input and
// the caller's thread keeps dispatching its messages while the dialog is up,
// as a Windows dialog loop does. A test installs its own service to choose
// files without a desktop.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Types.h"
#include "platform/ui/desktop/FileChooserResult.h"

namespace qv::desktop {

struct FileFilter {
    std::u16string name;                   // "mp3文件(*.mp3)"
    std::vector<std::u16string> patterns;  // {"*.mp3"}
};

struct FileDialogOptions {
    HWND owner = nullptr;  // kept above and blocked while the dialog is up
    std::u16string title;  // empty: the desktop's own title
    std::vector<FileFilter> filters;
    // Empty: the folder of the last file of the same default extension
    // chosen in this run, else the home folder.
    std::u16string initialFolder;
    std::u16string initialName;       // file name proposed in the dialog
    std::u16string defaultExtension;  // appended to a saved name that has none
    bool mustExist = true;            // open: only an existing file is an answer
    bool overwritePrompt = true;      // save: ask before replacing a file
    // Save with overwritePrompt: asked about an existing file whose name the
    // chooser did not confirm (the default extension was appended after it).
    // True replaces it; false shows the chooser again. Null: replaced.
    std::function<bool(const std::u16string& path)> confirmReplace;
};

class IFileDialogService {
public:
    virtual ~IFileDialogService() = default;
    // Chosen with the path, Cancelled, or Unavailable when no dialog could
    // be shown (with what was missing).
    [[nodiscard]] virtual FileChooserResult OpenFile(const FileDialogOptions& options) = 0;
    [[nodiscard]] virtual FileChooserResult SaveFile(const FileDialogOptions& options) = 0;
};

// The service in use: the desktop portal, else zenity, unless a test
// installed another.
IFileDialogService& FileDialogService();
// Installs a replacement (not owned); null restores the default.
void SetFileDialogService(IFileDialogService* service);

// A Windows filter list, pairs of zero-terminated strings ended by an empty
// one ("mp3文件(*.mp3)\0*.mp3;\0\0"), as filters; empty patterns are dropped.
std::vector<FileFilter> ParseFilterList(std::u16string_view list);

// path with ".ext" appended when its file name has no extension; the default
// extension may be given as "mp3", ".mp3" or "*.mp3".
std::u16string WithDefaultExtension(std::u16string path, std::u16string_view defaultExtension);

// A glob pattern that matches names in any letter case: "*.mp3" ->
// "*.[mM][pP]3". One that already holds a bracket is left as it is.
std::u16string AnyCasePattern(std::u16string_view pattern);

}  // namespace qv::desktop
