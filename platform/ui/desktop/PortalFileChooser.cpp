/*
 * Shows the desktop's file chooser through the portal on a private session-bus connection and
 * turns its answer into a local path. RunPortalFileChooser subscribes OnResponse to the Request
 * object's Response signal first, then sends OpenFile or SaveFile with options built by
 * AppendOptions, AppendFilter and AppendBytes. It drains the bus and, if no answer has come yet,
 * pumps the thread's message loop on the bus fd until OnResponse fills the shared Response.
 * FileUriToPath then turns the returned URI into a path.
 */
#include "platform/ui/desktop/PortalFileChooser.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/os/Hex.h"
#include "platform/os/Log.h"
#include "platform/os/Utf.h"
#include "platform/ui/desktop/ModalWait.h"

namespace qv::desktop {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// Gives each request from this process its own token, and so its own request path, even across
// threads.
std::atomic<unsigned> g_requestCounter{0};

// Filled by OnResponse through the match's userdata; code starts nonzero so a signal whose code
// cannot be read counts as not chosen.
struct Response {
    bool arrived = false;
    unsigned code = 2;
    std::string uri;
};

// Writes one filter as (sa(us)): the name, then each pattern paired with 0. Each step runs only
// while r is non-negative, so the first sd-bus error is returned and later steps are skipped.
int AppendFilter(sd_bus_message* m, const FileFilter& filter) {
    int r = sd_bus_message_open_container(m, 'r', "sa(us)");
    if (r >= 0) r = sd_bus_message_append(m, "s", os::Utf16ToUtf8(filter.name).c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(us)");
    for (const std::u16string& pattern : filter.patterns) {
        if (r >= 0) r = sd_bus_message_append(m, "(us)", 0u, os::Utf16ToUtf8(AnyCasePattern(pattern)).c_str());
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int AppendBytes(sd_bus_message* m, const char* key, const std::string& text) {
    // Folders are byte strings with their terminating zero.
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key);
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ay");
    // c_str() guarantees the zero is in the buffer, so reading size() + 1 bytes stays in bounds.
    if (r >= 0) r = sd_bus_message_append_array(m, 'y', text.c_str(), text.size() + 1);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Writes the a{sv} options vardict. handle_token must be the token already used in the request
// path being listened on. Filters, current_name (saves only) and current_folder are added only
// when the options hold them.
int AppendOptions(sd_bus_message* m, const FileDialogOptions& options, bool save, const std::string& token) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str());
    if (r >= 0) r = sd_bus_message_append(m, "{sv}", "modal", "b", 1);
    if (r >= 0 && !options.filters.empty()) {
        r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", "filters");
        if (r >= 0) r = sd_bus_message_open_container(m, 'v', "a(sa(us))");
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sa(us))");
        for (const FileFilter& filter : options.filters) {
            if (r >= 0) r = AppendFilter(m, filter);
        }
        // Closes the filters array, the variant and the dict entry, in that order.
        for (int i = 0; i < 3 && r >= 0; ++i) r = sd_bus_message_close_container(m);
    }
    if (r >= 0 && save && !options.initialName.empty()) {
        r = sd_bus_message_append(m, "{sv}", "current_name", "s",
                                  os::Utf16ToUtf8(options.initialName).c_str());
    }
    if (r >= 0 && !options.initialFolder.empty()) {
        r = AppendBytes(m, "current_folder", os::Utf16ToUtf8(options.initialFolder));
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Reads (u response, a{sv} results) and keeps the first of results["uris"].
int OnResponse(sd_bus_message* m, void* userdata, sd_bus_error*) {
    // arrived is set before any read, so even an unreadable signal ends the wait in drain.
    auto* response = static_cast<Response*>(userdata);
    response->arrived = true;
    unsigned code = 2;
    if (sd_bus_message_read(m, "u", &code) < 0) return 0;
    response->code = code;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
    // Entries other than uris are skipped whole, so the read position stays on the next entry; a
    // read error leaves response as filled so far.
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) return 0;
        if (std::strcmp(key, "uris") == 0 && sd_bus_message_enter_container(m, 'v', "as") > 0) {
            char** uris = nullptr;
            if (sd_bus_message_read_strv(m, &uris) >= 0 && uris) {
                if (uris[0]) response->uri = uris[0];
                // read_strv hands over a null-terminated array the caller owns, so each string and
                // then the array are freed.
                for (char** u = uris; *u; ++u) free(*u);
                free(uris);
            }
            sd_bus_message_exit_container(m);
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return 0;
        }
        sd_bus_message_exit_container(m);
    }
    return 0;
}

// "x11:<hex id>", the portal's name for a parent window; empty for none.
std::string ParentWindow(unsigned long owner) {
    // For example owner 0x3a00007 gives "x11:3a00007"; 0 gives the empty string, meaning no
    // parent.
    if (!owner) return {};
    char text[32];
    std::snprintf(text, sizeof text, "x11:%lx", owner);
    return text;
}

// Flushes queued messages, such as a Close of an unanswered request, before the connection closes.
struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

}  // namespace

