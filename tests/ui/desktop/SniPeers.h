/*
 * Stands in for the tray host's side of StatusNotifierItem traffic, all over the sd-bus user bus.
 * FakeWatcher owns the watcher name and records RegisterStatusNotifierItem calls; TrayHost makes a
 * host's method and property calls to an item; MenuClient reads and drives the dbusmenu an item
 * points to; SignalCounter counts matching signals. FakeWatcher and SignalCounter each dispatch
 * their bus on a background thread that wakes at least every 20 ms to check a stop flag, handing
 * results to the test's thread through a mutex or an atomic. TrayHost and MenuClient make blocking
 * calls on the caller's thread, and ScopedEnv sets a variable and puts the old value back.
 */
#pragma once
// The other side of the tray for tests on a private session bus: the tray
// host's watcher that items register with, and the host's calls to an item.
// Both talk to the bus of DBUS_SESSION_BUS_ADDRESS when constructed.
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace qv::test {


// A tray host's watcher on the private bus: records the items that register.
class FakeWatcher {
public:
    // If the bus cannot be opened, no object or thread is set up and Ok() stays false.
    FakeWatcher() {
        if (sd_bus_open_user(&bus_) < 0) return;
        // Static because sd-bus keeps pointing at the vtable while the object is registered;
        // `this` is passed as the userdata OnRegister receives.
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", OnRegister, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        // With no slot the registration is tied to the bus and lasts until the bus is closed.
        sd_bus_add_object_vtable(bus_, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                 vtable, this);
        // Ok() reflects only the name request; with flags 0 a name already owned by another
        // connection is not taken over and the request fails.
        ok_ = sd_bus_request_name(bus_, "org.kde.StatusNotifierWatcher", 0) >= 0;
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                // Dispatches messages until none are left, then waits at most 20 ms (the timeout
                // is in microseconds), so stop_ is noticed soon after the destructor sets it.
                if (sd_bus_process(bus_, nullptr) > 0) continue;
                sd_bus_wait(bus_, 20'000);
            }
        });
    }
    ~FakeWatcher() {
        // Nothing wakes sd_bus_wait early, so join can take up to the 20 ms timeout.
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        // Closed only after join, so the thread no longer uses the bus.
        sd_bus_flush_close_unref(bus_);
    }
    bool Ok() const { return ok_; }
    // A copy taken under the lock, safe to read while OnRegister appends on the other thread.
    std::vector<std::string> Items() {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_;
    }
    // Waits up to timeoutMs for at least count registrations.
    bool WaitForItems(std::size_t count, int timeoutMs) {
        // Polls every 10 ms, counting sleeps rather than clock time; with timeoutMs 25 it checks
        // at 0, 10, 20 and 30 and gives up at the fourth check if still short.
        for (int waited = 0; Items().size() < count; waited += 10) {
            if (waited >= timeoutMs) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    // Runs on the watcher thread; the name points into the message, so it is copied into items_,
    // duplicates included, before the message is released.
    static int OnRegister(sd_bus_message* m, void* self, sd_bus_error*) {
        const char* name = nullptr;
        if (sd_bus_message_read(m, "s", &name) >= 0) {
            auto* watcher = static_cast<FakeWatcher*>(self);
            std::lock_guard<std::mutex> lock(watcher->mutex_);
            watcher->items_.push_back(name);
        }
        // Replies even when the argument cannot be read, so the registering item still gets a
        // successful empty reply.
        return sd_bus_reply_method_return(m, "");
    }

    sd_bus* bus_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> items_;
};

// A tray host's side of the conversation with an item.
class TrayHost {
public:
    TrayHost() { sd_bus_open_user(&bus_); }
    ~TrayHost() { sd_bus_flush_close_unref(bus_); }

    // Calls a method on the item's /StatusNotifierItem object with the fixed int pair (10, 20);
    // only whether the call succeeded is reported, the error being freed.
    bool Call(const std::string& item, const char* method) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(bus_, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                         method, &error, nullptr, "ii", 10, 20);
        sd_bus_error_free(&error);
        return r >= 0;
    }
    std::string Text(const std::string& item, const char* property) {
        char* text = nullptr;
        sd_bus_get_property_string(bus_, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                   property, nullptr, &text);
        std::string result = text ? text : "<none>";
        std::free(text);
        return result;
    }
    // The pixmaps of IconPixmap as (width, height, bytes); nullopt when the
    // property cannot be read.
    using PixmapData = std::tuple<int, int, std::vector<std::uint8_t>>;
    std::optional<std::vector<PixmapData>> Pixmaps(const std::string& item) {
        sd_bus_message* reply = nullptr;
        // The property must have type a(iiay), an array of (width, height, bytes) structs; a
        // missing property or another type is a failure.
        if (sd_bus_get_property(bus_, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                "IconPixmap", nullptr, &reply, "a(iiay)") < 0) {
            return std::nullopt;
        }
        std::vector<PixmapData> result;
        int w = 0, h = 0;
        const void* data = nullptr;
        std::size_t size = 0;
        if (sd_bus_message_enter_container(reply, 'a', "(iiay)") >= 0) {
            // Each step enters one struct, reads width, height and the byte array, then leaves it;
            // entering returns 0 at the array's end, and any failed step stops the loop while
            // keeping the pixmaps already read.
            while (sd_bus_message_enter_container(reply, 'r', "iiay") > 0 &&
                   sd_bus_message_read(reply, "ii", &w, &h) >= 0 &&
                   sd_bus_message_read_array(reply, 'y', &data, &size) >= 0 &&
                   sd_bus_message_exit_container(reply) >= 0) {
                // data points into the reply, so the bytes are copied before the reply is
                // released.
                const auto* bytes = static_cast<const std::uint8_t*>(data);
                result.emplace_back(w, h, std::vector<std::uint8_t>(bytes, bytes + size));
            }
        }
        sd_bus_message_unref(reply);
        return result;
    }
    // Asks the bus daemon whether any connection owns the name; a failed call also yields false.
    bool HasOwner(const std::string& name) {
        int has = 0;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", nullptr, &reply, "s", name.c_str()) >= 0) {
            sd_bus_message_read(reply, "b", &has);
        }
        sd_bus_message_unref(reply);
        return has != 0;
    }

