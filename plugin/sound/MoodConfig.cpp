/*
 * Keeps the pads' sound lists and settings in memory and in a UTF-16 profile file. Each list lives
 * in two sections: one holds each item's fixed head as a binary struct under its index, plus a
 * count key, and the other holds each path as a string under the same index. Load reads them back,
 * and Save rewrites them all with [Config] in one batch. Favourites change through
 * ChangeFavorites, because hotkey ids are the base plus the position and must be dropped and
 * registered again around any shift. Save does not write the cloud lists, and every access to them
 * holds m_cloudLock.
 */
#include "plugin/sound/MoodConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/os/Log.h"
#include "platform/os/Path.h"
#include "platform/os/Profile.h"
#include "platform/os/UniqueFd.h"
#include "platform/os/Utf.h"
#include "platform/ui/controls/CAccelerator.h"
#include "platform/ui/desktop/HotKeys.h"
#include "plugin/app/SaveFailureNotices.h"
#include "plugin/model/RecordText.h"

namespace {

constexpr const char16_t* kFavorites = u"HotkeyMood";
constexpr const char16_t* kFavoritePaths = u"HotkeyMoodPath";
constexpr const char16_t* kCustom = u"DIY";
constexpr const char16_t* kCustomPaths = u"DIYPath";
constexpr const char16_t* kDownloads = u"Download";
constexpr const char16_t* kDownloadPaths = u"DownloadPath";
constexpr const char16_t* kConfig = u"Config";

// True only for an existing regular file; a directory or a failed stat counts as missing.
bool IsRegularFile(std::u16string_view path) {
    struct stat st {};
    return ::stat(qv::os::NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path fits when its field's last unit is 0, so the stored text keeps its terminator.
bool PathFits(const SoundItem& item) { return item.path[kSoundPathUnits - 1] == 0; }

std::u16string Decimal(int value) { return qv::os::Utf8ToUtf16(std::to_string(value)); }

// Both sections are first written with a null key and value, the profile call's way to drop a
// whole section, so entries past a shorter new count do not linger. Only kSoundHeadBytes of each
// item go into the struct; the path goes separately as text.
void SaveList(qv::os::ProfileBatch& batch, const char16_t* section, const char16_t* pathSection,
              const std::vector<SoundItem>& list) {
    batch.WriteString(section, nullptr, nullptr);
    batch.WriteString(pathSection, nullptr, nullptr);
    batch.WriteString(section, u"count", Decimal(static_cast<int>(list.size())).c_str());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::u16string key = Decimal(static_cast<int>(i));
        batch.WriteStruct(section, key.c_str(), &list[i], kSoundHeadBytes);
        batch.WriteString(pathSection, key.c_str(), std::u16string(FieldText(list[i].path)).c_str());
    }
}

}  // namespace

// The whole item is zeroed first, so unset fields and text tails are 0. A path that does not fit
// whole fails the call before the kind, id or name are set.
bool MakeSoundItem(SoundItem& item, std::int32_t kind, std::u16string_view name,
                   std::u16string_view path, std::int32_t cloudId) {
    std::memset(&item, 0, sizeof item);
    if (!SetFieldTextWhole(item.path, path)) return false;
    item.kind = kind;
    item.cloudId = cloudId;
    SetFieldTextAtBoundary(item.name, name);
    return true;
}

const SoundItem* FindSoundById(const std::vector<SoundItem>& downloads, std::int32_t cloudId) {
    for (const SoundItem& item : downloads)
        if (item.cloudId == cloudId) return &item;
    return nullptr;
}

int CMoodConfig::Init(std::u16string_view path) {
    m_hotKeyIdBase = kHotKeyIdBase;
    m_path = std::u16string(path);
    if (IsRegularFile(m_path)) {
        Load();
        return 1;
    }
    // A new file holds only the UTF-16LE mark, so that the profile engine
    // writes it in UTF-16.
    const std::string native = qv::os::NativePath(m_path);
    // O_EXCL and O_NOFOLLOW make the create fail rather than open a file or link that already
    // exists under the path, so a non-regular entry there gives 0.
    const qv::os::UniqueFd fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        QV_LOGE("cannot create %s: %s", native.c_str(), std::strerror(errno));
        return 0;
    }
    static constexpr unsigned char kMark[2] = {0xFF, 0xFE};
    const bool written = ::write(fd.Get(), kMark, sizeof kMark) == static_cast<ssize_t>(sizeof kMark);
    if (!written) {
        QV_LOGE("cannot write %s", native.c_str());
        return 0;
    }
    // Nothing is read from a new file: the volume and the switch take their defaults, and the
    // lists are left as they were.
    m_volume = kDefaultVolume;
    m_enableHotKey = 0;
    return 1;
}

