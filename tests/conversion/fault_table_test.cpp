// The fault table in-process, on every target: a file system that fails
// the n-th call of one kind, for every kind a run makes, or that has the
// keyboard interrupt arrive at its n-th look. Each run must say what
// happened once at most, leave F05 as it was and F01.F05 either as the
// older file or holding only this run's records. xyz2f05 runs on the same
// system: each of its failing calls is told in one true line, or harms
// nothing, and an older F05 stays whole.
#include "crd2f01/conversion/conversion_run.hpp"
#include "crd2f01/interchange/xyz2f05_command.hpp"
#include "crd2f01/records/diagnostic.hpp"
#include "tests/support/f05.hpp"
#include "tests/support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace crd2f01 {
namespace {

enum class Call {
    find_file,
    file_writable,
    open,
    open_temporary,
    probe_kind,
    can_rewind,
    lock,
    read,
    write,
    read_at,
    write_all_at,
    seek,
    cut,
    close,
    write_output,
    write_error,
    interrupt, // the n-th look finds that the interrupt has arrived
    // The calls that replace a file whole, and the tests before.
    probe_standard_output,
    same_file,
    resolve_links,
    create_new,
    keep_owner,
    sync,
    rename,
    remove,
};
constexpr std::array CALLS = {
    Call::find_file,    Call::file_writable,
    Call::open,         Call::open_temporary,
    Call::probe_kind,   Call::can_rewind,
    Call::lock,         Call::read,
    Call::write,        Call::read_at,
    Call::write_all_at, Call::seek,
    Call::cut,          Call::close,
    Call::write_output, Call::write_error,
    Call::interrupt,    Call::probe_standard_output,
    Call::same_file,    Call::resolve_links,
    Call::create_new,   Call::keep_owner,
    Call::sync,         Call::rename,
    Call::remove,
};

// The system's files, but for one call that fails with an I/O error, the
// console kept, and a source that may be one that cannot be rewound; the
// interrupt arrives at the n-th look when that is the call to fail.
class FailingSystem final : public os::HostFiles, public os::StandardStreams, public os::Signals {
public:
    Call failing = Call::find_file;
    int failing_at = 0; // 0: none fails
    bool source_rewindable = true;
    std::map<Call, int> calls;
    // The bytes the written files take in all: past them a write takes
    // nothing, and says nothing, as a full device may.
    std::size_t room = SIZE_MAX;
    std::string out;
    std::string err;

