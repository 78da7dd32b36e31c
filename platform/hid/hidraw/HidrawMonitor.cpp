/*
 * Watches udev for hidraw nodes arriving and leaving and reports them as device paths on a thread
 * of its own. Start creates the udev context, a netlink monitor filtered to hidraw, and a stop
 * eventfd. The constructor records the nodes already present and only then starts the thread,
 * which polls the stop event and the monitor. The destructor signals the eventfd and joins the
 * thread before releasing the udev objects.
 */
#include "platform/hid/hidraw/HidrawMonitor.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/os/AltSignalStack.h"
#include "platform/os/Log.h"

namespace qv::hid {

std::unique_ptr<HidrawMonitor> HidrawMonitor::Start(PnpCallback callback) {
    udev* context = udev_new();
    if (!context) {
        QV_LOGE("udev_new failed");
        return nullptr;
    }
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        QV_LOGE("udev monitor unavailable");
        // Each failure path releases what has been created so far, because nothing owns these
        // objects until the constructor runs.
        if (monitor) udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    os::UniqueFd stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stopFd) {
        udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::unique_ptr<HidrawMonitor>(new HidrawMonitor(std::move(callback), context, monitor, std::move(stopFd)));
}

HidrawMonitor::HidrawMonitor(PnpCallback callback, udev* context, udev_monitor* monitor, os::UniqueFd stopFd)
    : m_callback(std::move(callback)), m_udev(context), m_monitor(monitor), m_stopFd(std::move(stopFd)) {
    // Filling m_paths before the thread starts means a node present at start still reports its
    // path when removed, and the map is touched only by the thread from then on.
    RememberPresentNodes();
    m_thread = std::thread([this] { Run(); });
}

HidrawMonitor::~HidrawMonitor() {
    const std::uint64_t one = 1;
    // The write wakes the thread's poll; the join must finish before the unrefs below, because Run
    // and HandleEvent still use m_monitor.
    [[maybe_unused]] ssize_t n = write(m_stopFd.Get(), &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
    udev_monitor_unref(m_monitor);
    udev_unref(m_udev);
}

void HidrawMonitor::RememberPresentNodes() {
    udev_enumerate* list = udev_enumerate_new(m_udev);
    if (!list) return;
    if (udev_enumerate_add_match_subsystem(list, "hidraw") >= 0 &&
        udev_enumerate_scan_devices(list) >= 0) {
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list)) {
            udev_device* dev = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
            if (!dev) continue;
            if (auto info = HidrawDeviceInfo(dev)) m_paths[udev_device_get_sysname(dev)] = info->path;
            udev_device_unref(dev);
        }
    }
    udev_enumerate_unref(list);
}

void HidrawMonitor::Run() {
    const os::AltSignalStack altStack;
    pollfd fds[2] = {{m_stopFd.Get(), POLLIN, 0}, {udev_monitor_get_fd(m_monitor), POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            QV_LOGE("poll failed (errno %d)", errno);
            return;
        }
        // The stop event is checked first, so a stop ends the loop even when a udev event is also
        // ready.
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) HandleEvent();
    }
}

void HidrawMonitor::HandleEvent() {
    udev_device* dev = udev_monitor_receive_device(m_monitor);
    if (!dev) return;
    const char* action = udev_device_get_action(dev);
    const char* name = udev_device_get_sysname(dev);
    if (action && name) {
        if (std::strcmp(action, "add") == 0) {
            // An added node whose parent has no usable HID_ID is neither remembered nor reported.
            if (auto info = HidrawDeviceInfo(dev)) {
                m_paths[name] = info->path;
                if (m_callback) m_callback(false, info->path);
            }
        } else if (std::strcmp(action, "remove") == 0) {
            auto it = m_paths.find(name);
            // Only nodes seen at start or in an earlier add are reported; the path is copied
            // before erase so it outlives the map entry.
            if (it != m_paths.end()) {
                const std::u16string path = it->second;
                m_paths.erase(it);
                if (m_callback) m_callback(true, path);
            }
        }
    }
    udev_device_unref(dev);
}

}  // namespace qv::hid
