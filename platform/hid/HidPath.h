#pragma once
// Device interface paths in the form the program parses:
//   \\?\hid#VID_2B53&PID_0036#<instance>#{4d1e55b2-f16f-11cf-88cb-001111000030}
// The instance segment names the device inside its backend (a hidraw node,
// the simulated card); backends map it back to what they open.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::hid {

// The ids a path carries: after its first "#VID_" (any case), four hex digits
// at offsets 5..8 from the '#' give the vendor id, four at 14..17 the product
// id; each is nullopt when its digits are missing or not all hexadecimal.
// The one parser of such paths.
struct PathIds {
    std::optional<std::uint16_t> vendor;
    std::optional<std::uint16_t> product;
};
[[nodiscard]] PathIds ReadIdsFromPath(std::u16string_view path);

// Both ids, stored only when both parse; false otherwise.
[[nodiscard]] bool ParseIdsFromPath(std::u16string_view path, std::uint16_t* vendorId,
                                    std::uint16_t* productId);

// Ids in upper-case hex, as the parse expects.
std::u16string MakeDevicePath(std::uint16_t vendorId, std::uint16_t productId,
                              std::u16string_view instance);

// The segment between the '#' after the ids and the next '#'; nullopt when
// the path is not of the form above.
std::optional<std::u16string> InstanceFromPath(std::u16string_view path);

// "/dev/hidrawN" for a path whose instance is "hidrawN" (any case, N digits
// only, so a path never names anything outside /dev).
std::optional<std::string> HidrawNodeFromPath(std::u16string_view path);

}  // namespace qv::hid