    os::Found find_file(const char* name) override
    {
        return fails(Call::find_file) ? os::Found{false, {os::FileKind::other, {}, SystemError::io_error}}
                                      : HostFiles::find_file(name);
    }
    os::Tested file_writable(const char* name) override
    {
        return fails(Call::file_writable) ? os::Tested{false, SystemError::io_error}
                                          : HostFiles::file_writable(name);
    }
    os::Opened open_read_only(const char* name) override
    {
        return fails(Call::open) ? FAILED_OPEN : HostFiles::open_read_only(name);
    }
    os::Opened open_read_write(const char* name, bool create) override
    {
        return fails(Call::open) ? FAILED_OPEN : HostFiles::open_read_write(name, create);
    }
    os::Opened open_write_only(const char* name) override
    {
        return fails(Call::open) ? FAILED_OPEN : HostFiles::open_write_only(name);
    }
    os::Opened open_standard_input() override
    {
        return fails(Call::open) ? FAILED_OPEN : HostFiles::open_standard_input();
    }
    os::Opened open_standard_output() override
    {
        return fails(Call::open) ? FAILED_OPEN : HostFiles::open_standard_output();
    }
    os::Opened open_temporary() override
    {
        if (fails(Call::open_temporary)) {
            return FAILED_OPEN;
        }
        const os::Opened opened = HostFiles::open_temporary();
        temporary = opened.handle;
        return opened;
    }
    os::Probed probe_kind(os::FileHandle file) override
    {
        return fails(Call::probe_kind) ? os::Probed{os::FileKind::other, {}, SystemError::io_error}
                                       : HostFiles::probe_kind(file);
    }
    os::Tested can_rewind(os::FileHandle file) override
    {
        if (fails(Call::can_rewind)) {
            return {false, SystemError::io_error};
        }
        return source_rewindable ? HostFiles::can_rewind(file) : os::Tested{false, SystemError::none};
    }
    SystemError lock_exclusive(os::FileHandle file) override
    {
        return fails(Call::lock) ? SystemError::io_error : HostFiles::lock_exclusive(file);
    }
    os::Transfer read(os::FileHandle file, std::span<char> into) override
    {
        return fails(Call::read) ? os::Transfer{0, SystemError::io_error} : HostFiles::read(file, into);
    }
    os::Transfer write(os::FileHandle file, std::span<const char> bytes) override
    {
        if (fails(Call::write)) {
            return {0, SystemError::io_error};
        }
        const os::Transfer transfer = HostFiles::write(file, bytes.first(std::min(bytes.size(), room)));
        room -= transfer.count;
        return transfer;
    }
    os::Transfer read_at(os::FileHandle file, std::uint64_t offset, std::span<char> into) override
    {
        return fails(Call::read_at) ? os::Transfer{0, SystemError::io_error}
                                    : HostFiles::read_at(file, offset, into);
    }
    SystemError write_all_at(os::FileHandle file, std::uint64_t offset, std::span<const char> bytes) override
    {
        return fails(Call::write_all_at) ? SystemError::io_error
                                         : HostFiles::write_all_at(file, offset, bytes);
    }
    SystemError seek_to(os::FileHandle file, std::uint64_t offset) override
    {
        return fails(Call::seek) ? SystemError::io_error : HostFiles::seek_to(file, offset);
    }
    SystemError truncate_to_zero(os::FileHandle file) override
    {
        return fails(Call::cut) ? SystemError::io_error : HostFiles::truncate_to_zero(file);
    }
    os::Probed probe_standard_output() override
    {
        return fails(Call::probe_standard_output) ? os::Probed{os::FileKind::other, {}, SystemError::io_error}
                                                  : HostFiles::probe_standard_output();
    }
    os::Tested same_file(os::FileHandle file, const char* name) override
    {
        return fails(Call::same_file) ? os::Tested{false, SystemError::io_error}
                                      : HostFiles::same_file(file, name);
    }
    os::Transfer resolve_symbolic_links(const char* name, std::span<char> into) override
    {
        return fails(Call::resolve_links) ? os::Transfer{0, SystemError::io_error}
                                          : HostFiles::resolve_symbolic_links(name, into);
    }
    os::Opened create_new(const char* name, const char* like) override
    {
        return fails(Call::create_new) ? FAILED_OPEN : HostFiles::create_new(name, like);
    }
    os::OwnerKept keep_owner(os::FileHandle file, const char* like) override
    {
        return fails(Call::keep_owner) ? os::OwnerKept{false, {}, {}, SystemError::io_error}
                                       : HostFiles::keep_owner(file, like);
    }
    SystemError sync_file(os::FileHandle file) override
    {
        return fails(Call::sync) ? SystemError::io_error : HostFiles::sync_file(file);
    }
    SystemError rename_over(const char* from, const char* to) override
    {
        return fails(Call::rename) ? SystemError::io_error : HostFiles::rename_over(from, to);
    }
    SystemError remove_file(const char* name) override
    {
        return fails(Call::remove) ? SystemError::io_error : HostFiles::remove_file(name);
    }
    SystemError close(os::FileHandle file) override
    {
        // A failing close has still released the file, as on the systems.
        // The temporary file's close is not among the calls: it is unlinked,
        // and nothing is lost when its close fails.
        const SystemError error = HostFiles::close(file);
        return file.value != temporary.value && fails(Call::close) ? SystemError::io_error : error;
    }
    bool output_is_terminal() override { return false; }
    SystemError write_output(std::span<const char> bytes) override
    {
        if (fails(Call::write_output)) {
            return SystemError::io_error;
        }
        out.append(bytes.data(), bytes.size());
        return SystemError::none;
    }
    os::Transfer write_output_part(std::span<const char> bytes) override
    {
        if (fails(Call::write_output)) {
            return {0, SystemError::io_error};
        }
        out.append(bytes.data(), bytes.size());
        return {bytes.size(), SystemError::none};
    }
    SystemError write_error(std::span<const char> bytes) override
    {
        if (fails(Call::write_error)) {
            return SystemError::io_error;
        }
        err.append(bytes.data(), bytes.size());
        return SystemError::none;
    }
    bool interrupt_arrived() override
    {
        // Once it has arrived, it stays.
        return (fails(Call::interrupt) ||
                (failing == Call::interrupt && calls[Call::interrupt] > failing_at));
    }
    std::string_view ending_signal() override { return {}; }

