// crd2f01::convert against the program's own run on a real file: the same
// bytes as F05 in a folder of the target's, the run on the system's file
// system (its console captured), must give the same F01.F05, standard
// output, standard error and exit status as the conversion in memory.
#include "crd2f01/conversion/conversion_run.hpp"
#include "crd2f01/platform/memory_file_system.hpp"
#include "crd2f01/platform/system.hpp"
#include "fuzz/round_trip.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

using namespace crd2f01;

std::string contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder the runs work in, made once and entered, so that the files
// have the names a run in a directory holding F05 gives them; removed with
// its files when the process ends.
struct Folder {
    Folder()
        : path(std::filesystem::temp_directory_path() /
               ("crd2f01-fuzz-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::filesystem::path path;
};

const std::filesystem::path& folder()
{
    static const Folder made;
    return made.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path& here = folder();
    std::filesystem::remove(here / RESULT_FILE_NAME);
    std::ofstream(here / SOURCE_FILE_NAME, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    // The system's files, and the console kept in strings.
    os::HostFiles files;
    os::CapturedStreams console;
    os::HostSignals signals;
    int status = 0;
    {
        RecordRun run({files, console, signals});
        // Told, as convert() tells it, that the user has no file F05: only
        // the hint for another kind of file differs for one they have.
        status = run_on(run, {{SOURCE_FILE_NAME, Naming::as_given},
                              {RESULT_FILE_NAME, Naming::as_given},
                              SourceName::held_bytes})
                     .exit_status;
    }
    const std::string result = contents(here / RESULT_FILE_NAME);

    const Conversion memory = convert(bytes);
    fuzz::require(memory.result == result, "the same F01.F05",
                  memory.result + "\n-- the program's --\n" + result);
    fuzz::require(memory.console == console.output(), "the same standard output",
                  memory.console + "\n-- the program's --\n" + console.output());
    fuzz::require(memory.diagnostics == console.error(), "the same standard error",
                  memory.diagnostics + "\n-- the program's --\n" + console.error());
    fuzz::require(memory.status == status, "the same exit status");
    return 0;
}
