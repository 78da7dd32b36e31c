/*
 * Keeps each settings store as a cache of one INI-style profile file. Load points the store at a
 * path, creates the file with a byte-order mark when it is absent, and reads the typed settings
 * listed in its static tables into m_intValues and m_stringValues. The typed setters update that
 * cache and then write through Store, while the untyped Read and Write calls go straight to the
 * file. Store writes on its own while nothing is kept; after a failed write it merges each later
 * write into the kept list and commits them together as one ProfileBatch.
 */
#include "plugin/workspace/SettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/os/Log.h"
#include "platform/os/Path.h"
#include "platform/os/Profile.h"
#include "platform/os/UniqueFd.h"
#include "platform/os/Utf.h"
#include "plugin/app/SaveFailureNotices.h"

namespace {

// Sections of the typed settings only; ReadInt, WriteString and the other untyped calls take any
// section.
constexpr const char16_t* kIntSection = u"Settings";
constexpr const char16_t* kStringSection = u"StringSettings";
// Longest text read from the file, in characters.
constexpr DWORD kMaxTextLength = 259;

// Formats the decimal text stored for an int; 16 bytes hold the longest one, e.g. -2147483648 is
// 11 characters plus the terminator.
std::u16string IntToText(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return qv::os::Utf8ToUtf16(buffer);
}

// Reads into a buffer of kMaxTextLength + 1 characters, so a longer value comes back cut to 259
// characters; a returned length not below the buffer size gives an empty string instead of reading
// past the buffer.
std::u16string ReadText(const char16_t* section, const char16_t* key, const char16_t* def,
                        const std::u16string& file) {
    std::array<char16_t, kMaxTextLength + 1> buffer{};
    const DWORD length = qv::os::GetPrivateProfileString(section, key, def, buffer.data(),
                                                         static_cast<DWORD>(buffer.size()),
                                                         file.c_str());
    return std::u16string(buffer.data(), length < buffer.size() ? length : 0);
}

}  // namespace

// The stores are built on the first call and live until exit; 10, 11 and any larger index all give
// stores[10].
CSettingsStore* CSettingsStore::GetStore(unsigned index) {
    static std::array<CSettingsStore, kStoreCount> stores;
    return &stores[index < kStoreCount - 1 ? index : kStoreCount - 1];
}

// The tables are static so m_intKeys and m_stringKeys still point at them after Load returns; each
// row's index must be below its table's size.
BOOL CSettingsStore::Load(std::u16string_view path) {
    static constexpr IntRow kIntKeys[] = {
        {kSettingCloseBtnOperation, u"CloseBtnOperation", 1},
        {kSettingMainWndWidth, u"MainWndWidth", 0},
        {kSettingMainWndHeight, u"MainWndHeight", 0},
        {kSettingMainWinTopmost, u"MainWinTopmost", 0},
        {kSettingMiniToTray, u"MiniToTray", 0},
    };
    static constexpr StringRow kStringKeys[] = {
        {kSettingLatestPrjFile, u"LatestPrjFile", u""},
    };

    m_path.assign(path);
    // Writes kept from failures on an earlier file are dropped, so they never reach the new path.
    m_failed.clear();
    if (m_path.empty()) {
        // Nothing to mirror: later typed writes must not go to some other file.
        m_intValues.clear();
        m_stringValues.clear();
        m_intKeys = nullptr;
        m_stringKeys = nullptr;
        m_intCount = 0;
        m_stringCount = 0;
        return 0;
    }
    // Runs before the first read, so a new file has its mark before any profile call writes to it;
    // a failure here is only logged.
    CreateWithByteOrderMark();

    m_intKeys = kIntKeys;
    m_intCount = static_cast<int>(std::size(kIntKeys));
    m_stringKeys = kStringKeys;
    m_stringCount = static_cast<int>(std::size(kStringKeys));
    // Sized before the loops fill them by row.index, e.g. kSettingMiniToTray, index 4, lands in
    // the last of five slots.
    m_intValues.assign(m_intCount, 0);
    m_stringValues.assign(m_stringCount, std::u16string());
    for (const IntRow& row : kIntKeys)
        m_intValues[row.index] =
            qv::os::GetPrivateProfileInt(kIntSection, row.key, row.defaultValue, m_path.c_str());
    for (const StringRow& row : kStringKeys)
        m_stringValues[row.index] = ReadText(kStringSection, row.key, row.defaultText, m_path);
    return 1;
}

// A new file starts with the UTF-16LE mark so the profile functions keep it in
// UTF-16. An existing file is never truncated, even when it appears between
// the check and the creation.
void CSettingsStore::CreateWithByteOrderMark() const {
    // O_EXCL makes the open fail with EEXIST on an existing file, so checking and creating are one
    // step; the new file is readable and writable by its owner only.
    const std::string native = qv::os::NativePath(m_path);
    const qv::os::UniqueFd fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
        // EEXIST is the ordinary case of a file from an earlier run and is not logged.
        if (errno != EEXIST) QV_LOGW("cannot create %s: %s", native.c_str(), std::strerror(errno));
        return;
    }
    static constexpr unsigned char kMark[] = {0xFF, 0xFE};
    if (::write(fd.Get(), kMark, sizeof kMark) != static_cast<ssize_t>(sizeof kMark))
        QV_LOGW("cannot write %s: %s", native.c_str(), std::strerror(errno));
}

