/*
 * Inspects and drives an X display from a test through one connection. MappedWindows is the core:
 * it walks the root's viewable children, finds the program's own window inside any frame a window
 * manager added, and reports its title and screen rectangle; FindWindow, WindowId and the Wait
 * methods poll it. Grab reads screen pixels, which SaveShot and SaveZoomedShot write as PNG files
 * under the artifacts folder. Pointer and key input go through XTest, and some methods end with a
 * round trip so the server has acted before they return.
 */
#include "tests/support/desktop/XClient.h"

#include <cairo.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/support/desktop/XvfbServer.h"

namespace qv::test {
namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <typename Pred>
bool Within(int timeoutMs, Pred pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (pred()) return true;
        Sleep(20);
    } while (std::chrono::steady_clock::now() < end);
    return pred();
}

// Shots taken under a window manager go to a folder named after it, beside
// those taken without one.
std::filesystem::path ArtifactPath(const std::string& relativePath) {
    // With no window manager requested, the name part is empty and the shot goes straight under
    // QV_ARTIFACTS_DIR.
    const std::string wm = RequestedWindowManager();
    return std::filesystem::path(QV_ARTIFACTS_DIR) / (wm.empty() ? "" : wm) / relativePath;
}

}  // namespace

// True when the popup's left edge meets the item's right side, or its right edge meets the item's
// left side, within slack pixels, and its top is no more than slack below the item's top while its
// bottom is below that top. With slack 4, a popup at x 152 counts as right of an item whose
// Right() is 150.
bool OpensBeside(const ScreenRect& popup, const ScreenRect& item, int slack) {
    const bool right = std::abs(popup.x - item.Right()) <= slack;
    const bool left = std::abs(popup.Right() - item.x) <= slack;
    const bool level = popup.y <= item.y + slack && popup.Bottom() > item.y;
    return (right || left) && level;
}

XClient::XClient(const std::string& display) : m_conn(xcb_connect(display.c_str(), nullptr)) {
    // m_root stays 0 when the connection failed.
    if (Connected()) m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
}

XClient::~XClient() { xcb_disconnect(m_conn); }

xcb_atom_t XClient::Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        m_conn, xcb_intern_atom(m_conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// Prefers _NET_WM_NAME and falls back to WM_NAME; only 8-bit data is taken, up to 256 longs, and
// an empty result means neither property gave any text.
std::string XClient::Title(xcb_window_t w) {
    for (xcb_atom_t property : {Atom("_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        auto* reply = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string title;
        if (reply && reply->format == 8)
            title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        if (!title.empty()) return title;
    }
    return {};
}

// A window manager puts each top-level window into a frame of its own; the
// window the program made is the one in the frame that carries WM_STATE.
xcb_window_t XClient::ClientIn(xcb_window_t frame, int depth) {
    // A length of 0 fetches only the property's type, which is enough to tell whether WM_STATE is
    // present. The search is depth-first and goes depth levels down; with depth 0 only frame
    // itself is tested.
    auto* state = xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, frame, Atom("WM_STATE"), XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
                                         nullptr);
    const bool isClient = state && state->type != XCB_NONE;
    std::free(state);
    if (isClient || depth == 0) return isClient ? frame : XCB_NONE;
    xcb_window_t found = XCB_NONE;
    auto* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, frame), nullptr);
    if (!tree) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) found = ClientIn(children[i], depth - 1);
    std::free(tree);
    return found;
}