private:
    sd_bus* bus_ = nullptr;
};

// A tray host's dbusmenu client: reads the menu an item names in its Menu
// property and sends it the host's events.
class MenuClient {
public:
    struct Entry {
        int id = 0;
        std::string label;
        bool enabled = true;
        std::string type;  // "separator" or empty
        // Defaulted equality lets a test compare whole layouts entry by entry.
        bool operator==(const Entry&) const = default;
    };

    // The Menu object path is read once here; if that fails path_ stays empty and Layout returns
    // nullopt.
    explicit MenuClient(const std::string& item) : item_(item) {
        sd_bus_open_user(&bus_);
        sd_bus_message* reply = nullptr;
        if (sd_bus_get_property(bus_, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Menu",
                                nullptr, &reply, "o") >= 0) {
            const char* p = nullptr;
            if (sd_bus_message_read(reply, "o", &p) >= 0 && p) path_ = p;
        }
        sd_bus_message_unref(reply);
    }
    ~MenuClient() { sd_bus_flush_close_unref(bus_); }
    const std::string& Path() const { return path_; }

    // The root's children in order, and the layout's revision; nullopt when
    // the call fails.
    std::optional<std::pair<unsigned, std::vector<Entry>>> Layout() {
        sd_bus_message* reply = nullptr;
        // GetLayout with parent 0, depth -1 and no property names asks for the whole tree with
        // every property.
        if (path_.empty() || sd_bus_call_method(bus_, item_.c_str(), path_.c_str(), "com.canonical.dbusmenu",
                                                "GetLayout", nullptr, &reply, "iias", 0, -1, 0) < 0) {
            return std::nullopt;
        }
        unsigned revision = 0;
        std::vector<Entry> entries;
        int rootId = -1;
        // The reply is the revision, then the root as (ia{sv}av): its id, its properties (skipped)
        // and an array of variants each holding a child of the same shape.
        bool ok = sd_bus_message_read(reply, "u", &revision) >= 0 &&
                  sd_bus_message_enter_container(reply, 'r', "ia{sv}av") >= 0 &&
                  sd_bus_message_read(reply, "i", &rootId) >= 0 && sd_bus_message_skip(reply, "a{sv}") >= 0 &&
                  sd_bus_message_enter_container(reply, 'a', "v") >= 0;
        // Each child's own children are skipped as av, so only the root's direct children are
        // returned, in order.
        while (ok && sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)") > 0) {
            Entry entry;
            ok = sd_bus_message_enter_container(reply, 'r', "ia{sv}av") >= 0 &&
                 sd_bus_message_read(reply, "i", &entry.id) >= 0 && ReadProperties(reply, entry) &&
                 sd_bus_message_skip(reply, "av") >= 0 && sd_bus_message_exit_container(reply) >= 0 &&
                 sd_bus_message_exit_container(reply) >= 0;
            entries.push_back(entry);
        }
        sd_bus_message_unref(reply);
        // Any failed step, or a root whose id is not 0, makes the whole layout a failure.
        if (!ok || rootId != 0) return std::nullopt;
        return std::make_pair(revision, entries);
    }
    // Sends an event ("clicked", "opened", ...) to an entry.
    bool Event(int id, const char* event) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(bus_, item_.c_str(), path_.c_str(), "com.canonical.dbusmenu", "Event",
                                         &error, nullptr, "isvu", id, event, "i", 0, 0u);
        sd_bus_error_free(&error);
        return r >= 0;
    }
    // AboutToShow's answer; nullopt when the call fails.
    std::optional<bool> AboutToShow(int id) {
        sd_bus_message* reply = nullptr;
        int update = 0;
        const int r = sd_bus_call_method(bus_, item_.c_str(), path_.c_str(), "com.canonical.dbusmenu", "AboutToShow",
                                         nullptr, &reply, "i", id);
        // A failed read leaves update at 0, so the answer is false.
        if (r >= 0) sd_bus_message_read(reply, "b", &update);
        sd_bus_message_unref(reply);
        if (r < 0) return std::nullopt;
        return update != 0;
    }