    os::System system() { return {*this, *this, *this}; }

private:
    static constexpr os::Opened FAILED_OPEN{{}, SystemError::io_error};
    os::FileHandle temporary;
    bool fails(Call call) { return ++calls[call] == failing_at && call == failing; }
};

RunEnd run_in_process(FailingSystem& files, const testing::ScratchDirectory& dir)
{
    const std::string source = (dir / "F05").string();
    const std::string result = (dir / "F01.F05").string();
    RecordRun run(files.system());
    return run_on(run, {{source, Naming::as_given}, {result, Naming::as_given}});
}

bool is_message(const std::string& line)
{
    return line == "*** Read Error ***" || line == "*** Data Not Found ***" ||
           line == "*** Too Many Atoms ***";
}

// The calls of a kind to fail: all of them where they are few, else the
// first ones, some spread between and the last ones.
std::set<int> numbers_to_fail(int count)
{
    std::set<int> numbers;
    for (int n = 1; n <= count; n += count <= 40 ? 1 : count / 16) {
        numbers.insert(n);
    }
    for (int n = 1; n <= std::min(count, 8); ++n) {
        numbers.insert(n);
        numbers.insert(count + 1 - n);
    }
    return numbers;
}

// One call to fail: its kind, its number among the calls of that kind a
// clean run made, and how a failing check names it.
struct CallToFail {
    Call call;
    int n;
    std::string where;
};

// The calls to fail in turn, kind by kind, of the counts a clean run of
// `what` made.
std::vector<CallToFail> calls_to_fail(const std::map<Call, int>& calls, std::string_view what)
{
    std::vector<CallToFail> list;
    for (const Call call : CALLS) {
        const int count = calls.count(call) ? calls.at(call) : 0;
        for (const int n : numbers_to_fail(count)) {
            list.push_back({call, n,
                            std::string(what) + ": call kind " + std::to_string(static_cast<int>(call)) +
                                ", number " + std::to_string(n)});
        }
    }
    return list;
}

struct Row {
    const char* what;
    std::string source;
    bool source_rewindable;
};

void sweep(const Row& row)
{
    const std::string older(3000, 'o');
    FailingSystem counting;
    counting.source_rewindable = row.source_rewindable;
    testing::ScratchDirectory reference;
    reference.write("F05", row.source);
    reference.write("F01.F05", older);
    run_in_process(counting, reference);
    const std::string complete = reference.read("F01.F05");
    const std::map<Call, int> calls = counting.calls;

    for (const auto& [call, n, where] : calls_to_fail(calls, row.what)) {
        testing::ScratchDirectory dir;
        dir.write("F05", row.source);
        dir.write("F01.F05", older);
        FailingSystem files;
        files.source_rewindable = row.source_rewindable;
        files.failing = call;
        files.failing_at = n;
        const RunEnd end = run_in_process(files, dir);
        const bool interrupt = call == Call::interrupt;
        EXPECT_EQ(end.exit_status, 1) << where;
        EXPECT_EQ(end.interrupted, interrupt) << where;
        std::istringstream lines(files.out);
        std::string line;
        int reports = 0;
        while (std::getline(lines, line)) {
            ASSERT_TRUE(!line.empty() && line.back() == '\r') << where << ": " << files.out;
            line.pop_back();
            if (line.rfind("*ERR* ", 0) == 0) {
                ++reports;
                EXPECT_NE(line.find(interrupt ? "KO-05" : "I/O error"), std::string::npos)
                    << where << ": " << line;
            } else {
                EXPECT_TRUE(is_message(line) && reports == 0) << where << ": " << files.out;
            }
        }
        EXPECT_LE(reports, 1) << where;
        if (interrupt) {
            EXPECT_EQ(reports, 1) << where << ": " << files.out;
        }
        if (call == Call::write_output) {
            // Standard output's loss is told, and the run goes on.
            EXPECT_NE(files.err.find("standard output: write: I/O error; its lines are lost"),
                      std::string::npos)
                << where << ": " << files.err;
        } else {
            EXPECT_FALSE(files.out.empty()) << where;
        }
        if (call != Call::write_error) {
            EXPECT_NE(files.err, "") << where << ": no line says where and why";
        }
        EXPECT_EQ(dir.read("F05"), row.source) << where;
        const std::string left = dir.read("F01.F05");
        EXPECT_TRUE(left == older || complete.compare(0, left.size(), left) == 0)
            << where << ": F01.F05 holds " << left.size()
            << " bytes that are neither the older file nor this run's";
    }
}

std::vector<testing::TestAtom> atoms(int count)
{
    std::vector<testing::TestAtom> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({6, i * 0.5, -i * 0.25, 1.0, i + 1});
    }
    return list;
}

