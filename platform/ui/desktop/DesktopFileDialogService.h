#pragma once
// File dialogs of the desktop: the file-chooser portal over the session bus,
// zenity where no portal answers. Both are told the owner's window and the
// first folder; the owner is blocked while they are up.
#include <map>
#include <string>

#include "platform/ui/desktop/FileDialog.h"

namespace qv::desktop {

class DesktopFileDialogService final : public IFileDialogService {
public:
    FileChooserResult OpenFile(const FileDialogOptions& options) override;
    FileChooserResult SaveFile(const FileDialogOptions& options) override;

private:
    FileChooserResult Run(FileDialogOptions options, bool save);
    // A save to path, the chooser's answer chosen with the default
    // extension appended, that the user refused to let replace a file.
    static bool ReplaceRefused(const FileDialogOptions& options, const std::u16string& chosen,
                               const std::u16string& path);
    // The portal's chooser, else zenity's.
    static FileChooserResult Choose(const FileDialogOptions& options, bool save, unsigned long owner);
    // The folder given, else the last one used for the same default
    // extension, else the home folder.
    std::u16string StartFolder(const FileDialogOptions& options) const;

    std::map<std::u16string, std::u16string> m_lastFolders;  // default extension -> folder; UI thread only
};

}  // namespace qv::desktop
