// xyz2f05 on the files in memory against xyz2f05 on the system's, under
// the same names: the in-memory files must answer every call of a
// replacement, a refusal and a failure as the system does, so that a test
// run on them shows what the program does.
#include "crd2f01/interchange/xyz2f05_command.hpp"
#include "crd2f01/platform/memory_file_system.hpp"
#include "tests/support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace crd2f01::interchange {
namespace {

// No interrupt ever arrives.
class Quiet final : public os::Signals {
public:
    bool interrupt_arrived() override { return false; }
    std::string_view ending_signal() override { return {}; }
};

struct Case {
    const char* what;
    // The files there are before the run, by name, and the arguments,
    // which name them.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> arguments;
    // The files whose bytes are compared afterwards, present or not.
    std::vector<std::string> afterwards;
    int status; // the exit status on the system's files
};

struct Ran {
    CommandEnd end;
    std::string out;
    std::string err;
    std::vector<std::optional<std::string>> files;
};

// Standard error as compared. The files in memory give an error in the
// words of its condition, which are POSIX's own; Windows has words of its
// own, so there each line is compared up to them.
std::string as_compared(const std::string& err)
{
#ifdef _WIN32
    std::string lines;
    for (std::size_t start = 0; start < err.size();) {
        const std::size_t end = std::min(err.find('\n', start), err.size());
        const std::string_view line(err.data() + start, end - start);
        lines += std::string(line.substr(0, line.rfind(": "))) + "\n";
        start = end + 1;
    }
    return lines;
#else
    return err;
#endif
}

Ran run(os::Files& files, const Case& test, const std::string& folder)
{
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
    for (const std::string& argument : test.arguments) {
        arguments.push_back(argument == "-" ? argument : folder + argument);
    }
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    os::CapturedStreams console;
    Quiet signals;
    Ran ran;
    ran.end = run_xyz2f05(pointers, {files, console, signals});
    ran.out = console.output();
    ran.err = console.error();
    return ran;
}

TEST(Xyz2f05InMemory, DoesWhatItDoesOnTheSystemsFiles)
{
    const std::string water = "3\nwater\nO 0 0 0.119\nH 0 0.763 -0.477\nH 0 -0.763 -0.477\n";
    const std::string beside = ".old.f05.xyz2f05-1";
    const std::vector<Case> cases = {
        {"an older F05 replaced",
         {{"water.xyz", water}, {"old.f05", "older\n"}},
         {"water.xyz", "old.f05"},
         {"old.f05", beside},
         0},
        {"a new F05", {{"water.xyz", water}}, {"water.xyz", "new.f05"}, {"new.f05", ".new.f05.xyz2f05-1"}, 0},
        {"a name beside it taken",
         {{"water.xyz", water}, {"old.f05", "older\n"}, {beside, "taken\n"}},
         {"water.xyz", "old.f05"},
         {"old.f05", beside, ".old.f05.xyz2f05-2"},
         0},
        {"standard output", {{"water.xyz", water}}, {"water.xyz", "-"}, {}, 0},
        {"the XYZ as its own F05", {{"water.xyz", water}}, {"water.xyz", "water.xyz"}, {"water.xyz"}, 1},
        {"an XYZ that is missing", {{"old.f05", "older\n"}}, {"water.xyz", "old.f05"}, {"old.f05"}, 1},
        {"an XYZ refused",
         {{"water.xyz", "2\nshort\nH 0 0 0\n"}, {"old.f05", "older\n"}},
         {"water.xyz", "old.f05"},
         {"old.f05", beside},
         1},
    };
    for (const Case& test : cases) {
        testing::ScratchDirectory dir;
        const std::string folder = dir.path().string() + "/";
        os::MemoryFiles memory;
        for (const auto& [name, bytes] : test.files) {
            dir.write(name, bytes);
            memory.lend(folder + name, bytes);
        }
        os::HostFiles host;
        Ran on_disk = run(host, test, folder);
        Ran in_memory = run(memory, test, folder);
        for (const std::string& name : test.afterwards) {
            on_disk.files.push_back(dir.exists(name) ? std::optional(dir.read(name)) : std::nullopt);
            in_memory.files.push_back(memory.take(folder + name));
        }
        EXPECT_EQ(on_disk.end.exit_status, test.status) << test.what << ": " << on_disk.err;
        EXPECT_EQ(in_memory.end.exit_status, on_disk.end.exit_status) << test.what << ": " << in_memory.err;
        EXPECT_EQ(in_memory.out, on_disk.out) << test.what;
        EXPECT_EQ(as_compared(in_memory.err), as_compared(on_disk.err)) << test.what << ": " << in_memory.err;
        EXPECT_EQ(in_memory.files, on_disk.files) << test.what;
    }
}

} // namespace
} // namespace crd2f01::interchange
