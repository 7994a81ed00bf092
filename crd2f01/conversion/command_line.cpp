/*
 * Turns the program's arguments into a request and the names of its two files, and answers the
 * requests that need no conversion. Arguments are taken from left to right, and the first one that
 * asks for help or the version, or that is wrong, settles the outcome and drops the operands
 * before it. A usage error is told on standard error as soon as it is met, while help and version
 * are only returned, for answer() to print later.
 */
#include "crd2f01/conversion/command_line.hpp"

#include "crd2f01/platform/os.hpp"
#include "crd2f01/records/diagnostic.hpp"

namespace crd2f01 {

// The header's extern declarations give these constants external linkage, which constexpr alone
// would not.
constexpr std::string_view VERSION_TEXT =
    "crd2f01 " CRD2F01_VERSION "\n"
    "Copyright (c) 2026 the crd2f01 authors.\n"
    "License MIT <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
constexpr std::string_view VERSION = CRD2F01_VERSION;
constexpr std::string_view VERSION_NOTICE = VERSION_TEXT.substr(VERSION_TEXT.find('\n') + 1);

namespace {

CommandLine only(Request request)
{
    CommandLine line;
    line.request = request;
    return line;
}

CommandLine usage_error(std::string_view what, std::string_view argument = {})
{
    Diagnostic line;
    line.start().put(what);
    if (!argument.empty()) {
        line.put(" '").name(argument).put("'");
    }
    os::write_stderr(line.line());
    os::write_stderr(std::string_view("Try 'crd2f01 --help'.\n"));
    return only(Request::usage_error);
}

} // namespace

CommandLine read_command_line(std::span<const char* const> arguments)
{
    CommandLine line;
    bool options_ended = false;
    int operands = 0;
    for (const std::string_view argument : arguments) {
        // A lone "-" is too short to be an option and counts as an operand; after "--", so does
        // "-x".
        if (!options_ended && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                options_ended = true;
            } else if (argument == "-h" || argument == "--help") {
                // Thus "--help --bad" shows the help, while "--bad --help" is a usage error.
                return only(Request::help);
            } else if (argument == "-V" || argument == "--version") {
                return only(Request::version);
            } else {
                return usage_error("unknown option", argument);
            }
            continue;
        }
        ++operands;
        if (operands == 1) {
            line.files.source = {argument, argument == "-" ? Naming::standard_input : Naming::as_given};
        } else if (operands == 2) {
            line.files.result = {argument, argument == "-" ? Naming::standard_output : Naming::as_given};
        } else {
            return usage_error("too many arguments");
        }
    }
    return line;
}

int answer(Request request)
{
    const std::string_view text = request == Request::version ? VERSION_TEXT : USAGE;
    // A broken pipe or a file-size limit fails the write, which is told,
    // instead of ending the process unsaid; the run's signal actions are
    // not needed for one write.
    os::ignore_write_signals();
    const SystemError error = os::write_stdout(text);
    if (error == SystemError::none) {
        return 0;
    }
    // An answer nobody got is no success.
    Diagnostic lost;
    lost.start("standard output").put("write: ").put(os::system_text(error).view());
    os::write_stderr(lost.line());
    return 1;
}

} // namespace crd2f01
