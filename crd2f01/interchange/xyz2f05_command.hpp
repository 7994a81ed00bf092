// xyz2f05 [OPTION]... [XYZ [F05]]: an XYZ file (a count, a title, then one
// "element x y z" line an atom, in angstrom) becomes an F05 that crd2f01
// converts back to the same coordinates at five decimals. Without
// operands, or with "-", it reads standard input and writes standard
// output. A plain list of "element x y z" lines, without count and title,
// is taken too.
//
// It keeps crd2f01's promises: the input is read in the memory of one line
// and one frame, and tested whole before anything is written; a result
// file is written beside the old one and takes its place only when
// complete, so an older F05 stays whole on any failure, limit or signal.
#pragma once

#include "crd2f01/platform/system.hpp"

#include <span>

namespace crd2f01::interchange {

struct CommandEnd {
    int exit_status = 0;
    // Ended by the keyboard interrupt, or by a signal that ends a run as it
    // does, once said: the process ends as the signal's default action
    // would.
    bool interrupted = false;
};

// The command on `arguments` (those after the program's name), reading,
// writing and replacing its files among the system's files, telling on its
// standard streams and stopping as its signals say. `closed` tells which
// of the process's standard streams were closed at start: an F05 for a
// closed standard output is lost, which is told, and the run fails.
CommandEnd run_xyz2f05(std::span<const char* const> arguments, os::System system,
                       os::ClosedStreams closed = {});

} // namespace crd2f01::interchange
