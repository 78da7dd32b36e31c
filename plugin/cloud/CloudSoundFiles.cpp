/*
 * Decides where a downloaded cloud sound is stored: in a CloudSound folder under the app-data
 * folder. The file is named after the last segment of the item's URL path, or after its cloud id
 * when that segment cannot be used. RemoveLeftoverDownloads clears the same folder of unfinished
 * temporary files.
 */
#include "plugin/cloud/CloudSoundFiles.h"

#include <unistd.h>

#include <cstdio>

#include "platform/os/AtomicFile.h"
#include "platform/os/Folders.h"
#include "platform/os/Log.h"
#include "platform/os/Path.h"
#include "platform/os/Utf.h"
#include "plugin/model/RecordText.h"

namespace {

constexpr std::size_t kMaxNameBytes = 200;

// No forward slash can occur here, since the name is taken after the last one; the byte limit is
// counted in UTF-8.
bool IsUsableName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u'\\') return false;
    return qv::os::Utf16ToUtf8(name).size() <= kMaxNameBytes;
}

}  // namespace

std::u16string CloudSoundFileName(std::u16string_view url, std::int32_t cloudId) {
    // The query and fragment are cut first, so "a/b.mp3?x=1" is named "b.mp3".
    const std::size_t end = url.find_first_of(u"?#");
    if (end != std::u16string_view::npos) url = url.substr(0, end);
    // Only the path names the file: "http://host" has none, and the host is
    // no name (sounds from one host would share it).
    const std::size_t scheme = url.find(u"://");
    const std::size_t path = url.find(u'/', scheme == std::u16string_view::npos ? 0 : scheme + 3);
    if (path != std::u16string_view::npos) {
        const std::u16string_view name = url.substr(url.rfind(u'/') + 1);
        if (IsUsableName(name)) return std::u16string(name);
    }
    char fallback[24];
    // A signed 32-bit id takes at most 11 characters, so "%d.mp3" and its terminator fit the
    // 24-byte buffer.
    std::snprintf(fallback, sizeof fallback, "%d.mp3", cloudId);
    return qv::os::Utf8ToUtf16(fallback);
}

std::optional<std::u16string> CloudSoundFolder(std::u16string_view appDataFolder) {
    if (appDataFolder.empty()) return std::nullopt;
    std::u16string folder = std::u16string(appDataFolder) + u"/CloudSound";
    if (!qv::os::MakeFolderChain(qv::os::NativePath(folder))) return std::nullopt;
    return folder;
}

int RemoveLeftoverDownloads(std::u16string_view appDataFolder) {
    if (appDataFolder.empty()) return 0;
    const std::string folder = qv::os::NativePath(std::u16string(appDataFolder) + u"/CloudSound");
    int removed = 0;
    // The filter accepts every leftover temporary file listed in the folder; a file that cannot be
    // unlinked is skipped and not counted.
    for (const std::string& file : qv::os::LeftoverTempFiles(folder, [](std::string_view) { return true; })) {
        if (::unlink(file.c_str()) != 0) continue;
        QV_LOGI("removed the unfinished download %s", file.c_str());
        ++removed;
    }
    return removed;
}

std::u16string CloudSoundTargetPath(std::u16string_view folder, const SoundItem& item) {
    return std::u16string(folder) + u"/" + CloudSoundFileName(FieldText(item.path), item.cloudId);
}