TEST(FaultTable, EveryFailingCallOfARunThatConvertsIsReportedAndNeverCorruptsTheResult)
{
    const std::string source = testing::f05(atoms(450));
    FailingSystem counting;
    testing::ScratchDirectory reference;
    reference.write("F05", source);
    reference.write("F01.F05", "older");
    const RunEnd clean = run_in_process(counting, reference);
    ASSERT_EQ(clean.exit_status, 0) << counting.out << counting.err;
    ASSERT_GT(reference.read("F01.F05").size(), 16384u);
    // Reads and writes are made more than once, and every kind of call on
    // a source that can be rewound.
    EXPECT_GE(counting.calls[Call::read], 3);
    EXPECT_GE(counting.calls[Call::write], 2);
    for (const Call call :
         {Call::find_file, Call::file_writable, Call::open, Call::probe_kind, Call::can_rewind, Call::lock,
          Call::seek, Call::cut, Call::close, Call::interrupt}) {
        EXPECT_GT(counting.calls[call], 0) << "call kind " << static_cast<int>(call) << " never made";
    }
    sweep({"a source that can be rewound", source, true});
}

TEST(FaultTable, EveryFailingCallOfAKeptSourceIsReportedAndNeverCorruptsTheResult)
{
    // More than the memory keeps, so that the rest goes to a temporary
    // file: records before the block that the search passes at once, and
    // that no coordinate read takes (a blank one would be a block's end).
    std::vector<std::string> lines = testing::f05_lines(atoms(20));
    lines.insert(lines.begin() + 7, Spool::MEMORY_LIMIT / 64 + 1000, std::string(63, 'x'));
    const std::string source = testing::join_lines(lines);
    FailingSystem counting;
    counting.source_rewindable = false;
    testing::ScratchDirectory reference;
    reference.write("F05", source);
    const RunEnd clean = run_in_process(counting, reference);
    ASSERT_EQ(clean.exit_status, 0) << counting.out << counting.err;
    for (const Call call : {Call::open_temporary, Call::read_at, Call::write_all_at}) {
        EXPECT_GT(counting.calls[call], 0) << "call kind " << static_cast<int>(call) << " never made";
    }
    EXPECT_EQ(counting.calls[Call::seek], 0) << "a kept source is never sought";
    sweep({"a kept source", source, false});
}

TEST(FaultTable, EveryFailingCallOfTheConsoleIsToldAndLeavesTheResultAsItWas)
{
    // No marker record: the run prints its message and tells why.
    std::vector<std::string> lines = testing::f05_lines(atoms(3));
    lines.resize(lines.size() - 4);
    const std::string source = testing::join_lines(lines);
    FailingSystem counting;
    testing::ScratchDirectory reference;
    reference.write("F05", source);
    const RunEnd clean = run_in_process(counting, reference);
    ASSERT_EQ(counting.out.rfind("*** Data Not Found ***\r\n", 0), 0u) << counting.out;
    ASSERT_EQ(clean.exit_status, 1);
    EXPECT_GT(counting.calls[Call::write_output], 0);
    EXPECT_GT(counting.calls[Call::write_error], 0);
    sweep({"a run that prints", source, true});
}

