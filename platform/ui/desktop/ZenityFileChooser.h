#pragma once
// The file chooser of zenity, for desktops without the portal.
#include <string>
#include <vector>

#include "platform/ui/desktop/FileChooserResult.h"
#include "platform/ui/desktop/FileDialog.h"

namespace qv::desktop {

// Unavailable when zenity is not installed or could not show its dialog.
// owner: the X11 window the dialog is attached to (0: none).
FileChooserResult RunZenityFileChooser(const FileDialogOptions& options, bool save, unsigned long owner);

// zenity's command line for the request (argv[0] is "zenity").
std::vector<std::string> ZenityArguments(const FileDialogOptions& options, bool save, unsigned long owner);

}  // namespace qv::desktop
