// crd2f01 [OPTION]... [SOURCE [RESULT]]: see command_line.hpp.
#include "crd2f01/conversion/command_line.hpp"
#include "crd2f01/conversion/conversion_run.hpp"

int main(int argc, char** argv)
{
    using namespace crd2f01;
    // An argc of zero gives an empty argument list; argc - 1 would be negative there and turn into
    // a huge size.
    const CommandLine line = read_command_line({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
    switch (line.request) {
    case Request::convert:
        break;
    case Request::usage_error:
        return USAGE_ERROR_STATUS;
    default:
        return answer(line.request);
    }
    // Does not return, so main needs no return after it.
    run_conversion(line.files);
}