// The server lists children from bottom to top in stacking order, so the results keep that order.
// Where no window with WM_STATE lies within three levels, the top-level window itself is reported,
// as happens without a window manager.
std::vector<XClient::Window> XClient::MappedWindows() {
    std::vector<Window> windows;
    auto* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr);
    if (!tree) return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t top = children[i];
        auto* attrs = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, top), nullptr);
        const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attrs);
        if (!viewable) continue;
        const xcb_window_t client = ClientIn(top, 3);
        const xcb_window_t w = client != XCB_NONE ? client : top;
        auto* geometry = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr);
        // Geometry is relative to the parent, which is the frame under a window manager, so the
        // origin is translated to root coordinates.
        auto* at = xcb_translate_coordinates_reply(m_conn, xcb_translate_coordinates(m_conn, w, m_root, 0, 0), nullptr);
        if (geometry && at) windows.push_back({Title(w), {at->dst_x, at->dst_y, geometry->width, geometry->height}, w});
        std::free(geometry);
        std::free(at);
    }
    std::free(tree);
    return windows;
}

std::optional<ScreenRect> XClient::FindWindow(const std::string& title) {
    // When titles repeat, the lowest match in stacking order wins.
    for (const Window& w : MappedWindows())
        if (w.title == title) return w.rect;
    return std::nullopt;
}

std::optional<xcb_window_t> XClient::WindowId(const std::string& title) {
    for (const Window& w : MappedWindows())
        if (w.title == title) return w.id;
    return std::nullopt;
}

std::vector<std::uint32_t> XClient::Property(xcb_window_t w, const char* name) {
    auto* reply = xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, w, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
    std::vector<std::uint32_t> items;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

std::string XClient::PropertyType(xcb_window_t w, const char* name) {
    // A length of 0 reads only the type, whose atom name is returned; the result is empty when the
    // property is absent.
    auto* reply = xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
                                         nullptr);
    const xcb_atom_t type = reply ? reply->type : XCB_NONE;
    std::free(reply);
    if (type == XCB_NONE) return {};
    auto* atomName = xcb_get_atom_name_reply(m_conn, xcb_get_atom_name(m_conn, type), nullptr);
    std::string text;
    if (atomName) text.assign(xcb_get_atom_name_name(atomName), static_cast<std::size_t>(xcb_get_atom_name_name_length(atomName)));
    std::free(atomName);
    return text;
}

bool XClient::HasAtom(xcb_window_t w, const char* property, const char* atom) {
    const std::vector<std::uint32_t> items = Property(w, property);
    return std::find(items.begin(), items.end(), Atom(atom)) != items.end();
}

std::vector<std::string> XClient::IconSizes(xcb_window_t w) {
    const std::vector<std::uint32_t> data = Property(w, "_NET_WM_ICON");
    std::vector<std::string> sizes;
    // _NET_WM_ICON holds width, height and then width × height pixels for each image. For a 16x16
    // image followed by a 32x32 one, i goes 0, 258 and 1284, giving "16x16" and "32x32"; the loop
    // ends when fewer than two words remain.
    for (std::size_t i = 0; i + 2 <= data.size(); i += 2 + std::size_t(data[i]) * data[i + 1])
        sizes.push_back(std::to_string(data[i]) + "x" + std::to_string(data[i + 1]));
    return sizes;
}

std::optional<ScreenRect> XClient::WaitForWindow(const std::string& title, int timeoutMs) {
    // A new window is placed after it maps: wait until it stays put.
    std::optional<ScreenRect> found;
    std::optional<ScreenRect> last;
    int steady = 0;
    // The rectangle must match the previous poll five times in a row, six sightings about 20 ms
    // apart; a window that keeps moving or vanishes resets the count, and a window that never
    // settles gives nothing.
    Within(timeoutMs, [&] {
        found = FindWindow(title);
        const bool same = found && last && found->x == last->x && found->y == last->y &&
                          found->width == last->width && found->height == last->height;
        steady = same ? steady + 1 : 0;
        last = found;
        return steady >= 5;
    });
    return steady >= 5 ? found : std::nullopt;
}

bool XClient::WaitUntilGone(const std::string& title, int timeoutMs) {
    return Within(timeoutMs, [&] { return !FindWindow(title); });
}

