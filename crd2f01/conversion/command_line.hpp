// The command line: crd2f01 [OPTION]... [SOURCE [RESULT]]. Without
// operands the run reads F05 and writes F01.F05, as it always has; an
// operand names a file instead, as it stands, and "-" as SOURCE is
// standard input. An option that is not known, or a third operand, is a
// usage error: told on standard error before any file is touched.
#pragma once

#include "crd2f01/conversion/conversion_run.hpp"

#include <span>
#include <string_view>

namespace crd2f01 {

enum class Request { convert, help, version, usage_error };

struct CommandLine {
    Request request = Request::convert;
    RunFiles files; // F05 and F01.F05 by the environment's names where no operand names one
};

// What the arguments ask for; a usage error is told on standard error.
CommandLine read_command_line(std::span<const char* const> arguments);

// Prints the usage or the version; the exit status: 1 when standard output
// could not take it.
int answer(Request request);

// What --version prints (defined where the build's version is known): the
// program's name and VERSION on its first line, then VERSION_NOTICE (the
// copyright and licence), which xyz2f05 prints after its own first line.
extern const std::string_view VERSION_TEXT;
extern const std::string_view VERSION;
extern const std::string_view VERSION_NOTICE;

// The exit status of a usage error.
inline constexpr int USAGE_ERROR_STATUS = 2;

inline constexpr std::string_view USAGE =
    "Usage: crd2f01 [OPTION]... [SOURCE [RESULT]]\n"
    "\n"
    "Converts an F05 file (atomic numbers, then a coordinate block in bohr)\n"
    "into the table F01.F05 (coordinates in angstrom). Without arguments it\n"
    "reads F05 and writes F01.F05 in the current directory; SOURCE and\n"
    "RESULT name other files, as they stand. A SOURCE of - is standard\n"
    "input; a RESULT of - is standard output (the table alone, the messages\n"
    "then going to standard error).\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of the options: every later argument is a file\n"
    "\n"
    "Environment (without arguments; either name in any letter case, the\n"
    "one spelled exactly so first):\n"
    "  F05       another source to read:  env F05=molecule.f05 crd2f01\n"
    "  F01.F05   another result to write: env 'F01.F05=molecule.f01' crd2f01\n"
    "\n"
    "Exit status:\n"
    "  0  the conversion was complete and nothing was printed\n"
    "  1  a message or a failure report was printed on standard output;\n"
    "     standard error tells the file, record and columns at fault\n"
    "  2  the command line was wrong; no file was touched\n"
    "  killed by SIGINT (130 in a shell) after Ctrl-C, and by SIGTERM,\n"
    "     SIGHUP or SIGQUIT after that signal, which standard error names\n"
    "\n"
    "Examples:\n"
    "  crd2f01 && cat F01.F05             convert F05 here, show the table\n"
    "  crd2f01 water.f05 water.f01        convert the files named\n"
    "  xyz2f05 water.xyz | crd2f01 - -    an XYZ's table on standard output\n"
    "\n"
    "See man crd2f01.\n";

} // namespace crd2f01