std::string FileUriToPath(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.substr(0, kScheme.size()) != kScheme) return {};
    uri.remove_prefix(kScheme.size());
    if (uri.empty() || uri.front() != '/') return {};  // a remote host
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        auto hex = [](char c) { return qv::os::HexDigitValue(static_cast<unsigned char>(c)); };
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

FileChooserResult RunPortalFileChooser(const FileDialogOptions& options, bool save, unsigned long owner) {
    constexpr const char* kNoBus = "no session bus for the desktop portal";
    sd_bus* raw = nullptr;
    // Failures before the portal is reached are Unavailable, not Cancelled.
    if (sd_bus_open_user(&raw) < 0) return {FileChooserResult::Unavailable, {}, kNoBus};
    std::unique_ptr<sd_bus, BusDeleter> bus(raw);

    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus.get(), &unique) < 0) return {FileChooserResult::Unavailable, {}, kNoBus};
    // The request object's path is known before the call, so its Response
    // cannot arrive before we listen for it.
    std::string sender = unique + 1;
    for (char& c : sender)
        if (c == '.') c = '_';
    const std::string token =
        "qv" + std::to_string(getpid()) + "_" + std::to_string(g_requestCounter.fetch_add(1));
    std::string handle = std::string(kPortalPath) + "/request/" + sender + "/" + token;

    Response response;
    sd_bus_slot* slot = nullptr;
    // response lives in this frame, so from here every way out releases the slot.
    if (sd_bus_match_signal(bus.get(), &slot, nullptr, handle.c_str(), kRequest, "Response", OnResponse,
                            &response) < 0) {
        return {FileChooserResult::Unavailable, {}, kNoBus};
    }

    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus.get(), &call, kPortal, kPortalPath, kChooser,
                                           save ? "SaveFile" : "OpenFile");
    if (r >= 0) {
        r = sd_bus_message_append(call, "ss", ParentWindow(owner).c_str(), os::Utf16ToUtf8(options.title).c_str());
    }
    if (r >= 0) r = AppendOptions(call, options, save, token);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // A timeout of 0 is sd-bus's default; the reply carries the request object path.
    if (r >= 0) r = sd_bus_call(bus.get(), call, 0, &error, &reply);
    sd_bus_message_unref(call);
    if (r < 0) {
        std::string missing = "no desktop portal with a FileChooser";
        if (error.name) missing += std::string(" (") + error.name + ")";
        sd_bus_error_free(&error);
        sd_bus_slot_unref(slot);
        return {FileChooserResult::Unavailable, {}, missing};
    }
    const char* actual = nullptr;
    if (sd_bus_message_read(reply, "o", &actual) >= 0 && actual && handle != actual) {
        // An older portal chose its own path: listen there instead.
        handle = actual;
        sd_bus_slot_unref(slot);
        slot = nullptr;
        sd_bus_match_signal(bus.get(), &slot, nullptr, handle.c_str(), kRequest, "Response", OnResponse,
                            &response);
    }
    sd_bus_message_unref(reply);

    // Dispatches queued messages and stops once OnResponse has run; it returns false when nothing
    // more is queued, so PumpUntil keeps waiting.
    auto drain = [&] {
        while (sd_bus_process(bus.get(), nullptr) > 0 && !response.arrived) {
        }
        return response.arrived;
    };
    // The first drain catches a Response that came in with the reply. answered is false only when
    // the loop quit before any Response.
    bool answered = drain() || PumpUntil(sd_bus_get_fd(bus.get()), drain);
    if (!answered) {
        // The result of Close is not checked; the chooser reports Cancelled either way.
        sd_bus_call_method(bus.get(), kPortal, handle.c_str(), kRequest, "Close", nullptr, nullptr, "");
    }
    sd_bus_slot_unref(slot);
    if (!answered || response.code != 0) return {FileChooserResult::Cancelled, {}, {}};
    const std::string path = FileUriToPath(response.uri);
    // A URI with a host or another scheme gives an empty path; it is logged and treated as
    // Cancelled.
    if (path.empty()) {
        QV_LOGE("the file chooser answered with no local file: %s", response.uri.c_str());
        return {FileChooserResult::Cancelled, {}, {}};
    }
    return {FileChooserResult::Chosen, os::Utf8ToUtf16(path), {}};
}

}  // namespace qv::desktop
