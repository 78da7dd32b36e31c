#pragma once
// A private D-Bus session bus for tests: a dbus-daemon of our own, stopped
// and reaped by the destructor. It starts no services on demand: only the
// peers a test runs itself are on it, whatever the machine has installed.
#include <sys/types.h>

#include <string>

namespace qv::test {

class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when dbus-daemon is not installed or did not come up.
    [[nodiscard]] bool Start();
    // The address for DBUS_SESSION_BUS_ADDRESS once started.
    const std::string& Address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
    std::string config_;  // the daemon's configuration file, removed at the end
};

}  // namespace qv::test