// A popup here is an untitled mapped window narrower than 400 pixels and at least minHeight tall
// whose rectangle equals none in besides. The topmost such window is kept, since later ones in
// stacking order overwrite found, and it must then hold still as in WaitForWindow.
std::optional<ScreenRect> XClient::WaitForPopup(int minHeight, const std::vector<ScreenRect>& besides, int timeoutMs) {
    auto same = [](const ScreenRect& a, const ScreenRect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    std::optional<ScreenRect> found;
    std::optional<ScreenRect> last;
    int steady = 0;
    Within(timeoutMs, [&] {
        found.reset();
        for (const Window& w : MappedWindows()) {
            const bool known = std::any_of(besides.begin(), besides.end(), [&](const ScreenRect& b) { return same(b, w.rect); });
            if (w.title.empty() && w.rect.width < 400 && w.rect.height >= minHeight && !known) found = w.rect;
        }
        steady = found && last && same(*found, *last) ? steady + 1 : 0;
        last = found;
        return steady >= 5;
    });
    return steady >= 5 ? found : std::nullopt;
}

// The plane mask of all ones reads every bit; each pixel is one 32-bit word, and the mask keeps
// 0x00RRGGBB. An empty vector means no reply came.
std::vector<std::uint32_t> XClient::Grab(const ScreenRect& rc) {
    auto* reply = xcb_get_image_reply(
        m_conn,
        xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<std::int16_t>(rc.x),
                      static_cast<std::int16_t>(rc.y), static_cast<std::uint16_t>(rc.width),
                      static_cast<std::uint16_t>(rc.height), ~0u),
        nullptr);
    std::vector<std::uint32_t> pixels;
    if (!reply) return pixels;
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    const auto count = static_cast<std::size_t>(xcb_get_image_data_length(reply)) / 4;
    for (std::size_t i = 0; i < count; ++i) pixels.push_back(data[i] & 0xFFFFFF);
    std::free(reply);
    return pixels;
}

bool XClient::SaveShot(const ScreenRect& rc, const std::string& relativePath, int colours) {
    std::vector<std::uint32_t> pixels;
    // Waits up to 5 s for at least colours distinct values, so that a window not yet painted is
    // not saved; the shot goes ahead even if that count is never reached.
    Within(5000, [&] {
        pixels = Grab(rc);
        return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size() >= static_cast<std::size_t>(colours);
    });
    Sleep(200);  // the last partial repaints
    pixels = Grab(rc);
    // Fewer or more pixels than width × height mean the grab did not cover the rectangle, and
    // nothing is written.
    if (pixels.size() != static_cast<std::size_t>(rc.width) * rc.height) return false;
    const std::filesystem::path path = ArtifactPath(relativePath);
    std::filesystem::create_directories(path.parent_path());
    // CAIRO_FORMAT_RGB24 takes one 32-bit word per pixel with the top byte unused, so the grabbed
    // words are used as they are, with a stride of four bytes per pixel.
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                             CAIRO_FORMAT_RGB24, rc.width, rc.height, rc.width * 4);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool XClient::SaveZoomedShot(const ScreenRect& rc, const std::string& relativePath, int zoom) {
    const std::vector<std::uint32_t> pixels = Grab(rc);
    if (pixels.size() != static_cast<std::size_t>(rc.width) * rc.height || zoom < 1) return false;
    const int width = rc.width * zoom;
    const int height = rc.height * zoom;
    std::vector<std::uint32_t> zoomed(static_cast<std::size_t>(width) * height);
    // Nearest-neighbour scaling turns each source pixel into a zoom × zoom block. With zoom 3,
    // output pixel (7, 4) takes source pixel (2, 1).
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            zoomed[static_cast<std::size_t>(y) * width + x] = pixels[static_cast<std::size_t>(y / zoom) * rc.width + x / zoom];
    const std::filesystem::path path = ArtifactPath(relativePath);
    std::filesystem::create_directories(path.parent_path());
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(zoomed.data()),
                                                             CAIRO_FORMAT_RGB24, width, height, width * 4);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

