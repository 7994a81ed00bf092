/*
 * Turns the arguments into one request and answers those for help or the version on standard
 * output. The caller reads the arguments first and goes on to the answer only when the request is
 * not a conversion; unknown arguments cost a note, never the run.
 */
#include "conversion/command_line.hpp"

#include "platform/os.hpp"
#include "records/diagnostic.hpp"

namespace crd2f01 {

Request read_command_line(std::span<const char* const> arguments)
{
    bool ignored = false;
    for (const std::string_view argument : arguments) {
        if (argument == "--help") {
            return Request::help;
        }
        if (argument == "--version") {
            return Request::version;
        }
        ignored = true;
    }
    // The note waits until all arguments are seen, so "x --help" gives the help without it.
    if (ignored) {
        Diagnostic note;
        note.start({}).put("arguments are ignored:");
        for (const std::string_view argument : arguments) {
            note.put(" ").quoted(argument);
        }
        note.put("; crd2f01 reads F05 in the current directory, and the environment variable F05 names "
                 "another file, as in: env F05=molecule.f05 crd2f01");
        os::write_stderr(note.line());
    }
    return Request::convert;
}

int answer(Request request)
{
    // Any request but version gets the usage text.
    const std::string_view text =
        request == Request::version ? std::string_view("crd2f01 " CRD2F01_VERSION "\n") : USAGE;
    const SystemError error = os::write_stdout(text);
    if (error == SystemError::none) {
        return 0;
    }
    // An answer nobody got is no success.
    Diagnostic lost;
    lost.start("standard output").put("write: ").put(system_error_text(error));
    os::write_stderr(lost.line());
    return 1;
}

} // namespace crd2f01
