/*
 * Builds zenity's file-selection command line from the dialog options and runs it. The chosen path
 * is read from its standard output while the message loop keeps pumping. The exit status then
 * decides between chosen, cancelled and unavailable.
 */
#include "platform/ui/desktop/ZenityFileChooser.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/UniqueFd.h"
#include "platform/os/Utf.h"
#include "platform/ui/desktop/ModalWait.h"
#include "platform/ui/desktop/Spawn.h"
#include "platform/ui/desktop/X11TransientFor.h"

namespace qv::desktop {

std::vector<std::string> ZenityArguments(const FileDialogOptions& options, bool save, unsigned long owner) {
    std::vector<std::string> args = {"zenity", "--file-selection", "--modal"};
    if (owner) args.push_back("--attach=" + std::to_string(owner));
    if (!options.title.empty()) args.push_back("--title=" + os::Utf16ToUtf8(options.title));
    if (save) {
        args.push_back("--save");
        if (options.overwritePrompt) args.push_back("--confirm-overwrite");
    }
    // --filename takes a folder with a trailing '/', or a folder and a name.
    std::string start = os::Utf16ToUtf8(options.initialFolder);
    // For example, folder "/tmp" and name "a.txt" give "/tmp/a.txt". A folder alone gives "/tmp/".
    // With neither, no --filename is passed.
    if (!start.empty() && start.back() != '/') start += '/';
    start += os::Utf16ToUtf8(options.initialName);
    if (!start.empty()) args.push_back("--filename=" + start);
    for (const FileFilter& filter : options.filters) {
        // zenity splits a filter at '|': keep the name free of it.
        std::string name = os::Utf16ToUtf8(filter.name);
        for (char& c : name)
            if (c == '|') c = '/';
        // The filter name comes first, then " |", then each pattern after a space.
        std::string text = name + " |";
        for (const std::u16string& pattern : filter.patterns) text += " " + os::Utf16ToUtf8(AnyCasePattern(pattern));
        args.push_back("--file-filter=" + text);
    }
    return args;
}

FileChooserResult RunZenityFileChooser(const FileDialogOptions& options, bool save, unsigned long owner) {
    const auto zenity = FindExecutable("zenity");
    if (!zenity) return {FileChooserResult::Unavailable, {}, "zenity is not in PATH"};
    std::vector<std::string> args = ZenityArguments(options, save, owner);
    // The full path found in PATH replaces "zenity" as the program to run.
    args[0] = *zenity;
    // zenity's file chooser leaves --attach unused: its window is made the
    // owner's from here.
    X11TransientFor transient(owner);
    int out = -1;
    const auto pid = SpawnWithOutput(args, &out);
    if (!pid) return {FileChooserResult::Unavailable, {}, "zenity did not start"};
    os::UniqueFd outFd(out);
    // The transient-for helper needs the child's pid to find its window, so SetProcess can only
    // come after the spawn.
    transient.SetProcess(*pid);

    std::string output;
    // The reader returns true at end of output or on a read error other than EINTR or EAGAIN.
    // Until then it appends whatever arrived.
    const bool finished = PumpUntil(out, [&] {
        char buffer[4096];
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
        return n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
    });
    outFd.Reset();
    if (!finished) kill(*pid, SIGTERM);  // the program is quitting: close our own dialog
    int status = 0;
    // Reaps the child in every case, retrying when a signal interrupts the wait.
    while (waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished) return {FileChooserResult::Cancelled, {}, {}};
    if (!WIFEXITED(status)) return {FileChooserResult::Unavailable, {}, "zenity was killed"};
    switch (WEXITSTATUS(status)) {
    case 0:
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
        return {FileChooserResult::Chosen, os::Utf8ToUtf16(output), {}};
    case 1:
        return {FileChooserResult::Cancelled, {}, {}};
    default:
        return {FileChooserResult::Unavailable, {}, "zenity failed with status " + std::to_string(WEXITSTATUS(status))};
    }
}

}  // namespace qv::desktop
