/*
 * Copies into the stored state the fields that a NotifyIconData's flags mark, converting the tip
 * to UTF-8 and dropping icon sizes whose pixel count does not match.
 */
#include "platform/ui/desktop/TrayIconState.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/os/Utf.h"

namespace qv::desktop {

void TrayIconState::Store(const NotifyIconData& data) {
    hwnd = data.hwnd;
    id = data.id;
    // Once set, the callback persists: a later update without NIF_MESSAGE keeps the earlier
    // message.
    if (data.flags & NIF_MESSAGE) {
        callbackMessage = data.callbackMessage;
        hasCallback = true;
    }
    if (data.flags & NIF_ICON) {
        icon.clear();
        for (const TrayIconImage& image : data.icon) {
            const std::size_t pixels = static_cast<std::size_t>(std::max(image.width, 0)) *
                                       static_cast<std::size_t>(std::max(image.height, 0));
            // A 16x16 size is kept only with exactly 256 pixels; a negative width or height counts
            // as 0, so such a size is dropped.
            if (image.argb.size() == pixels && pixels != 0) icon.push_back(image);
        }
    }
    // The cut is made at 127 UTF-16 code units, before the conversion to UTF-8.
    if (data.flags & NIF_TIP) tip = os::Utf16ToUtf8(std::u16string_view(data.tip).substr(0, kMaxTrayTipLength));
}

}  // namespace qv::desktop
