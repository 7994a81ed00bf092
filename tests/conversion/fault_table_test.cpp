// The fault table in-process, on every target: a file system that fails
// the n-th call of one kind, for every kind and every call a run makes.
// Each run must say what happened once at most, leave F05 as it was and
// F01.F05 either as the older file or holding only this run's records.
#include "crd2f01/conversion/conversion_run.hpp"
#include "tests/support/f05.hpp"
#include "tests/support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

namespace crd2f01 {
namespace {

enum class Call {
    find_file,
    file_writable,
    open,
    probe_kind,
    can_rewind,
    lock,
    read,
    write,
    seek,
    cut,
    close,
};
constexpr std::array CALLS = {Call::find_file,  Call::file_writable, Call::open, Call::probe_kind,
                              Call::can_rewind, Call::lock,          Call::read, Call::write,
                              Call::seek,       Call::cut,           Call::close};

// The system's files, but for one call that fails with an I/O error.
class FailingFileSystem final : public os::FileSystem {
public:
    Call failing = Call::find_file;
    int failing_at = 0; // 0: none fails
    std::map<Call, int> calls;
    // The bytes the written files take in all: past them a write takes
    // nothing, and says nothing, as a full device may.
    std::size_t room = SIZE_MAX;

    os::Found find_file(const char* name) override
    {
        return fails(Call::find_file) ? os::Found{false, {os::FileKind::other, {}, SystemError::io_error}}
                                      : real().find_file(name);
    }
    os::Tested file_writable(const char* name) override
    {
        return fails(Call::file_writable) ? os::Tested{false, SystemError::io_error}
                                          : real().file_writable(name);
    }
    os::Opened open_read_only(const char* name) override
    {
        return fails(Call::open) ? os::Opened{{}, SystemError::io_error} : real().open_read_only(name);
    }
    os::Opened open_read_write(const char* name, bool create) override
    {
        return fails(Call::open) ? os::Opened{{}, SystemError::io_error}
                                 : real().open_read_write(name, create);
    }
    os::Opened open_write_only(const char* name) override
    {
        return fails(Call::open) ? os::Opened{{}, SystemError::io_error} : real().open_write_only(name);
    }
    os::Opened open_standard_input() override
    {
        return fails(Call::open) ? os::Opened{{}, SystemError::io_error} : real().open_standard_input();
    }
    os::Opened open_standard_output() override
    {
        return fails(Call::open) ? os::Opened{{}, SystemError::io_error} : real().open_standard_output();
    }
    os::Probed probe_kind(os::FileHandle file) override
    {
        return fails(Call::probe_kind) ? os::Probed{os::FileKind::other, {}, SystemError::io_error}
                                       : real().probe_kind(file);
    }
    os::Tested can_rewind(os::FileHandle file) override
    {
        return fails(Call::can_rewind) ? os::Tested{false, SystemError::io_error} : real().can_rewind(file);
    }
    SystemError lock_exclusive(os::FileHandle file) override
    {
        return fails(Call::lock) ? SystemError::io_error : real().lock_exclusive(file);
    }
    os::Transfer read(os::FileHandle file, std::span<char> into) override
    {
        return fails(Call::read) ? os::Transfer{0, SystemError::io_error} : real().read(file, into);
    }
    os::Transfer write(os::FileHandle file, std::span<const char> bytes) override
    {
        if (fails(Call::write)) {
            return {0, SystemError::io_error};
        }
        const os::Transfer transfer = real().write(file, bytes.first(std::min(bytes.size(), room)));
        room -= transfer.count;
        return transfer;
    }
    SystemError seek_to(os::FileHandle file, std::uint64_t offset) override
    {
        return fails(Call::seek) ? SystemError::io_error : real().seek_to(file, offset);
    }
    SystemError truncate_to_zero(os::FileHandle file) override
    {
        return fails(Call::cut) ? SystemError::io_error : real().truncate_to_zero(file);
    }
    SystemError close(os::FileHandle file) override
    {
        // A failing close has still released the file, as on the systems.
        const SystemError error = real().close(file);
        return fails(Call::close) ? SystemError::io_error : error;
    }

private:
    static os::FileSystem& real() { return os::system_file_system(); }
    bool fails(Call call) { return ++calls[call] == failing_at && call == failing; }
};

class Captured final : public RecordChannel::OutputSink {
public:
    void console(std::span<const char> bytes) override { out.append(bytes.data(), bytes.size()); }
    void diagnostic(std::string_view line) override { err.append(line); }
    std::string out;
    std::string err;
};

struct InProcessRun {
    RunEnd end;
    Captured captured;
};

void run_in_process(FailingFileSystem& files, const testing::ScratchDirectory& dir, InProcessRun& run)
{
    const std::string source = (dir / "F05").string();
    const std::string result = (dir / "F01.F05").string();
    CommandLine line;
    line.source = source;
    line.result = result;
    line.source_given = line.result_given = true;
    RecordChannel channel(files);
    channel.capture_output(&run.captured);
    run.end = run_on(channel, line);
}

bool is_message(const std::string& line)
{
    return line == "*** Read Error ***" || line == "*** Data Not Found ***" ||
           line == "*** Too Many Atoms ***";
}

TEST(FaultTable, EveryFailingCallOfTheFileSystemIsReportedAndNeverCorruptsTheResult)
{
    std::vector<testing::TestAtom> atoms;
    for (int i = 0; i < 450; ++i) {
        atoms.push_back({6, i * 0.5, -i * 0.25, 1.0, i + 1});
    }
    const std::string source = testing::f05(atoms);
    const std::string older(3000, 'o');

    FailingFileSystem counting;
    testing::ScratchDirectory reference;
    reference.write("F05", source);
    reference.write("F01.F05", older);
    InProcessRun clean;
    run_in_process(counting, reference, clean);
    ASSERT_EQ(clean.end.exit_status, 0) << clean.captured.out << clean.captured.err;
    const std::string complete = reference.read("F01.F05");
    ASSERT_GT(complete.size(), 16384u);
    const std::map<Call, int> calls = counting.calls;
    // Every kind is made, reads and writes more than once.
    for (const Call call : CALLS) {
        EXPECT_GT(calls.count(call) ? calls.at(call) : 0, 0)
            << "call kind " << static_cast<int>(call) << " never made";
    }
    EXPECT_GE(calls.at(Call::read), 3);
    EXPECT_GE(calls.at(Call::write), 2);

    for (const Call call : CALLS) {
        for (int n = 1; n <= (calls.count(call) ? calls.at(call) : 0); ++n) {
            const std::string where =
                "call kind " + std::to_string(static_cast<int>(call)) + ", number " + std::to_string(n);
            testing::ScratchDirectory dir;
            dir.write("F05", source);
            dir.write("F01.F05", older);
            FailingFileSystem files;
            files.failing = call;
            files.failing_at = n;
            InProcessRun run;
            run_in_process(files, dir, run);
            EXPECT_EQ(run.end.exit_status, 1) << where;
            EXPECT_FALSE(run.end.interrupted) << where;
            std::istringstream lines(run.captured.out);
            std::string line;
            int reports = 0;
            while (std::getline(lines, line)) {
                ASSERT_TRUE(!line.empty() && line.back() == '\r') << where << ": " << run.captured.out;
                line.pop_back();
                if (line.rfind("*ERR* ", 0) == 0) {
                    ++reports;
                    EXPECT_NE(line.find("I/O error"), std::string::npos) << where << ": " << line;
                } else {
                    EXPECT_TRUE(is_message(line) && reports == 0) << where << ": " << run.captured.out;
                }
            }
            EXPECT_LE(reports, 1) << where;
            EXPECT_FALSE(run.captured.out.empty()) << where;
            EXPECT_NE(run.captured.err, "") << where << ": no line says where and why";
            EXPECT_EQ(dir.read("F05"), source) << where;
            const std::string left = dir.read("F01.F05");
            EXPECT_TRUE(left == older || complete.compare(0, left.size(), left) == 0)
                << where << ": F01.F05 holds " << left.size()
                << " bytes that are neither the older file nor this run's";
        }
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
    FailingFileSystem whole;
    InProcessRun clean;
    run_in_process(whole, reference, clean);
    const std::string complete = reference.read("F01.F05");

    testing::ScratchDirectory dir;
    dir.write("F05", source);
    FailingFileSystem files;
    const std::size_t first_record = complete.find('\n') + 1;
    const std::size_t room = first_record + 10; // the first record, then part of the block of the rest
    files.room = room;
    InProcessRun run;
    run_in_process(files, dir, run);
    EXPECT_EQ(run.end.exit_status, 1);
    EXPECT_EQ(run.captured.out, "*ERR* IO-09 system file error - disk full\r\n");
    EXPECT_NE(
        run.captured.err.find("F01.F05:2: write: the system took no more of the block and gave no reason "
                              "(disk full)\n"),
        std::string::npos)
        << run.captured.err;
    EXPECT_EQ(dir.read("F01.F05"), complete.substr(0, room));
}

} // namespace
} // namespace crd2f01
