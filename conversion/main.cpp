// crd2f01 reads no settings beyond the environment lookup of its two file
// names; its only arguments are --help and --version.
#include "conversion/command_line.hpp"
#include "conversion/conversion_run.hpp"

int main(int argc, char** argv)
{
    using namespace crd2f01;
    const Request request = read_command_line({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
    if (request != Request::convert) {
        return answer(request);
    }
    run_conversion();
}