void CMoodConfig::LoadList(const char16_t* section, const char16_t* pathSection, int maxCount,
                           bool needFile, std::vector<SoundItem>& list) {
    list.clear();
    // A missing or negative count reads as 0, and a count above maxCount is cut to it, so at most
    // maxCount indices are tried.
    const int count = std::clamp(qv::os::GetPrivateProfileInt(section, u"count", 0, m_path.c_str()), 0, maxCount);
    for (int i = 0; i < count; ++i) {
        const std::u16string key = Decimal(i);
        SoundItem item{};
        // An entry whose head cannot be read is skipped and later ones keep their order, so the
        // list can come back shorter than the count.
        if (!qv::os::GetPrivateProfileStruct(section, key.c_str(), &item, kSoundHeadBytes, m_path.c_str()))
            continue;
        // One unit more than the field, so that a path too long is seen and
        // skipped rather than taken cut.
        char16_t path[kSoundPathUnits + 1] = {};
        const DWORD length = qv::os::GetPrivateProfileString(pathSection, key.c_str(), u"", path,
                                                             kSoundPathUnits + 1, m_path.c_str());
        // A length of 0 means no path. kSoundPathUnits or more means the path reached the field's
        // last unit, leaving no room for the terminator. For a field of N units, the longest path
        // kept has N−1 units.
        if (length == 0 || length >= kSoundPathUnits) continue;
        // The head came from the file as raw bytes, so its name gets a terminator and its status
        // is set to idle whatever the file held.
        TerminateField(item.name);
        std::memcpy(item.path, path, sizeof item.path);
        item.path[kSoundPathUnits - 1] = 0;
        item.status = kSoundIdle;
        // Custom sounds and downloads whose file is gone are dropped on load; favourites are kept
        // even then.
        if (needFile && !IsRegularFile(FieldText(item.path))) continue;
        list.push_back(item);
    }
}

void CMoodConfig::Load() {
    // A key two favourites have stays with both: the first holds it.
    LoadList(kFavorites, kFavoritePaths, kMaxFavorites, false, m_favorites);
    LoadList(kCustom, kCustomPaths, kMaxCustomSounds, true, m_custom);
    LoadList(kDownloads, kDownloadPaths, kMaxDownloads, true, m_downloads);
    // An out-of-range volume is clamped to 0..100, and any nonzero switch value reads as 1.
    m_volume = std::clamp(qv::os::GetPrivateProfileInt(kConfig, u"Volume", kDefaultVolume, m_path.c_str()), 0, 100);
    m_enableHotKey = qv::os::GetPrivateProfileInt(kConfig, u"EnableHotKey", 0, m_path.c_str()) != 0 ? 1 : 0;
}

// False with an empty path, as before Init; otherwise the result of the single commit, passed
// through Saved.
BOOL CMoodConfig::Save() {
    if (m_path.empty()) return FALSE;
    qv::os::ProfileBatch batch(m_path);
    SaveList(batch, kFavorites, kFavoritePaths, m_favorites);
    SaveList(batch, kCustom, kCustomPaths, m_custom);
    SaveList(batch, kDownloads, kDownloadPaths, m_downloads);
    batch.WriteString(kConfig, u"Volume", Decimal(m_volume).c_str());
    batch.WriteString(kConfig, u"EnableHotKey", Decimal(m_enableHotKey).c_str());
    return Saved(batch.Commit());
}