// Both the table count and the vector size are checked, so an unloaded store (count 0) and an
// index past the table both read as absent.
bool CSettingsStore::HasInt(int index) const {
    return !m_path.empty() && index >= 0 && index < m_intCount &&
           static_cast<std::size_t>(index) < m_intValues.size();
}

bool CSettingsStore::HasString(int index) const {
    return !m_path.empty() && index >= 0 && index < m_stringCount &&
           static_cast<std::size_t>(index) < m_stringValues.size();
}

int CSettingsStore::GetInt(int index) const { return HasInt(index) ? m_intValues[index] : 0; }

// The cached value changes before the file write, so GetInt returns the new value even when Store
// returns 0.
BOOL CSettingsStore::SetInt(int index, int value) {
    if (!HasInt(index)) return 0;
    m_intValues[index] = value;
    return Store(kIntSection, m_intKeys[index].key, IntToText(value).c_str());
}

const char16_t* CSettingsStore::GetString(int index) const {
    return HasString(index) ? m_stringValues[index].c_str() : nullptr;
}

BOOL CSettingsStore::SetString(int index, const char16_t* text) {
    if (!HasString(index) || !text) return 0;
    m_stringValues[index] = text;
    return Store(kStringSection, m_stringKeys[index].key, text);
}

int CSettingsStore::ReadInt(const char16_t* section, const char16_t* key) const {
    if (m_path.empty()) return 0;
    return qv::os::GetPrivateProfileInt(section, key, 0, m_path.c_str());
}

BOOL CSettingsStore::WriteInt(const char16_t* section, const char16_t* key, int value) {
    if (m_path.empty()) return 0;
    return Store(section, key, IntToText(value).c_str());
}

std::u16string CSettingsStore::ReadString(const char16_t* section, const char16_t* key) const {
    if (m_path.empty()) return {};
    return ReadText(section, key, u"", m_path);
}

BOOL CSettingsStore::WriteString(const char16_t* section, const char16_t* key,
                                 const char16_t* text) {
    if (m_path.empty()) return 0;
    return Store(section, key, text);
}

BOOL CSettingsStore::ReadStruct(const char16_t* section, const char16_t* key, void* data,
                                UINT size) const {
    if (m_path.empty() || !data) return 0;
    return qv::os::GetPrivateProfileStruct(section, key, data, size, m_path.c_str());
}

BOOL CSettingsStore::WriteStruct(const char16_t* section, const char16_t* key, const void* data,
                                 UINT size) {
    if (m_path.empty()) return 0;
    // Null data becomes a null value, which Store passes on and keeps as a deletion.
    if (!data) return Store(section, key, nullptr);
    return Store(section, key, qv::os::ProfileStructText(data, size).c_str());
}

// A null section is refused. Without kept writes the value goes straight to the file, and errno is
// read at once, before push_back or the report can change it.
BOOL CSettingsStore::Store(const char16_t* section, const char16_t* key, const char16_t* value) {
    if (!section) return 0;
    Write write{section, key ? std::optional<std::u16string>(key) : std::nullopt,
                value ? std::optional<std::u16string>(value) : std::nullopt};
    if (m_failed.empty()) {
        if (qv::os::WritePrivateProfileString(section, key, value, m_path.c_str())) return 1;
        const int error = errno;
        if (error == 0) return 0;  // a refused name or value: nothing to keep
        m_failed.push_back(std::move(write));
        ReportSaveFailure(m_path, error);
        return 0;
    }
    // A later write of the same key or section replaces the one kept.
    std::vector<Write> writes = m_failed;
    // A keyed write replaces a kept write of the same section and key; a null key replaces every
    // kept write of that section. E.g. kept Settings/MainWndWidth=800 and a new
    // Settings/MainWndWidth=900 leave only the 900 write.
    std::erase_if(writes, [&](const Write& kept) {
        return kept.section == write.section && (!write.key || kept.key == write.key);
    });
    writes.push_back(std::move(write));
    return StoreKept(std::move(writes));
}

// The list is written in order through one batch and taken by value, so m_failed itself can be
// passed in.
BOOL CSettingsStore::StoreKept(std::vector<Write> writes) {
    qv::os::ProfileBatch batch(m_path);
    for (const Write& write : writes)
        batch.WriteString(write.section.c_str(), write.key ? write.key->c_str() : nullptr,
                          write.value ? write.value->c_str() : nullptr);
    if (batch.Commit()) {
        m_failed.clear();
        return 1;
    }
    const int error = errno;
    // A refused name or value: the writes kept before wait for the next one.
    if (error == 0) return 0;
    // A real failure makes the merged list, newest write included, the kept one, and reports
    // again.
    m_failed = std::move(writes);
    ReportSaveFailure(m_path, error);
    return 0;
}

BOOL CSettingsStore::RetryFailedWrites() {
    if (m_failed.empty()) return 1;
    // Passes a copy, since StoreKept may assign to m_failed.
    return StoreKept(m_failed);
}

void CSettingsStore::RetryAllFailedWrites() {
    // An unloaded store has nothing kept and returns at once; results are ignored.
    for (unsigned i = 0; i < kStoreCount; ++i) (void)GetStore(i)->RetryFailedWrites();
}
