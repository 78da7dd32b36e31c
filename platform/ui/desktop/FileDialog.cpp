/*
 * Picks the file dialog service: a test's replacement if one is installed, else a function-local
 * static desktop service. Also holds the string helpers the services share: parsing Windows filter
 * lists, appending a default extension, and building case-insensitive glob patterns.
 */
#include "platform/ui/desktop/FileDialog.h"

#include <atomic>

#include "platform/ui/desktop/DesktopFileDialogService.h"

namespace qv::desktop {
namespace {

// Atomic, so installing and reading the pointer on different threads is not a data race on the
// pointer itself.
std::atomic<IFileDialogService*> g_replacement{nullptr};

}  // namespace

IFileDialogService& FileDialogService() {
    if (IFileDialogService* replacement = g_replacement.load()) return *replacement;
    static DesktopFileDialogService service;
    return service;
}

void SetFileDialogService(IFileDialogService* service) { g_replacement.store(service); }

std::vector<FileFilter> ParseFilterList(std::u16string_view list) {
    std::vector<FileFilter> filters;
    std::size_t pos = 0;
    auto next = [&]() -> std::u16string_view {
        if (pos >= list.size()) return {};
        // The last item may end at the end of the data without a terminator. Past the end, next
        // returns empty.
        const std::size_t end = std::min(list.find(u'\0', pos), list.size());
        std::u16string_view item = list.substr(pos, end - pos);
        pos = end + 1;
        return item;
    };
    for (;;) {
        const std::u16string_view name = next();
        // An empty name ends the list, whether it comes from the "\0\0" terminator or from running
        // out of data.
        if (name.empty()) break;
        std::u16string_view patterns = next();
        FileFilter filter{std::u16string(name), {}};
        while (!patterns.empty()) {
            const std::size_t semi = patterns.find(u';');
            std::u16string_view one = patterns.substr(0, semi);
            while (!one.empty() && one.front() == u' ') one.remove_prefix(1);
            while (!one.empty() && one.back() == u' ') one.remove_suffix(1);
            if (!one.empty()) filter.patterns.emplace_back(one);
            // "*.mp3; *.wav;" yields {"*.mp3", "*.wav"}; the empty piece after the last ';' is
            // dropped.
            patterns = semi == std::u16string_view::npos ? std::u16string_view{} : patterns.substr(semi + 1);
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

std::u16string WithDefaultExtension(std::u16string path, std::u16string_view defaultExtension) {
    while (!defaultExtension.empty() && (defaultExtension.front() == u'*' || defaultExtension.front() == u'.'))
        defaultExtension.remove_prefix(1);
    if (defaultExtension.empty() || path.empty()) return path;
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of(u'.');
    // Only a dot inside the file name counts. In ".bashrc" the dot is at nameStart, giving
    // ".bashrc.mp3"; in "/a.b/c" the dot is in the folder, giving "/a.b/c.mp3".
    if (dot != std::u16string::npos && dot > nameStart) return path;
    // A path ending in '/' has no file name and is returned unchanged.
    if (nameStart == path.size()) return path;
    path += u'.';
    path += defaultExtension;
    return path;
}

std::u16string AnyCasePattern(std::u16string_view pattern) {
    if (pattern.find(u'[') != std::u16string_view::npos) return std::u16string(pattern);
    std::u16string out;
    for (const char16_t c : pattern) {
        const bool lower = c >= u'a' && c <= u'z';
        const bool upper = c >= u'A' && c <= u'Z';
        if (!lower && !upper) {
            out += c;
            continue;
        }
        // Only ASCII letters change, and the lowercase form always comes first: 'p' gives "[pP]"
        // and 'M' gives "[mM]".
        const char16_t other = lower ? static_cast<char16_t>(c - u'a' + u'A') : static_cast<char16_t>(c - u'A' + u'a');
        out += u'[';
        out += lower ? c : other;
        out += lower ? other : c;
        out += u']';
    }
    return out;
}

}  // namespace qv::desktop
