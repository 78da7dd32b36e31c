/*
 * Builds and parses the device paths every backend shares. MakeDevicePath writes each id as four
 * upper-case hex digits. The readers find the first "#VID_" in an upper-cased copy and read fixed
 * offsets from it. ReadIdsFromPath is the one id parser and ParseIdsFromPath wraps it;
 * HidrawNodeFromPath goes through InstanceFromPath to turn a path back into a /dev node.
 */
#include "platform/hid/HidPath.h"

#include "platform/os/Hex.h"
#include "platform/os/Utf.h"

namespace qv::hid {
namespace {

constexpr std::u16string_view kPrefix = u"\\\\?\\hid#";
constexpr std::u16string_view kInterfaceClass = u"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
constexpr std::u16string_view kVidMarker = u"#VID_";
// Offsets from the '#' of "#VID_": vendor digits at 5..8, product digits at 14..17.
constexpr std::size_t kVendorOffset = 5;
constexpr std::size_t kProductOffset = 14;
// Offset of the '#' that closes the ids: in "#VID_2B53&PID_0036#hidraw3#", index 18 holds the '#'
// before the instance.
constexpr std::size_t kIdsEnd = 18;

void AppendHex4(std::u16string& out, std::uint16_t value) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // Emits the nibbles from high to low, so 0x2B53 appends "2B53" and 0x36 appends "0036", the
    // fixed width that the parse offsets depend on.
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
}

// Exactly four hexadecimal digits at offset, or nullopt.
std::optional<std::uint16_t> ParseHex4(std::u16string_view text, std::size_t offset) {
    if (text.size() < offset + 4) return std::nullopt;
    std::uint16_t value = 0;
    for (char16_t c : text.substr(offset, 4)) {
        const int digit = os::HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = static_cast<std::uint16_t>((value << 4) | digit);
    }
    return value;
}

}  // namespace

std::u16string MakeDevicePath(std::uint16_t vendorId, std::uint16_t productId,
                              std::u16string_view instance) {
    std::u16string path(kPrefix);
    path += u"VID_";
    AppendHex4(path, vendorId);
    path += u"&PID_";
    AppendHex4(path, productId);
    path += u'#';
    path += instance;
    path += kInterfaceClass;
    return path;
}

PathIds ReadIdsFromPath(std::u16string_view path) {
    const std::u16string upper = os::ToUpper(path);
    const std::size_t hash = upper.find(kVidMarker);
    if (hash == std::u16string::npos) return {};
    const std::u16string_view fromMarker = std::u16string_view(upper).substr(hash);
    // Only the digit positions are checked; the text between them, such as "&PID_", is not
    // compared.
    return {ParseHex4(fromMarker, kVendorOffset), ParseHex4(fromMarker, kProductOffset)};
}

bool ParseIdsFromPath(std::u16string_view path, std::uint16_t* vendorId, std::uint16_t* productId) {
    const PathIds ids = ReadIdsFromPath(path);
    if (!ids.vendor || !ids.product) return false;
    if (vendorId) *vendorId = *ids.vendor;
    if (productId) *productId = *ids.product;
    return true;
}

std::optional<std::u16string> InstanceFromPath(std::u16string_view path) {
    const std::u16string upper = os::ToUpper(path);
    const std::size_t hash = upper.find(kVidMarker);
    // The path must extend past offset 18 and hold a '#' there, right after the product digits.
    if (hash == std::u16string::npos || upper.size() - hash <= kIdsEnd ||
        upper[hash + kIdsEnd] != u'#')
        return std::nullopt;
    const std::size_t begin = hash + kIdsEnd + 1;
    // The closing '#' is searched in the original path, so the instance keeps its case; an empty
    // instance gives nullopt.
    const std::size_t end = path.find(u'#', begin);
    if (end == std::u16string_view::npos || end == begin) return std::nullopt;
    return std::u16string(path.substr(begin, end - begin));
}

std::optional<std::string> HidrawNodeFromPath(std::u16string_view path) {
    auto instance = InstanceFromPath(path);
    if (!instance) return std::nullopt;
    const std::u16string lower = [&] {
        std::u16string s = *instance;
        for (auto& c : s)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        return s;
    }();
    constexpr std::u16string_view kName = u"hidraw";
    // Needs "hidraw" plus at least one more character, and each character after it must be a
    // decimal digit: "HIDRAW3" gives "/dev/hidraw3", while "hidraw" or "hidraw3x" give nullopt.
    if (lower.size() <= kName.size() || lower.compare(0, kName.size(), kName) != 0) return std::nullopt;
    std::string node = "/dev/hidraw";
    for (std::size_t i = kName.size(); i < lower.size(); ++i) {
        if (lower[i] < u'0' || lower[i] > u'9') return std::nullopt;
        node.push_back(static_cast<char>(lower[i]));
    }
    return node;
}

}  // namespace qv::hid
