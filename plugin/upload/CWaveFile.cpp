/*
 * Reads or writes an uncompressed PCM WAV file through a memory mapping of the whole file. Open
 * picks the mode. A non-empty file is mapped read-only and private, and its header is parsed. A
 * missing or empty file given a format is grown to kNewFileMapping, mapped shared, and given a
 * header with zero data. A non-null m_cursor marks write mode: Write appends at it and grows
 * m_dataSize, and UpdateHeader, Trim and Close rewrite the header from m_dataSize. m_data and
 * m_cursor point into the mapping, so they must be set again after every remap.
 */
#include "plugin/upload/CWaveFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/os/Log.h"
#include "platform/os/Path.h"
#include "platform/os/Tick.h"
#include "platform/os/UniqueFd.h"
#include "plugin/upload/WaveHeader.h"

namespace {

// Gives 0 both for a failed fstat and for a file that is not regular, so callers cannot tell these
// from an empty file.
std::uint64_t FileSizeOf(int fd) {
    struct stat info{};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Returns false only for an existing path that is not a regular file, or for a stat failure other
// than ENOENT. A missing path returns true with exists false, which lets Open create it.
bool IsRegularOrMissing(const std::string& path, bool* exists) {
    struct stat info{};
    if (stat(path.c_str(), &info) != 0) {
        *exists = false;
        return errno == ENOENT;
    }
    *exists = true;
    return S_ISREG(info.st_mode);
}

}  // namespace

CWaveFile::~CWaveFile() { Close(); }

int CWaveFile::Open(const std::u16string& path, PcmWaveFormat* format) {
    // Something is already mapped, so this reports success without looking at the path.
    if (m_base) return 1;
    if (path.empty()) return 0;
    const std::string native = qv::os::NativePath(path);
    QV_TRACE("CreateFile -- tick1:%ld\n", static_cast<long>(qv::os::GetTickCount()));
    bool exists = false;
    // Directories, devices and paths whose stat fails for other reasons end here, before anything
    // is opened.
    if (!IsRegularOrMissing(native, &exists)) return 0;
    int result = 0;
    if (exists) {
        qv::os::UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) return 0;
        const std::uint64_t size = FileSizeOf(fd.Get());
        if (size > 0) {
            // OpenForReading takes the descriptor; on failure its Close releases it.
            result = OpenForReading(std::move(fd), size, format);
        } else if (format) {
            // An empty file becomes the new file: opened again for writing.
            qv::os::UniqueFd writable(::open(native.c_str(), O_RDWR | O_CLOEXEC));
            // The size is checked again on the writable descriptor, so a file that has content by
            // now is not given a new header.
            result = writable && FileSizeOf(writable.Get()) == 0 ? OpenForWriting(std::move(writable), *format) : 0;
        }
    } else if (format) {
        // O_EXCL makes the open fail if the path was created after the stat, instead of taking
        // over that file.
        qv::os::UniqueFd fd(::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (fd) {
            result = OpenForWriting(std::move(fd), *format);
            // Only a file this call created is removed. An empty file that existed before is
            // instead cut back to zero inside OpenForWriting.
            if (!result) ::unlink(native.c_str());
        }
    }
    QV_TRACE("CreateFile -- tick2:%ld\n", static_cast<long>(qv::os::GetTickCount()));
    return result;
}

int CWaveFile::OpenForReading(qv::os::UniqueFd fd, std::uint64_t fileSize, PcmWaveFormat* format) {
    m_fd = std::move(fd);
    // m_cursor is still null here, so a failing Close neither writes a header nor changes the
    // file's length.
    if (!Map(fileSize, false) || !ParseHeader(fileSize)) {
        Close();
        return 0;
    }
    if (format) *format = m_format;
    return 1;
}

int CWaveFile::OpenForWriting(qv::os::UniqueFd fd, const PcmWaveFormat& format) {
    m_fd = std::move(fd);
    // The format is checked before the file's size changes. The file is grown to the whole mapping
    // first, because stores into a shared mapping beyond the end of the file fault.
    if (format.formatTag != kWaveFormatPcm || format.channels == 0 || format.bitsPerSample == 0 ||
        ::ftruncate(m_fd.Get(), static_cast<off_t>(kNewFileMapping)) != 0 || !Map(kNewFileMapping, true)) {
        // m_cursor is still null, so the Close that follows does not cut the file to header +
        // data.
        [[maybe_unused]] const int emptied = ::ftruncate(m_fd.Get(), 0);  // back to the empty file it was
        Close();
        return 0;
    }
    // The stored format is rebuilt from channels, rate and bits, not copied whole from the caller.
    m_format = MakePcmFormat(format.channels, format.samplesPerSec, format.bitsPerSample);
    m_headerSize = kWaveHeaderBytes;
    m_dataSize = 0;
    m_data = m_base + kWaveHeaderBytes;
    m_cursor = m_data;
    m_headerKnown = 1;
    // The header written now records zero data bytes. It gets the real size when write mode ends.
    WriteHeader();
    return 1;
}

bool CWaveFile::ParseHeader(std::uint64_t fileSize) {
    // The header size is taken as the data offset, so GetFileSize is offset + data size even when
    // the file has bytes after the data.
    const auto layout = ParseWaveHeader({m_base, static_cast<std::size_t>(fileSize)});
    if (!layout) return false;
    m_format = layout->format;
    m_data = m_base + layout->dataOffset;
    m_dataSize = layout->dataSize;
    m_headerSize = layout->dataOffset;
    m_headerKnown = 1;
    // A null cursor makes Write, Reserve and Trim refuse, and makes Close leave the file's length
    // alone.
    m_cursor = nullptr;
    return true;
}

void CWaveFile::WriteHeader() {
    if (const auto header = MakeWaveHeader(m_format, m_dataSize)) std::memcpy(m_base, header->data(), header->size());
}

bool CWaveFile::Map(std::uint64_t size, bool writable) {
    // A length of 0 is refused because mmap rejects it. The SIZE_MAX check keeps the cast to
    // size_t from dropping high bits.
    if (size == 0 || size > SIZE_MAX) return false;
    void* base = ::mmap(nullptr, static_cast<std::size_t>(size), writable ? PROT_READ | PROT_WRITE : PROT_READ,
                        writable ? MAP_SHARED : MAP_PRIVATE, m_fd.Get(), 0);
    if (base == MAP_FAILED) {
        QV_LOGE("mmap of %llu bytes failed", static_cast<unsigned long long>(size));
        return false;
    }
    m_base = static_cast<std::uint8_t*>(base);
    m_mappedSize = size;
    return true;
}

void CWaveFile::Unmap() {
    if (m_base) ::munmap(m_base, static_cast<std::size_t>(m_mappedSize));
    m_base = nullptr;
    m_mappedSize = 0;
}

std::uint32_t CWaveFile::Read(void* buffer, std::uint32_t n) const {
    // Always copies from the first sample byte, so repeated calls return the same bytes. With 1000
    // data bytes and n = 4096, 1000 bytes are copied.
    if (!m_data || !buffer || n == 0 || m_dataSize == 0) return 0;
    const std::uint32_t count = std::min(m_dataSize, n);
    std::memcpy(buffer, m_data, count);
    return count;
}

std::int64_t CWaveFile::Write(const void* buffer, std::uint32_t n) {
    if (!m_cursor || (!buffer && n > 0)) return -1;
    const std::uint64_t used = static_cast<std::uint64_t>(m_cursor - m_base);
    // n must fit in the rest of the mapping. For a fresh 44-byte header, the room is m_mappedSize
    // - 44. The sum is computed in 64 bits, so the data limit cannot be passed by wrapping.
    if (n > m_mappedSize - used || m_dataSize + static_cast<std::uint64_t>(n) > kMaxWaveDataBytes) return -1;
    if (n > 0) std::memcpy(m_cursor, buffer, n);
    m_cursor += n;
    m_dataSize += n;
    return n;
}

void CWaveFile::UpdateHeader() {
    if (!m_cursor) return;
    WriteHeader();
    // With m_cursor cleared, Write returns -1 even though the mapping is still writable.
    m_cursor = nullptr;
}

std::uint32_t CWaveFile::GetDuration() const {
    if (m_dataSize == 0 || m_format.avgBytesPerSec == 0) return 0;
    // Integer division drops the part second. For example, 441000 bytes at 176400 bytes/s give 2.
    return m_dataSize / m_format.avgBytesPerSec;
}

std::span<const std::uint8_t> CWaveFile::Samples() const {
    if (!m_data || m_dataSize == 0) return {};
    return {m_data, m_dataSize};
}

int CWaveFile::Reserve(std::uint64_t size) {
    // A size below header + data would cut written samples. The cursor is kept as an offset
    // because the new mapping may land at another address.
    if (!m_cursor || size < GetFileSize()) return 0;
    const std::uint64_t cursorAt = static_cast<std::uint64_t>(m_cursor - m_base);
    Unmap();
    if (::ftruncate(m_fd.Get(), static_cast<off_t>(size)) != 0 || !Map(size, true)) {
        // m_cursor is cleared before Close. Otherwise Close would write a header through the now
        // null m_base and cut the file.
        m_cursor = nullptr;
        Close();
        return 0;
    }
    m_data = m_base + m_headerSize;
    m_cursor = m_base + cursorAt;
    return 1;
}

int CWaveFile::Trim() {
    if (!m_cursor) return 0;
    // Writes the header while the mapping is still writable. It also clears m_cursor, so the file
    // is in read mode from here on.
    UpdateHeader();
    const std::uint64_t size = GetFileSize();
    Unmap();
    // The file is remapped read-only at exactly header + data.
    if (::ftruncate(m_fd.Get(), static_cast<off_t>(size)) != 0 || !Map(size, false)) {
        Close();
        return 0;
    }
    m_data = m_base + m_headerSize;
    return 1;
}

int CWaveFile::SaveAs(const std::u16string& path) const {
    if (!m_base || path.empty()) return 0;
    // The mapped header of a file in write mode still shows old sizes. So a fresh header is laid
    // over the copy, and the mapping itself stays untouched.
    std::vector<std::uint8_t> bytes(m_base, m_base + GetFileSize());
    if (m_cursor) {
        const auto header = MakeWaveHeader(m_format, m_dataSize);
        if (!header) return 0;
        std::copy(header->begin(), header->end(), bytes.begin());
    }
    const std::string native = qv::os::NativePath(path);
    qv::os::UniqueFd fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) return 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop continues from where it stopped. An
        // error or a zero count gives 0.
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n <= 0) return 0;
        done += static_cast<std::size_t>(n);
    }
    return 1;
}

void CWaveFile::Close() {
    // The mode is read before UpdateHeader clears m_cursor, and the end is taken before the sizes
    // are reset below.
    const bool writing = m_cursor != nullptr;
    if (writing) UpdateHeader();
    const std::uint64_t end = GetFileSize();
    Unmap();
    // Only write mode sets the file's length. A read-mode file keeps its length.
    if (m_fd && writing && ::ftruncate(m_fd.Get(), static_cast<off_t>(end)) != 0)
        QV_LOGE("cannot set the end of the file");
    m_fd.Reset();
    m_data = nullptr;
    m_cursor = nullptr;
    m_format = {};
    m_headerKnown = 0;
    m_dataSize = 0;
    m_headerSize = 0;
}