// xyz2f05 on the failing system, from the XYZ in `dir` to `output` (a
// file of `dir`, or "-" for standard output).
interchange::CommandEnd run_xyz2f05_in_process(FailingSystem& files, const testing::ScratchDirectory& dir,
                                               const std::string& output)
{
    const std::string input = (dir / "molecule.xyz").string();
    const std::string result = output == "-" ? output : (dir / output).string();
    const std::array<const char*, 2> arguments = {input.c_str(), result.c_str()};
    return interchange::run_xyz2f05(arguments, files.system());
}

// An F05 without the name of the XYZ it was made from, which lies in each
// run's own directory: its second record up to "from ".
std::string without_source(std::string f05)
{
    const std::size_t second = f05.find('\n') + 1;
    const std::size_t from = f05.find(" from ", second);
    const std::size_t end = f05.find('\n', second);
    if (second != 0 && from < end && end != std::string::npos) {
        f05.erase(from + 6, end - from - 6);
    }
    return f05;
}

struct CommandRow {
    const char* what;
    std::string output; // "-": standard output
    bool older;         // an older F05 lies there already
};

void sweep_xyz2f05(const CommandRow& row)
{
    std::string xyz = "40\nforty atoms\n";
    for (int i = 0; i < 40; ++i) {
        xyz += "C " + std::to_string(i) + ".5 -" + std::to_string(i) + ".25 0.125\n";
    }
    const std::string older = testing::f05(atoms(3));
    const auto prepare = [&](const testing::ScratchDirectory& dir) {
        dir.write("molecule.xyz", xyz);
        if (row.older) {
            dir.write(row.output, older);
        }
    };
    const bool to_file = row.output != "-";
    const auto written = [&](const FailingSystem& files, const testing::ScratchDirectory& dir) {
        return !to_file ? files.out : dir.exists(row.output) ? dir.read(row.output) : std::string();
    };
    FailingSystem counting;
    testing::ScratchDirectory reference;
    prepare(reference);
    const interchange::CommandEnd clean = run_xyz2f05_in_process(counting, reference, row.output);
    ASSERT_EQ(clean.exit_status, 0) << counting.err;
    ASSERT_EQ(counting.err, "");
    const std::string complete = without_source(written(counting, reference));
    ASSERT_EQ(complete.rfind(" forty atoms\n coordinates in bohr, made by xyz2f05 from \n", 0), 0u)
        << complete;
    std::map<Call, int> calls = counting.calls;
    // Every call of a replacement is made, or every call of a write to
    // standard output.
    const auto made =
        to_file ? std::vector{Call::open,      Call::read,       Call::find_file, Call::resolve_links,
                              Call::same_file, Call::create_new, Call::write,     Call::close,
                              Call::rename,    Call::interrupt}
                : std::vector{Call::open,         Call::read,  Call::probe_kind, Call::probe_standard_output,
                              Call::write_output, Call::close, Call::interrupt};
    for (const Call call : made) {
        EXPECT_GT(calls[call], 0) << row.what << ": call kind " << static_cast<int>(call) << " never made";
    }
    if (row.older) {
        EXPECT_GT(calls[Call::file_writable], 0) << row.what;
        EXPECT_GT(calls[Call::keep_owner], 0) << row.what;
    }
    // Only the bytes that replace an older F05 are synced before the rename.
    if (to_file) {
        EXPECT_EQ(calls[Call::sync] > 0, row.older) << row.what;
    }
    const std::string io_error(os::system_text(SystemError::io_error).view());

    for (const auto& [call, n, where] : calls_to_fail(calls, row.what)) {
        testing::ScratchDirectory dir;
        prepare(dir);
        FailingSystem files;
        files.failing = call;
        files.failing_at = n;
        const interchange::CommandEnd end = run_xyz2f05_in_process(files, dir, row.output);
        const bool interrupt = call == Call::interrupt;
        EXPECT_EQ(end.interrupted, interrupt) << where;
        // Nothing is left beside the files there were.
        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            left.insert(entry.path().filename().string());
        }
        std::set<std::string> expected = {"molecule.xyz"};
        if (row.older || (to_file && dir.exists(row.output))) {
            expected.insert(row.output);
        }
        EXPECT_EQ(left, expected) << where;
        const std::string result = without_source(written(files, dir));
        if (end.exit_status == 0 && !end.interrupted) {
            // A failing test that is no answer, or a failing close of
            // the input once it is read: the run goes through. So does
            // one whose older file's owner and group could not be
            // kept, told in one line.
            // The name as every message shows it (escaped where it
            // holds a backslash, as on Windows).
            Diagnostic kept("xyz2f05");
            kept.start()
                .name((dir / row.output).string())
                .put(": the older file's owner and group could not be kept: ")
                .put(io_error);
            EXPECT_EQ(files.err, call != Call::keep_owner ? "" : std::string(kept.line())) << where;
            EXPECT_EQ(result, complete) << where;
            continue;
        }
        EXPECT_NE(call, Call::keep_owner) << where << ": the run failed: " << files.err;
        if (!interrupt) {
            EXPECT_EQ(end.exit_status, 1) << where;
        }
        // One line, which names a file of the run and the reason.
        EXPECT_EQ(std::count(files.err.begin(), files.err.end(), '\n'), 1) << where << ": " << files.err;
        EXPECT_EQ(files.err.rfind("xyz2f05: ", 0), 0u) << where << ": " << files.err;
        EXPECT_TRUE(files.err.find("molecule.xyz: ") != std::string::npos ||
                    files.err.find(row.output + ": ") != std::string::npos ||
                    files.err.find(STANDARD_OUTPUT) != std::string::npos)
            << where << ": " << files.err;
        EXPECT_NE(files.err.find(interrupt ? "interrupted" : io_error), std::string::npos)
            << where << ": " << files.err;
        // The older F05 (or none) stays, but where an interrupt came
        // once the new one had taken its place, as the line says.
        const bool replaced = result == complete;
        if (replaced && interrupt) {
            EXPECT_NE(files.err.find(" after the F05 was written"), std::string::npos) << where;
        } else {
            EXPECT_EQ(result, row.older ? without_source(older) : std::string()) << where;
        }
    }
}