void XClient::PaintRoot(std::uint32_t rgb) {
    // A width and height of 0 in ClearArea reach to the window's edges, so the whole root is
    // repainted in the new background.
    xcb_change_window_attributes(m_conn, m_root, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(m_conn, 0, m_root, 0, 0, 0, 0);
    xcb_flush(m_conn);
}

void XClient::Drag(int x, int y, int dx, int dy) {
    MoveTo(x, y);
    Sleep(50);
    xcb_test_fake_input(m_conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_conn);
    Sleep(50);
    // Ten motion steps with pauses let the client see a drag in progress. From x 100 with dx 55
    // the pointer goes to 105, 111 and so on, ending exactly at 155 because the last step is dx ×
    // 10 / 10.
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
        MoveTo(x + dx * i / kSteps, y + dy * i / kSteps);
        Sleep(30);
    }
    xcb_test_fake_input(m_conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_conn);
    Sleep(50);
}

void XClient::MoveTo(int x, int y) {
    // Absolute motion to (x, y) in root coordinates; the flush sends it at once.
    xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    xcb_flush(m_conn);
}

// Press and release carry no position and act where MoveTo put the pointer; the pauses give the
// client time to see each event.
void XClient::Click(int x, int y, int button) {
    MoveTo(x, y);
    Sleep(50);
    const auto detail = static_cast<std::uint8_t>(button);
    xcb_test_fake_input(m_conn, XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_conn);
    Sleep(30);
    xcb_test_fake_input(m_conn, XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_conn);
    Sleep(50);
}

void XClient::ClickThenMoveTo(int x, int y, int toX, int toY) {
    MoveTo(x, y);
    Sleep(50);
    xcb_test_fake_input(m_conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_conn);
    Sleep(30);
    // The server takes both in order, so the release is where the item is.
    xcb_test_fake_input(m_conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    MoveTo(toX, toY);
    Sleep(50);
}

// Searches the whole keyboard map for the keysym. Index i belongs to keycode min_keycode + i /
// keysyms_per_keycode, so with 2 per keycode and a minimum of 8, i 21 gives 18. Returns 0 when the
// keysym is not mapped or no reply came.
std::uint8_t XClient::Keycode(std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    auto* reply = xcb_get_keyboard_mapping_reply(
        m_conn, xcb_get_keyboard_mapping(m_conn, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
        nullptr);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
    std::uint8_t code = 0;
    for (int i = 0; i < count && !code; ++i)
        if (syms[i] == keysym) code = static_cast<std::uint8_t>(setup->min_keycode + i / reply->keysyms_per_keycode);
    std::free(reply);
    return code;
}

void XClient::Tap(const std::vector<std::uint32_t>& held, std::uint32_t key) {
    auto fake = [this](std::uint8_t type, std::uint32_t keysym) {
        xcb_test_fake_input(m_conn, type, Keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    // Held keys go down in the order given and come up in reverse, around one press and release of
    // key.
    for (std::uint32_t h : held) fake(XCB_KEY_PRESS, h);
    fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_RELEASE, key);
    for (auto h = held.rbegin(); h != held.rend(); ++h) fake(XCB_KEY_RELEASE, *h);
    // A round trip: the server has handled the requests before it answers.
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

bool XClient::Focus(const std::string& title) {
    const std::optional<xcb_window_t> w = WindowId(title);
    if (!w) return false;
    // PointerRoot is the revert-to target, and the round trip that follows makes the focus change
    // take effect before Focus returns.
    xcb_set_input_focus(m_conn, XCB_INPUT_FOCUS_POINTER_ROOT, *w, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    return true;
}

void XClient::FocusDesktop() {
    // Focus set to PointerRoot follows the pointer, so keys go to whatever window is under it
    // rather than to one fixed window.
    xcb_set_input_focus(m_conn, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

}  // namespace qv::test
