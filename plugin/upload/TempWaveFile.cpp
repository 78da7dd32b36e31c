/*
 * Creates an empty file with a unique name in the temporary folder, for a WAV, and deletes it
 * again later. The descriptor is closed right away, so only the path comes back, and the caller
 * later hands that path to DeleteTempWaveFile.
 */
#include "plugin/upload/TempWaveFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/os/Folders.h"
#include "platform/os/Log.h"
#include "platform/os/Path.h"
#include "platform/os/UniqueFd.h"
#include "platform/os/Utf.h"

std::u16string MakeTempWaveFile() {
    const std::string pattern = qv::os::NativePath(qv::os::TempFolder()) + "QvWavFormXXXXXX";
    // mkostemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const qv::os::UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) {
        QV_LOGE("no temporary file %s: %s", pattern.c_str(), std::strerror(errno));
        return {};
    }
    return qv::os::Utf8ToUtf16(name.data());
}

void DeleteTempWaveFile(std::u16string& path) {
    if (!path.empty()) ::unlink(qv::os::NativePath(path).c_str());
    // The path is cleared even if unlink fails, so a second call does nothing.
    path.clear();
}
