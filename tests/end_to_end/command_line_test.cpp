// The command line: --help and --version answer without touching a file;
// any other argument is ignored, with one line on standard error.
#include "conversion/command_line.hpp"
#include "tests/support/f05.hpp"
#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace crd2f01::testing {
namespace {

TEST(CommandLine, HelpAndVersionAnswerWithoutTouchingAFile)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        {{"--help"}, std::string(USAGE)},
        {{"--version"}, "crd2f01 " CRD2F01_VERSION "\n"},
        {{"ignored", "--version", "--help"}, "crd2f01 " CRD2F01_VERSION "\n"},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir; // empty: no F05 to read, and no F01.F05 may appear
        RunOptions options;
        options.arguments = c.arguments;
        const ProgramRun run = run_program(dir.path(), options);
        EXPECT_EQ(run.out, c.out) << c.arguments.front();
        EXPECT_EQ(own_lines(run.err), "") << c.arguments.front();
        EXPECT_EQ(run.exit_code, 0) << c.arguments.front();
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.arguments.front();
    }
}

TEST(CommandLine, OtherArgumentsAreIgnoredWithOneLineOnStandardError)
{
    ScratchDirectory dir;
    dir.write("F05", f05({{6, 1.0, -2.5, 10.0}}));
    RunOptions options;
    options.arguments = {"molecule.f05", "-x"};
    const ProgramRun run = run_program(dir.path(), options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(own_lines(run.err),
              "crd2f01: arguments are ignored: \"molecule.f05\" \"-x\"; crd2f01 reads F05 in "
              "the current directory, and the environment variable F05 names another file, "
              "as in: env F05=molecule.f05 crd2f01\n");
    EXPECT_EQ(dir.read("F01.F05"), result_file({"    6    1   0.52918  -1.32294   5.29177"}));
}

} // namespace
} // namespace crd2f01::testing
