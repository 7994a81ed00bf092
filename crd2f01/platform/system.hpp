// What a run asks of the system, by job: its files, its console and the
// signals that end it. Whoever starts a run owns the three and hands them
// down; HostSystem holds the process's own.
#pragma once

#include "crd2f01/platform/files.hpp"
#include "crd2f01/platform/signals.hpp"
#include "crd2f01/platform/standard_streams.hpp"

namespace crd2f01::os {

struct System {
    Files& files;
    StandardStreams& streams;
    Signals& signals;
};

class HostSystem {
public:
    HostFiles files;
    HostStreams streams;
    HostSignals signals;
    operator System() { return {files, streams, signals}; }
};

} // namespace crd2f01::os
