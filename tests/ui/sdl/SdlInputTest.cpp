/*
 * Tests the SDL key map and SdlInputTranslator by building SDL_Event values by hand, passing them
 * to Translate and checking the Windows-style messages that come back. Each helper zeroes an event
 * and fills only the union member that its event type reads. Each test keeps one translator across
 * all its calls, because Translate carries state from call to call: held buttons, whether the
 * pointer is inside, and whether an IME composition is open. The order of calls is therefore part
 * of each test. The second argument to Translate is the modifier state, which appears in wParam
 * flags and decides which characters are produced.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/sdl/SdlInputTranslator.h"
#include "platform/ui/sdl/SdlKeyMap.h"

namespace qv::ui::sdl {
namespace {

// Zero-initialising the event leaves every field not set here at 0, and clicks defaults to 1 so a
// plain press is not taken for a double click.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint8 clicks = 1) {
    SDL_Event e{};
    e.button.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = clicks;
    return e;
}

SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 which) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.key.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// SDL_TEXTINPUT fills e.text; every other type fills e.edit and its cursor start, and SDL_strlcpy
// cuts the UTF-8 to the fixed buffer and terminates it.
SDL_Event Text(Uint32 type, const char* utf8, int start = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_TEXTINPUT) {
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    } else {
        SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
        e.edit.start = start;
    }
    return e;
}

// Reducing messages to their ids lets one comparison check both how many messages came and in what
// order.
std::vector<UINT> Ids(const std::vector<InputMessage>& msgs) {
    std::vector<UINT> ids;
    for (const auto& m : msgs) ids.push_back(m.message);
    return ids;
}

// Letters and digits map to their uppercase ASCII codes, both Ctrl keys map to VK_CONTROL, and a
// key with no mapping gives 0.
TEST(SdlKeyMap, MapsToWindowsVirtualKeys) {
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_a), UINT('A'));
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_z), UINT('Z'));
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_0), UINT('0'));
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_9), UINT('9'));
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_F1), VK_F1);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_F12), 0x7Bu);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_F13), 0x7Cu);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_PAGEUP), VK_PRIOR);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_PAGEDOWN), VK_NEXT);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_END), VK_END);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_HOME), VK_HOME);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_DOWN), VK_DOWN);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_RCTRL), VK_CONTROL);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_LALT), VK_MENU);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_KP_5), 0x65u);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_KP_ENTER), VK_RETURN);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_MINUS), 0xBDu);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_QUOTE), 0xDEu);
    EXPECT_EQ(VirtualKeyFromSdl(SDLK_VOLUMEUP), 0u);
}

TEST(SdlInputTranslator, ClicksDoubleClicksAndCaptureOutsideTheWindow) {
    SdlInputTranslator t;
    auto down = t.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6), 0);
    ASSERT_EQ(Ids(down), std::vector<UINT>{WM_LBUTTONDOWN});
    EXPECT_EQ(down[0].wParam, MK_LBUTTON);
    EXPECT_EQ(down[0].lParam, MAKELPARAM(5, 6));
    EXPECT_TRUE(t.ButtonsHeld());

    // Leaving during a drag waits for the release; positions may go negative.
    t.Translate(WindowEvent(SDL_WINDOWEVENT_ENTER), 0);
    // A leave while a button is held gives nothing at once, because the leave is held back until
    // the release.
    EXPECT_TRUE(t.Translate(WindowEvent(SDL_WINDOWEVENT_LEAVE), 0).empty());
    // KMOD_LSHIFT adds MK_SHIFT to the held-button flag, and x stays -3 after packing into lParam.
    auto move = t.Translate(Motion(-3, 2), KMOD_LSHIFT);
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(GET_X_LPARAM(move[0].lParam), -3);
    auto up = t.Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -3, 2), 0);
    EXPECT_EQ(Ids(up), (std::vector<UINT>{WM_LBUTTONUP, WM_MOUSELEAVE}));
    // wParam is 0 on the release because no button is held any more once it is done.
    EXPECT_EQ(up[0].wParam, 0u);
    EXPECT_FALSE(t.ButtonsHeld());

    // The second click of a series is the double click, the third a plain press.
    t.Translate(Motion(1, 1), 0);
    // The translator takes SDL's click count, not timing: 2 gives the double-click message, 3
    // falls back to a plain down, and the right button follows the same rule.
    EXPECT_EQ(Ids(t.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, 2), 0)),
              std::vector<UINT>{WM_LBUTTONDBLCLK});
    t.Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1, 2), 0);
    EXPECT_EQ(Ids(t.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, 3), 0)),
              std::vector<UINT>{WM_LBUTTONDOWN});
    t.Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1, 3), 0);
    EXPECT_EQ(Ids(t.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1, 2), 0)),
              std::vector<UINT>{WM_RBUTTONDBLCLK});

    // A hover that ends without a button held leaves at once.
    t.Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 1), 0);
    EXPECT_EQ(Ids(t.Translate(WindowEvent(SDL_WINDOWEVENT_LEAVE), 0)), std::vector<UINT>{WM_MOUSELEAVE});
    // The pointer has already been reported as leaving, so a second leave yields nothing.
    EXPECT_TRUE(t.Translate(WindowEvent(SDL_WINDOWEVENT_LEAVE), 0).empty());
}

TEST(SdlInputTranslator, FocusLossDropsHeldStateAndDeactivates) {
    SdlInputTranslator t;
    t.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6), 0);
    // Losing focus while the left button is down gives WM_KILLFOCUS then WM_ACTIVATE with
    // WA_INACTIVE, and clears the held button.
    auto lost = t.Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 0);
    ASSERT_EQ(Ids(lost), (std::vector<UINT>{WM_KILLFOCUS, WM_ACTIVATE}));
    EXPECT_EQ(lost[1].wParam, WPARAM(WA_INACTIVE));
    EXPECT_FALSE(t.ButtonsHeld());
}

TEST(SdlInputTranslator, WheelStepsAtThePointer) {
    SdlInputTranslator t;
    t.Translate(Motion(30, 40), 0);
    SDL_Event e{};
    e.wheel.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.preciseY = 1.0f;
    // The wheel message takes its point from the last motion (30,40), and KMOD_CTRL gives
    // MK_CONTROL in the low word; preciseY 1.0 becomes one WHEEL_DELTA.
    auto up = t.Translate(e, KMOD_CTRL);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(static_cast<short>(HIWORD(up[0].wParam)), WHEEL_DELTA);
    EXPECT_EQ(LOWORD(up[0].wParam), MK_CONTROL);
    EXPECT_EQ(up[0].lParam, MAKELPARAM(30, 40));
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    e.wheel.preciseY = 2.0f;
    // A flipped direction negates the step, so preciseY 2.0 gives -2 * WHEEL_DELTA.
    EXPECT_EQ(static_cast<short>(HIWORD(t.Translate(e, 0)[0].wParam)), -2 * WHEEL_DELTA);
    e.wheel.preciseY = 0.0f;  // horizontal only
    EXPECT_TRUE(t.Translate(e, 0).empty());
}

TEST(SdlInputTranslator, KeysGiveVirtualKeysAndTheCharactersWindowsWould) {
    SdlInputTranslator t;
    auto a = t.Translate(Key(SDL_KEYDOWN, SDLK_a), 0);
    ASSERT_EQ(Ids(a), std::vector<UINT>{WM_KEYDOWN});  // its text comes as SDL_TEXTINPUT
    EXPECT_EQ(a[0].wParam, WPARAM('A'));
    // The low word of lParam is the repeat count 1, and bit 30 is clear for a first press but set
    // for a repeat.
    EXPECT_EQ(a[0].lParam & 0xFFFF, 1);
    EXPECT_EQ(a[0].lParam & (1 << 30), 0);
    auto repeat = t.Translate(Key(SDL_KEYDOWN, SDLK_a, true), 0);
    EXPECT_NE(repeat[0].lParam & (1 << 30), 0);
    auto up = t.Translate(Key(SDL_KEYUP, SDLK_a), 0);
    ASSERT_EQ(Ids(up), std::vector<UINT>{WM_KEYUP});
    // Bit 31 of lParam marks the key-up transition.
    EXPECT_NE(static_cast<std::uint32_t>(up[0].lParam) & 0x80000000u, 0u);

    // Ctrl+C produces a WM_CHAR of 3 from the key itself, and Backspace a WM_CHAR of VK_BACK,
    // while Tab gives only WM_KEYDOWN.
    auto ctrlC = t.Translate(Key(SDL_KEYDOWN, SDLK_c), KMOD_LCTRL);
    ASSERT_EQ(Ids(ctrlC), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
    EXPECT_EQ(ctrlC[1].wParam, 3u);
    auto back = t.Translate(Key(SDL_KEYDOWN, SDLK_BACKSPACE), 0);
    ASSERT_EQ(Ids(back), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
    EXPECT_EQ(back[1].wParam, WPARAM(VK_BACK));
    EXPECT_EQ(Ids(t.Translate(Key(SDL_KEYDOWN, SDLK_TAB), 0)), std::vector<UINT>{WM_KEYDOWN});
    EXPECT_TRUE(t.Translate(Key(SDL_KEYDOWN, SDLK_VOLUMEUP), 0).empty());
}

TEST(SdlInputTranslator, TextAndCompositionArriveAsUtf16) {
    SdlInputTranslator t;
    // The two-byte sequence gives one UTF-16 unit and the four-byte one a surrogate pair, so three
    // WM_CHAR messages come back.
    auto text = t.Translate(Text(SDL_TEXTINPUT, "\xC3\xA9\xF0\x9F\x8E\xB5"), 0);  // é and a non-BMP note
    ASSERT_EQ(Ids(text), (std::vector<UINT>{WM_CHAR, WM_CHAR, WM_CHAR}));
    EXPECT_EQ(text[0].wParam, 0xE9u);
    EXPECT_EQ(text[1].wParam, 0xD83Cu);
    EXPECT_EQ(text[2].wParam, 0xDFB5u);

    // The first editing event opens the composition, and the composition message carries the text
    // and, in wParam, the cursor position 2.
    auto first = t.Translate(Text(SDL_TEXTEDITING, "ni", 2), 0);
    ASSERT_EQ(Ids(first), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
    EXPECT_EQ(first[1].text, u"ni");
    EXPECT_EQ(first[1].wParam, 2u);
    auto more = t.Translate(Text(SDL_TEXTEDITING, "nih", 3), 0);
    ASSERT_EQ(Ids(more), std::vector<UINT>{WM_IME_COMPOSITION});
    EXPECT_EQ(more[0].text, u"nih");
    // Text input while composing closes the composition before its characters are sent.
    auto commit = t.Translate(Text(SDL_TEXTINPUT, "\xE4\xBD\xA0"), 0);  // 你
    ASSERT_EQ(Ids(commit), (std::vector<UINT>{WM_IME_ENDCOMPOSITION, WM_CHAR}));
    EXPECT_EQ(commit[1].wParam, 0x4F60u);
    EXPECT_FALSE(t.IsComposing());

    // A composition abandoned (emptied) ends without text.
    t.Translate(Text(SDL_TEXTEDITING, "x", 1), 0);
    // An empty editing event ends the composition with no WM_CHAR.
    EXPECT_EQ(Ids(t.Translate(Text(SDL_TEXTEDITING, "", 0), 0)), std::vector<UINT>{WM_IME_ENDCOMPOSITION});
    EXPECT_FALSE(t.IsComposing());
}

}  // namespace
}  // namespace qv::ui::sdl
