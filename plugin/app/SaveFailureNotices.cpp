/*
 * Keeps the run's notice state in file-level globals: the causes already told, the texts waiting
 * to be shown, whether a task to show them is queued, and whether the session is ending.
 * ReportSaveFailure logs every failure, queues a text for the first failure of each cause and
 * posts one task per batch. That task, or a direct call at exit, runs TellAboutSaveFailures, which
 * shows the waiting texts one box at a time.
 */
#include "plugin/app/SaveFailureNotices.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Utf.h"
#include "platform/ui/SMessageBox.h"

namespace {

std::set<SaveFailureCause> g_told;
std::vector<std::u16string> g_pending;
bool g_posted = false;
bool g_sessionEnding = false;

// Example: "/home/a/s.ini" gives "/home/a", "/s.ini" gives "/", and a bare "s.ini" gives ".".
std::u16string FolderOf(const std::u16string& file) {
    const auto slash = file.find_last_of(u"/\\");
    if (slash == std::u16string::npos) return u".";
    return slash == 0 ? u"/" : file.substr(0, slash);
}

}  // namespace

// Any errno not listed, 0 included, falls to kOther.
SaveFailureCause SaveFailureCauseOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return SaveFailureCause::kFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return SaveFailureCause::kReadOnly;
    case ENOENT:
    case ENOTDIR:
        return SaveFailureCause::kMissing;
    default:
        return SaveFailureCause::kOther;
    }
}

std::u16string FolderProblemText(const std::u16string& folder, int error) {
    const std::u16string named = u"文件夹“" + folder + u"”";
    switch (SaveFailureCauseOf(error)) {
    case SaveFailureCause::kFull:
        return named + u"所在的磁盘已满";
    case SaveFailureCause::kReadOnly:
        return named + u"是只读的，不能写入";
    case SaveFailureCause::kMissing:
        return named + u"不存在（或它的位置上是一个文件）";
    case SaveFailureCause::kOther:
        break;
    }
    // Only kOther reaches this line; it adds strerror's text because that cause has no wording of
    // its own.
    return named + u"无法写入（" + qv::os::Utf8ToUtf16(std::strerror(error)) + u"）";
}

std::u16string SaveFailureText(const std::u16string& folder, int error) {
    const char16_t* when = u"问题解决后";
    switch (SaveFailureCauseOf(error)) {
    case SaveFailureCause::kFull:
        when = u"释放磁盘空间后";
        break;
    case SaveFailureCause::kReadOnly:
        when = u"文件夹可以写入后";
        break;
    case SaveFailureCause::kMissing:
        when = u"文件夹恢复后";
        break;
    case SaveFailureCause::kOther:
        break;
    }
    // Four lines of the box: the folder and the cause, then what happens.
    return u"设置无法保存：" + FolderProblemText(folder, error) + u"。\n更改的设置暂时没有保存；" + when +
           u"，程序会在下次更改和退出时再次保存。";
}

void ReportSaveFailure(const std::u16string& file, int error) {
    if (error == 0) return;
    QV_LOGE("%s not saved: %s", qv::os::Utf16ToUtf8(file).c_str(), std::strerror(error));
    // Once a cause has been told in the run, later failures of it are only logged, even for
    // another file or folder, until ResetSaveFailureNotices forgets it.
    if (!g_told.insert(SaveFailureCauseOf(error)).second) return;
    g_pending.push_back(SaveFailureText(FolderOf(file), error));
    // A task is already queued, and it will show this text as well.
    if (g_posted) return;
    // Told once the code that saved has finished: a box's own loop is not
    // started in the middle of a change.
    g_posted = qv::os::PostTask(qv::os::GetCurrentThreadId(), [] {
        // Cleared first, so a failure reported while the boxes are up posts a new task.
        g_posted = false;
        TellAboutSaveFailures(nullptr);
    }) != 0;
}

int TellAboutSaveFailures(HWND owner) {
    if (g_sessionEnding || !qv::ui::CanShowModalBoxes()) {
        // Texts dropped here are never shown later, because their causes stay in g_told.
        g_pending.clear();
        return 0;
    }
    int shown = 0;
    while (!g_pending.empty()) {
        // The text is copied and removed before the box runs its own loop, because a failure
        // reported during that loop appends to g_pending.
        const std::u16string text = g_pending.front();
        g_pending.erase(g_pending.begin());
        qv::ui::SMessageBox(owner, text.c_str(), u"提示", MB_OK);
        if (qv::os::LastLoopEndedByQuit()) {
            // The run is ending and took the box down: it is shown again
            // once the run's loop has ended.
            g_pending.insert(g_pending.begin(), text);
            break;
        }
        ++shown;
    }
    return shown;
}

void SetSessionEnding() { g_sessionEnding = true; }

void ResetSaveFailureNotices() {
    g_told.clear();
    g_pending.clear();
    g_sessionEnding = false;
}
