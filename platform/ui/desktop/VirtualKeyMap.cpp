/*
 * Maps Windows virtual-key codes to X11 keysyms and to keysym names. Contiguous ranges (digits,
 * letters, keypad digits, and F1 to F24) are computed by offset. Other keys are looked up in a
 * fixed table that keeps the code, keysym and name together, so both functions agree on every key
 * in the table.
 */
#include "platform/ui/desktop/VirtualKeyMap.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace qv::desktop {
namespace {

struct Entry {
    UINT vk;
    std::uint32_t keysym;
    const char* name;  // the keysym's name, as shortcut triggers spell it
};

// #sym stringizes the keysym suffix, so QV_KEY(0x08, BackSpace) yields {0x08, XK_BackSpace,
// "BackSpace"}; the XF86 variant prefixes the name with "XF86".
#define QV_KEY(vk, sym) {vk, XK_##sym, #sym}
#define QV_XF86_KEY(vk, sym) {vk, XF86XK_##sym, "XF86" #sym}

// Keys without a simple range rule; codes are the Windows VK_ values.
constexpr Entry kTable[] = {
    QV_KEY(0x08, BackSpace),    QV_KEY(0x09, Tab),          QV_KEY(0x0D, Return),
    QV_KEY(0x13, Pause),        QV_KEY(0x14, Caps_Lock),    QV_KEY(0x1B, Escape),
    QV_KEY(0x20, space),        QV_KEY(0x21, Prior),        QV_KEY(0x22, Next),
    QV_KEY(0x23, End),          QV_KEY(0x24, Home),         QV_KEY(0x25, Left),
    QV_KEY(0x26, Up),           QV_KEY(0x27, Right),        QV_KEY(0x28, Down),
    QV_KEY(0x2C, Print),        QV_KEY(0x2D, Insert),       QV_KEY(0x2E, Delete),
    QV_KEY(0x5D, Menu),         QV_KEY(0x6A, KP_Multiply),  QV_KEY(0x6B, KP_Add),
    QV_KEY(0x6C, KP_Separator), QV_KEY(0x6D, KP_Subtract),  QV_KEY(0x6F, KP_Divide),
    QV_KEY(0x90, Num_Lock),     QV_KEY(0x91, Scroll_Lock),
    QV_XF86_KEY(0xAD, AudioMute), QV_XF86_KEY(0xAE, AudioLowerVolume),
    QV_XF86_KEY(0xAF, AudioRaiseVolume), QV_XF86_KEY(0xB0, AudioNext),
    QV_XF86_KEY(0xB1, AudioPrev), QV_XF86_KEY(0xB2, AudioStop), QV_XF86_KEY(0xB3, AudioPlay),
    QV_KEY(0xBA, semicolon),    QV_KEY(0xBB, equal),        QV_KEY(0xBC, comma),
    QV_KEY(0xBD, minus),        QV_KEY(0xBE, period),       QV_KEY(0xBF, slash),
    QV_KEY(0xC0, grave),        QV_KEY(0xDB, bracketleft),  QV_KEY(0xDC, backslash),
    QV_KEY(0xDD, bracketright), QV_KEY(0xDE, apostrophe),
};

#undef QV_KEY
#undef QV_XF86_KEY

// A linear search of the table; a code not in the table gives null.
const Entry* TableEntry(UINT vk) {
    for (const Entry& e : kTable) {
        if (e.vk == vk) return &e;
    }
    return nullptr;
}

}  // namespace

std::optional<KeySymMapping> KeySymForVirtualKey(UINT vk) {
    // VK 0x35 maps to XK_0 + 5, which is XK_5.
    if (vk >= 0x30 && vk <= 0x39) return KeySymMapping{XK_0 + (vk - 0x30), false};
    // Letters grab the unshifted keysym; Shift is a modifier of its own.
    if (vk >= 0x41 && vk <= 0x5A) return KeySymMapping{XK_a + (vk - 0x41), false};
    // The mapping's flag is set only for keypad keys.
    if (vk >= 0x60 && vk <= 0x69) return KeySymMapping{XK_KP_0 + (vk - 0x60), true};
    if (vk == 0x6E) return KeySymMapping{XK_KP_Decimal, true};
    // The range 0x70 to 0x87 covers 24 codes, F1 to F24: for example, 0x7B maps to XK_F1 + 11,
    // which is XK_F12.
    if (vk >= 0x70 && vk <= 0x87) return KeySymMapping{XK_F1 + (vk - 0x70), false};
    if (const Entry* e = TableEntry(vk)) return KeySymMapping{e->keysym, false};
    return std::nullopt;
}

std::optional<std::string> KeyNameForVirtualKey(UINT vk) {
    // The names follow the keysyms above: 0x41 gives "a", 0x63 gives "KP_3", and 0x70 gives "F1".
    if (vk >= 0x30 && vk <= 0x39) return std::string(1, static_cast<char>('0' + (vk - 0x30)));
    if (vk >= 0x41 && vk <= 0x5A) return std::string(1, static_cast<char>('a' + (vk - 0x41)));
    if (vk >= 0x60 && vk <= 0x69) return "KP_" + std::to_string(vk - 0x60);
    if (vk == 0x6E) return "KP_Decimal";
    if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x70 + 1);
    if (const Entry* e = TableEntry(vk)) return std::string(e->name);
    return std::nullopt;
}

}  // namespace qv::desktop
