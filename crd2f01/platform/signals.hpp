// The signals that end a run: whether the keyboard interrupt, or a signal
// that ends a run as it does, has arrived. HostSignals asks the process's
// own flag (os.hpp), which only a program that installed its handler sets;
// a test answers as it chooses.
#pragma once

#include "crd2f01/platform/os.hpp"

#include <string_view>

namespace crd2f01::os {

class Signals {
public:
    Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    virtual ~Signals() = default;

    // Once it has arrived, it stays.
    virtual bool interrupt_arrived() = 0;
    // Such a signal's name ("SIGTERM", "SIGHUP", "SIGQUIT"), empty for the
    // keyboard's.
    virtual std::string_view ending_signal() = 0;
};

class HostSignals : public Signals {
public:
    bool interrupt_arrived() override { return os::interrupt_arrived(); }
    std::string_view ending_signal() override { return os::ending_signal(); }
};

} // namespace crd2f01::os