BOOL CMoodConfig::Saved(BOOL saved) {
    if (saved) {
        m_unsaved = false;
        return saved;
    }
    // errno is read at once, before logging can change it. A failure with errno 0 is only logged:
    // m_unsaved stays as it was and nothing is reported.
    const int error = errno;
    QV_LOGE("mood file not saved");
    if (error == 0) return saved;
    m_unsaved = true;
    ReportSaveFailure(m_path, error);
    return saved;
}

void CMoodConfig::SaveIfUnsaved() {
    // The result is dropped; a failure marks the file unsaved again through Saved.
    if (m_unsaved) (void)Save();
}

// Writes just one [Config] key, unless an earlier save failed. Then the whole file is rewritten
// instead, which carries the new value because callers set the member first.
void CMoodConfig::WriteConfigValue(const char16_t* key, int value) {
    if (m_path.empty()) return;
    // After a failed save the whole file waits to be written.
    if (m_unsaved) {
        (void)Save();
        return;
    }
    (void)Saved(qv::os::WritePrivateProfileString(kConfig, key, Decimal(value).c_str(), m_path.c_str()));
}

void CMoodConfig::SetVolume(int volume) {
    m_volume = volume;
    WriteConfigValue(u"Volume", m_volume);
}

// Only a change between 0 and 1 touches the hotkeys. Unregistering happens while the switch still
// reads 1, and registering happens after it reads 1. Any other value is stored and written without
// either.
void CMoodConfig::EnableHotKey(int on) {
    const int wasOn = m_enableHotKey;
    if (wasOn == 1 && on == 0) UnregisterHotKeys();
    m_enableHotKey = on;
    if (wasOn == 0 && on == 1) RegisterHotKeys();
    WriteConfigValue(u"EnableHotKey", m_enableHotKey);
}

// A favourite holds its key only when the key is nonzero and no earlier favourite has the same
// key. For example, with keys A, B, A the holders are indexes 0 and 1, and index 2 holds nothing
// until index 0 leaves or changes its key.
bool CMoodConfig::HoldsHotKey(std::size_t index) const {
    if (index >= m_favorites.size()) return false;
    const std::uint32_t hotkey = m_favorites[index].hotkey;
    return hotkey && std::none_of(m_favorites.begin(), m_favorites.begin() + static_cast<std::ptrdiff_t>(index),
                                  [hotkey](const SoundItem& earlier) { return earlier.hotkey == hotkey; });
}

void CMoodConfig::RegisterHotKeys() {
    for (std::size_t i = 0; i < m_favorites.size(); ++i) {
        const std::uint32_t hotkey = m_favorites[i].hotkey;
        if (!HoldsHotKey(i)) continue;
        // The id is the base plus the favourite's position. The key's upper 16 bits and lower 16
        // bits go as the call's two key arguments, and a failure is only traced.
        if (!qv::desktop::RegisterHotKey(m_hotKeyWindow, m_hotKeyIdBase + static_cast<int>(i), hotkey >> 16,
                                         hotkey & 0xFFFF))
            QV_TRACE("RegisterHotKey failed. index=%d\n", static_cast<int>(i));
    }
}

void CMoodConfig::UnregisterHotKeys() {
    for (std::size_t i = 0; i < m_favorites.size(); ++i) {
        if (!HoldsHotKey(i)) continue;
        if (!qv::desktop::UnregisterHotKey(m_hotKeyWindow, m_hotKeyIdBase + static_cast<int>(i)))
            QV_TRACE("UnregisterHotKey failed. index=%d\n", static_cast<int>(i));
    }
}

// Checks every favourite's key, held or not, so a key shared by two favourites still reads as
// used.
int CMoodConfig::IsHotKeyUsed(std::uint32_t hotkey) const {
    if (!hotkey) return 0;
    return std::any_of(m_favorites.begin(), m_favorites.end(),
                       [hotkey](const SoundItem& item) { return item.hotkey == hotkey; })
               ? 1
               : 0;
}

std::uint32_t CMoodConfig::GetHotKey(int index) const {
    if (index < 0 || !HoldsHotKey(static_cast<std::size_t>(index))) return 0;
    return m_favorites[static_cast<std::size_t>(index)].hotkey;
}

