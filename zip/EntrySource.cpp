/*
 * Opens the source of one archive entry: a file by path, a descriptor, a memory block or a bare
 * folder. It records attributes, size and times, then Read streams the bytes while keeping the
 * CRC-32 and the count. OpenFile owns the descriptor it opens and hands it on to OpenDescriptor.
 * Read takes memory first, then the descriptor. A folder has neither, so its first Read returns 0.
 */
#include "zip/EntrySource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "zip/ZipCrc32.h"

namespace qv::zip {
namespace {

// The largest size a 32-bit size field holds.
constexpr std::uint64_t kMaxEntryBytes = 0xFFFFFFFFu;

// Only the owner's bits are read. A 0644 regular file gives 0x81800000, and a 0755 directory gives
// 0x41C00010, which equals kAttrFolder.
std::uint32_t AttributesOf(const struct stat& st) {
    const bool readOnly = (st.st_mode & S_IWUSR) == 0;
    std::uint32_t attributes = kAttrOwnerRead;
    attributes |= S_ISDIR(st.st_mode) ? kAttrDirectory | kAttrUnixDirectory : kAttrUnixFile;
    attributes |= readOnly ? kAttrReadOnly : kAttrOwnerWrite;
    if (st.st_mode & S_IXUSR) attributes |= kAttrOwnerExecute;
    return attributes;
}

}  // namespace

ZipResult EntrySource::OpenFile(const std::string& path) {
    // Non-blocking, so that a FIFO is not waited on before it is refused.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return kZipOpenFailed;
    // Owned before the checks, so a refused file is still closed by m_ownedFd.
    m_ownedFd.Reset(fd);
    m_fd = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kZipOpenFailed;
    // Blocking again once it is known to be a regular file.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return OpenDescriptor(fd, -1);
}

ZipResult EntrySource::OpenDescriptor(int fd, std::int64_t length) {
    // F_GETFD fails on a closed or invalid descriptor.
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) return kZipBadArguments;
    m_fd = fd;
    struct stat st{};
    // A seek that succeeds marks a seekable file. It is rewound so the whole file is read whatever
    // its position was.
    if (lseek(fd, 0, SEEK_CUR) >= 0 && fstat(fd, &st) == 0) {
        if (lseek(fd, 0, SEEK_SET) < 0) return kZipReadFailed;
        m_attributes = AttributesOf(st);
        m_size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
        m_lastWrite = st.st_mtim.tv_sec;
        m_lastAccess = st.st_atim.tv_sec;
        // Linux keeps no creation time in stat; the status change time stands in.
        m_creation = st.st_ctim.tv_sec;
        m_hasIdentity = true;
        m_device = st.st_dev;
        m_inode = st.st_ino;
    } else {
        m_attributes = kAttrUnixFile;
        m_size = length < 0 ? -1 : length;
        StampNow();
    }
    // Refuses a known size above 4 GiB; an unknown size of -1 passes.
    if (m_size > static_cast<std::int64_t>(kMaxEntryBytes)) return kZipBadArguments;
    return kZipOk;
}

ZipResult EntrySource::OpenMemory(const void* data, std::uint32_t length) {
    if (!data || length == 0) return kZipBadArguments;
    m_memory = static_cast<const std::uint8_t*>(data);
    m_memoryLength = length;
    m_attributes = kAttrUnixFile;
    m_size = length;
    StampNow();
    return kZipOk;
}

void EntrySource::OpenFolder() {
    m_folder = true;
    m_attributes = kAttrFolder;
    m_size = 0;
    StampNow();
}

void EntrySource::StampNow() {
    const std::int64_t now = std::time(nullptr);
    m_lastWrite = m_lastAccess = m_creation = now;
}

int EntrySource::Read(std::uint8_t* buffer, unsigned size) {
    if (m_readFailed || m_tooLarge) return 0;
    // The count is checked before each read, so once it has passed the limit the next call ends
    // the input and sets m_tooLarge.
    if (m_bytesRead > kMaxEntryBytes) {
        m_tooLarge = true;
        return 0;
    }
    int got = 0;
    if (m_memory) {
        // With 10 bytes, 8 already read and size 4, got is 2.
        const std::uint64_t left = m_memoryLength - m_bytesRead;
        got = static_cast<int>(left < size ? left : size);
        std::memcpy(buffer, m_memory + m_bytesRead, static_cast<std::size_t>(got));
    } else if (m_fd >= 0) {
        ssize_t done;
        do done = read(m_fd, buffer, size);
        while (done < 0 && errno == EINTR);
        if (done < 0) {
            m_readFailed = true;
            return 0;
        }
        got = static_cast<int>(done);
    }
    m_crc = UpdateCrc32(m_crc, buffer, static_cast<std::size_t>(got));
    m_bytesRead += static_cast<std::uint64_t>(got);
    return got;
}

}  // namespace qv::zip