private:
    // Fills label, type and enabled from an a{sv} dictionary and skips every other key; false when
    // a key cannot be read, skipped or left.
    static bool ReadProperties(sd_bus_message* m, Entry& entry) {
        if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* name = nullptr;
            if (sd_bus_message_read(m, "s", &name) < 0) return false;
            const std::string key = name;
            const char* text = nullptr;
            int flag = 0;
            // text points into the message, so it is copied into the entry at once.
            if (key == "label" && sd_bus_message_read(m, "v", "s", &text) >= 0) {
                entry.label = text;
            } else if (key == "type" && sd_bus_message_read(m, "v", "s", &text) >= 0) {
                entry.type = text;
            } else if (key == "enabled" && sd_bus_message_read(m, "v", "b", &flag) >= 0) {
                entry.enabled = flag != 0;
            } else if (sd_bus_message_skip(m, "v") < 0) {
                return false;
            }
            if (sd_bus_message_exit_container(m) < 0) return false;
        }
        return sd_bus_message_exit_container(m) >= 0;
    }

    sd_bus* bus_ = nullptr;
    std::string item_;
    std::string path_;
};

// Watches a bus for a signal of an interface; counts what arrives.
class SignalCounter {
public:
    SignalCounter(const char* interface, const char* member) {
        sd_bus_open_user(&bus_);
        // A null sender, path or interface/member matches any value; the handler gets `this` as
        // userdata.
        sd_bus_match_signal(bus_, nullptr, nullptr, nullptr, interface, member, OnSignal, this);
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                if (sd_bus_process(bus_, nullptr) > 0) continue;
                sd_bus_wait(bus_, 20'000);
            }
        });
    }
    ~SignalCounter() {
        stop_.store(true);
        thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    bool WaitFor(int count, int timeoutMs) {
        // Same 10 ms polling as FakeWatcher::WaitForItems, counting sleeps rather than clock time.
        for (int waited = 0; count_.load() < count; waited += 10) {
            if (waited >= timeoutMs) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    int Count() const { return count_.load(); }

private:
    // Runs on the counter's thread and counts each matching signal without reading it; returning 0
    // leaves the message to other handlers.
    static int OnSignal(sd_bus_message*, void* self, sd_bus_error*) {
        ++static_cast<SignalCounter*>(self)->count_;
        return 0;
    }

    sd_bus* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::thread thread_;
};

// Sets an environment variable for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // A variable set to an empty string is saved and restored as empty, not unset.
        if (const char* old = std::getenv(name)) saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // The caller's pointer is kept, so the name string must outlive this object.
    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace qv::test
