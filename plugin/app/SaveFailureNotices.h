#pragma once
// Saves of the plug-in's own files that fail (a full disk, a read-only or
// missing folder): each is logged, and the first of each cause in a run is
// told to the user in a message box that names the folder and says the
// changes are not kept for now. The stores go on trying at each later change
// and at exit, so freeing the folder keeps the changes. UI thread only.
#include <string>

#include "platform/os/Types.h"

enum class SaveFailureCause { kFull, kReadOnly, kMissing, kOther };

// The cause of a failed write's errno.
SaveFailureCause SaveFailureCauseOf(int error);
// The folder and what is wrong with it, in the user's words
// ("文件夹“/x”所在的磁盘已满").
std::u16string FolderProblemText(const std::u16string& folder, int error);
// The box's text for a failed save of a file in that folder.
std::u16string SaveFailureText(const std::u16string& folder, int error);

// A store's write of file failed with error (errno; 0, a refused value, is
// not a save failure and is ignored). Logged each time; the first failure of
// its cause in the run is shown once the UI thread's queue gets to it.
void ReportSaveFailure(const std::u16string& file, int error);
// Shows now the notices not shown yet (at exit, after the last saves), only
// where a box can be seen and answered; the number shown.
int TellAboutSaveFailures(HWND owner);
// The session is ending: nothing more is shown (failures are still logged).
void SetSessionEnding();
// Tests: forgets the causes told and the session's end.
void ResetSaveFailureNotices();