std::u16string CMoodConfig::GetHotKeyText(int index) const {
    const std::uint32_t hotkey = GetHotKey(index);
    if (!hotkey) return {};
    // The same two halves as at registration, given here lower 16 bits first.
    return qv::ui::CAccelerator::FormatHotkey(static_cast<WORD>(hotkey & 0xFFFF), static_cast<WORD>(hotkey >> 16))
        .str();
}

// The key is stored and saved but is neither registered nor unregistered here.
void CMoodConfig::SetHotKey(int index, std::uint32_t hotkey) {
    if (index < 0 || index >= static_cast<int>(m_favorites.size())) return;
    m_favorites[static_cast<std::size_t>(index)].hotkey = hotkey;
    Save();
}

template <class Change>
void CMoodConfig::ChangeFavorites(Change change) {
    // The switch is read once before the change, so unregistering and registering follow the same
    // answer.
    const bool reregister = m_enableHotKey == 1;
    if (reregister) UnregisterHotKeys();
    change();
    if (reregister) RegisterHotKeys();
}

int CMoodConfig::AddFavorite(const SoundItem& item) {
    // Refused with 0 when the path lacks its terminator or the list is full. Duplicates are not
    // checked, so the same sound can be added twice.
    if (!PathFits(item) || static_cast<int>(m_favorites.size()) >= kMaxFavorites) return 0;
    SoundItem copy = item;
    TerminateField(copy.name);
    m_favorites.push_back(copy);
    Save();
    return 1;
}

void CMoodConfig::RemoveFavoriteAt(int index) {
    if (index < 0 || index >= static_cast<int>(m_favorites.size())) return;
    // Erasing shifts every later favourite down one position, so the ids tied to positions are
    // unregistered first.
    ChangeFavorites([&] { m_favorites.erase(m_favorites.begin() + index); });
    Save();
}

int CMoodConfig::RemoveFavorite(const SoundItem& item) {
    if (m_favorites.empty()) return 0;
    std::size_t erased = 0;
    ChangeFavorites([&] {
        // Removes every favourite whose name and path both match exactly, case included, and saves
        // even when none matched.
        erased = std::erase_if(m_favorites, [&](const SoundItem& favorite) {
            return FieldText(favorite.name) == FieldText(item.name) && FieldText(favorite.path) == FieldText(item.path);
        });
    });
    Save();
    return erased ? 1 : 0;
}

int CMoodConfig::IsInFavorites(const SoundItem& item) const {
    for (const SoundItem& favorite : m_favorites) {
        // Unlike RemoveFavorite, this ignores case and needs only the path or the name to match,
        // so a different sound with the same name counts as a favourite.
        if (qv::os::EqualsNoCase(FieldText(favorite.path), FieldText(item.path)) ||
            qv::os::EqualsNoCase(FieldText(favorite.name), FieldText(item.name)))
            return 1;
    }
    return 0;
}

int CMoodConfig::AddCustomSound(const SoundItem& item) {
    if (!PathFits(item)) return 0;
    // Custom sounds are keyed by name: one with the same name is replaced, and the new one goes to
    // the end. The limit is checked as if that one were already gone, so a replace succeeds on a
    // full list. With a limit of 3 and three sounds, re-adding one name gives 3 − 1 = 2 < 3.
    auto same = std::find_if(m_custom.begin(), m_custom.end(), [&](const SoundItem& sound) {
        return FieldText(sound.name) == FieldText(item.name);
    });
    const int countAfterErase = static_cast<int>(m_custom.size()) - (same != m_custom.end() ? 1 : 0);
    if (countAfterErase >= kMaxCustomSounds) return 0;
    if (same != m_custom.end()) m_custom.erase(same);
    SoundItem copy = item;
    TerminateField(copy.name);
    m_custom.push_back(copy);
    Save();
    return 1;
}

void CMoodConfig::RemoveCustomSound(int index) {
    if (index < 0 || index >= static_cast<int>(m_custom.size())) return;
    m_custom.erase(m_custom.begin() + index);
    Save();
}

