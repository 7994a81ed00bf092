// The command line. The conversion takes no arguments; --help and
// --version answer on standard output without touching a file, and any
// other argument is ignored, with one line on standard error.
#pragma once

#include <span>
#include <string_view>

namespace crd2f01 {

enum class Request { convert, help, version };

// What the arguments ask for; tells on standard error when some are ignored.
Request read_command_line(std::span<const char* const> arguments);

// Prints the usage or the version; the exit status: 1 when standard output
// could not take it.
int answer(Request request);

inline constexpr std::string_view USAGE =
    "Usage: crd2f01 [--help | --version]\n"
    "\n"
    "Converts the fixed-column file F05 in the current directory (atomic numbers\n"
    "and a coordinate block in bohr) into the table F01.F05 (coordinates in\n"
    "angstrom). It takes no other arguments and asks no questions.\n"
    "\n"
    "Environment (a variable of either name, in any letter case):\n"
    "  F05       another source file to read:  env F05=molecule.f05 crd2f01\n"
    "  F01.F05   another result file to write: env 'F01.F05=molecule.f01' crd2f01\n"
    "\n"
    "Exit status:\n"
    "  0  the conversion was complete and nothing was printed\n"
    "  1  a message or a failure report was printed on standard output;\n"
    "     standard error tells the file, record and columns at fault\n"
    "  killed by SIGINT (130 in a shell) after Ctrl-C\n"
    "\n"
    "See man crd2f01.\n";

} // namespace crd2f01
