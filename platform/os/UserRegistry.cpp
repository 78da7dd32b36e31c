/*
 * Stores typed named values in an INI profile file under the user's config folder, with each key
 * as a section and each name as an entry in it. Every stored value starts with "sz:" for text or
 * "hex:" for bytes. All reads go through ReadRaw and all writes through WriteRaw, which makes the
 * folder first. A typed read returns nothing when the stored prefix does not match.
 */
#include "platform/os/UserRegistry.h"

#include "platform/os/Folders.h"
#include "platform/os/Hex.h"
#include "platform/os/Log.h"
#include "platform/os/Path.h"
#include "platform/os/Profile.h"

namespace qv::os {
namespace {

// Values carry their type: "sz:text" or "hex:0A0B...".
constexpr std::u16string_view kString = u"sz:";
constexpr std::u16string_view kBinary = u"hex:";
// A read copies at most kMaxValue - 1 = 4095 characters, per the profile read's cut rule.
constexpr DWORD kMaxValue = 4096;

}  // namespace

UserRegistry::UserRegistry() : m_file(UserConfigFolder() + u"/Quorvel/registry.ini") {}

std::optional<std::u16string> UserRegistry::ReadRaw(std::u16string_view key,
                                                    std::u16string_view name) const {
    const std::u16string section(key), entry(name);
    std::u16string buffer(kMaxValue, u'\0');
    // A marker default tells a missing value from an empty one.
    const DWORD n = GetPrivateProfileString(section.c_str(), entry.c_str(), u"\x1", buffer.data(),
                                            kMaxValue, m_file.c_str());
    buffer.resize(n);
    // The profile read returns the default when the entry is absent, so only an absent entry comes
    // back as exactly the marker.
    if (buffer == u"\x1") return std::nullopt;
    return buffer;
}

bool UserRegistry::WriteRaw(std::u16string_view key, std::u16string_view name,
                            const std::u16string& raw) {
    // The folder is m_file up to its last '/', i.e. UserConfigFolder() + "/Quorvel". The profile
    // write creates the file but not its folders.
    const std::string folder = NativePath(m_file.substr(0, m_file.rfind(u'/')));
    if (!MakeFolderChain(folder)) {
        QV_LOGE("cannot make %s", folder.c_str());
        return false;
    }
    const std::u16string section(key), entry(name);
    return WritePrivateProfileString(section.c_str(), entry.c_str(), raw.c_str(), m_file.c_str());
}

std::optional<std::u16string> UserRegistry::ReadString(std::u16string_view key,
                                                       std::u16string_view name) const {
    auto raw = ReadRaw(key, name);
    // A value stored by WriteBinary, or one without a known prefix, reads as missing here rather
    // than as text.
    if (!raw || !raw->starts_with(kString)) return std::nullopt;
    return raw->substr(kString.size());
}

bool UserRegistry::WriteString(std::u16string_view key, std::u16string_view name,
                               std::u16string_view value) {
    return WriteRaw(key, name, std::u16string(kString) + std::u16string(value));
}

std::optional<std::vector<std::uint8_t>> UserRegistry::ReadBinary(std::u16string_view key,
                                                                  std::u16string_view name) const {
    auto raw = ReadRaw(key, name);
    // The prefix is checked first, so the subtraction cannot wrap. An odd digit count ("hex:0A0")
    // reads as missing.
    if (!raw || !raw->starts_with(kBinary) || (raw->size() - kBinary.size()) % 2) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    // Each pair of digits is one byte: "hex:0A" gives {0x0A}. A bare "hex:" gives an empty vector,
    // not a missing value.
    for (std::size_t i = kBinary.size(); i < raw->size(); i += 2) {
        const int high = HexDigitValue((*raw)[i]), low = HexDigitValue((*raw)[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

bool UserRegistry::WriteBinary(std::u16string_view key, std::u16string_view name,
                               const std::vector<std::uint8_t>& value) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string raw(kBinary);
    for (std::uint8_t b : value) {
        // High nibble first: 0xA5 gives 'A' then '5'.
        raw.push_back(kHex[b >> 4]);
        raw.push_back(kHex[b & 0xF]);
    }
    return WriteRaw(key, name, raw);
}

bool UserRegistry::DeleteValue(std::u16string_view key, std::u16string_view name) {
    // False when nothing is stored, so a true result means an entry existed and its removal was
    // written. A null value tells the profile write to delete the entry.
    if (!ReadRaw(key, name)) return false;
    const std::u16string section(key), entry(name);
    return WritePrivateProfileString(section.c_str(), entry.c_str(), nullptr, m_file.c_str());
}

}  // namespace qv::os