void CMoodConfig::RenameCustomSound(int index, std::u16string_view name) {
    if (index < 0 || index >= static_cast<int>(m_custom.size())) return;
    SetFieldTextAtBoundary(m_custom[static_cast<std::size_t>(index)].name, name);
    Save();
}

int CMoodConfig::AddDownload(const SoundItem& item) {
    if (!PathFits(item)) return 0;
    // Keyed by cloudId instead of name, with the same replace-at-end rule and limit check as
    // AddCustomSound.
    auto same = std::find_if(m_downloads.begin(), m_downloads.end(),
                             [&](const SoundItem& sound) { return sound.cloudId == item.cloudId; });
    const int countAfterErase = static_cast<int>(m_downloads.size()) - (same != m_downloads.end() ? 1 : 0);
    if (countAfterErase >= kMaxDownloads) return 0;
    if (same != m_downloads.end()) m_downloads.erase(same);
    SoundItem copy = item;
    TerminateField(copy.name);
    m_downloads.push_back(copy);
    Save();
    return 1;
}

void CMoodConfig::ClearCloudSounds() {
    // Both lists are cleared under one hold of the lock, so no reader sees categories without
    // sound lists.
    ccm_util::CScopedLock guard(m_cloudLock);
    m_cloudSounds.clear();
    m_cloudCategories.clear();
}

int CMoodConfig::AddCloudCategory(std::u16string_view name) {
    if (name.empty()) return -1;
    ccm_util::CScopedLock guard(m_cloudLock);
    const std::size_t oldCount = m_cloudSounds.size();
    m_cloudSounds.emplace_back();
    m_cloudCategories.emplace_back(name);
    // Returns the new index only when each list grew by one and the two lists are still the same
    // length.
    if (m_cloudSounds.size() == oldCount + 1 && m_cloudCategories.size() == m_cloudSounds.size())
        return static_cast<int>(oldCount);
    return -1;
}

bool CMoodConfig::AddCloudSound(int category, const SoundItem& item) {
    ccm_util::CScopedLock guard(m_cloudLock);
    if (category < 0 || category >= static_cast<int>(m_cloudSounds.size())) return false;
    std::vector<SoundItem>& list = m_cloudSounds[static_cast<std::size_t>(category)];
    // Items are stored as given, without the path and name checks that the saved lists apply.
    if (static_cast<int>(list.size()) >= kMaxCloudSoundsPerCategory) return false;
    list.push_back(item);
    return true;
}

void CMoodConfig::SetCloudSoundStatus(int category, int index, std::int32_t status) {
    ccm_util::CScopedLock guard(m_cloudLock);
    if (category < 0 || category >= static_cast<int>(m_cloudSounds.size())) return;
    std::vector<SoundItem>& list = m_cloudSounds[static_cast<std::size_t>(category)];
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    list[static_cast<std::size_t>(index)].status = status;
}

int CMoodConfig::GetCategoryCount() {
    ccm_util::CScopedLock guard(m_cloudLock);
    return static_cast<int>(m_cloudSounds.size());
}

std::u16string CMoodConfig::GetCategoryName(int category) {
    ccm_util::CScopedLock guard(m_cloudLock);
    if (category < 0 || category >= static_cast<int>(m_cloudCategories.size())) return {};
    return m_cloudCategories[static_cast<std::size_t>(category)];
}

std::optional<SoundItem> CMoodConfig::GetCloudSound(int category, int index) {
    ccm_util::CScopedLock guard(m_cloudLock);
    if (category < 0 || category >= static_cast<int>(m_cloudSounds.size())) return std::nullopt;
    const std::vector<SoundItem>& list = m_cloudSounds[static_cast<std::size_t>(category)];
    if (index < 0 || index >= static_cast<int>(list.size())) return std::nullopt;
    return list[static_cast<std::size_t>(index)];
}

// The whole list is copied while the lock is held; an unknown category gives an empty list, the
// same as an empty category.
std::vector<SoundItem> CMoodConfig::CopyCloudList(int category) {
    ccm_util::CScopedLock guard(m_cloudLock);
    if (category < 0 || category >= static_cast<int>(m_cloudSounds.size())) return {};
    return m_cloudSounds[static_cast<std::size_t>(category)];
}