TEST(FaultTable, EveryFailingCallOfXyz2f05IsToldOnceAndLeavesAnOlderF05Whole)
{
    for (const CommandRow& row : {CommandRow{"xyz2f05 over an older F05", "old.f05", true},
                                  CommandRow{"xyz2f05 to a new F05", "new.f05", false},
                                  CommandRow{"xyz2f05 to standard output", "-", false}}) {
        sweep_xyz2f05(row);
    }
}

// A block the system takes in part is written on; when the rest is taken
// by nothing and no reason is given, the report is "disk full", naming the
// first record that did not reach the file.
TEST(FaultTable, AWriteTakenInPartAndThenNotAtAllIsDiskFull)
{
    const std::string source = testing::f05({{6, 1.0, -2.5, 10.0}});
    testing::ScratchDirectory reference;
    reference.write("F05", source);
    FailingSystem whole;
    run_in_process(whole, reference);
    const std::string complete = reference.read("F01.F05");

    testing::ScratchDirectory dir;
    dir.write("F05", source);
    FailingSystem files;
    const std::size_t first_record = complete.find('\n') + 1;
    const std::size_t room = first_record + 10; // the first record, then part of the block of the rest
    files.room = room;
    const RunEnd end = run_in_process(files, dir);
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(files.out, "*ERR* IO-09 system file error - disk full\r\n");
    EXPECT_NE(files.err.find("F01.F05:2: write: the system took no more of the block and gave no reason "
                             "(disk full)\n"),
              std::string::npos)
        << files.err;
    EXPECT_EQ(dir.read("F01.F05"), complete.substr(0, room));
}

} // namespace
} // namespace crd2f01
