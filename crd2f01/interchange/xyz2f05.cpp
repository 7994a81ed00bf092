// xyz2f05 [OPTION]... [XYZ [F05]]: see xyz2f05_command.hpp.
#include "crd2f01/interchange/xyz2f05_command.hpp"

int main(int argc, char** argv)
{
    using namespace crd2f01;
    // Comes before any file is opened, which could otherwise take a closed stream's descriptor.
    const os::ClosedStreams closed = os::open_closed_standard_streams();
    os::install_signal_actions();
    os::HostSystem host;
    // With argc 0 the span is empty; argc - 1 would wrap to a huge size.
    const interchange::CommandEnd end =
        interchange::run_xyz2f05({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, host, closed);
    // An interrupted run carries status 1, but the caller should see the signal.
    if (end.interrupted) {
        os::die_by_interrupt();
    }
    return end.exit_status;
}
