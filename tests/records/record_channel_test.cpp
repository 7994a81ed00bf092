// The record channel over real files: the reading state across rewinds,
// what a read hands on, and the keyboard interrupt.
#include "crd2f01/records/record_channel.hpp"
#include "tests/support/scratch.hpp"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <string>
#include <utility>

namespace crd2f01 {
namespace {

class ReadingState : public ::testing::Test {
protected:
    RecordFile& open(const std::string& bytes)
    {
        dir_.write("source", bytes);
        const auto opened =
            channel_.open_record_file((dir_ / "source").string(), Disposition::old, Access::read);
        EXPECT_FALSE(opened.failure);
        return *opened.file;
    }

    // Reads one record's first 5 columns; returns the status and the text.
    std::pair<int, std::string> read(RecordFile& file, ReadFailures failures = ReadFailures::returned)
    {
        std::array<char, 5> text{};
        const FieldLayout list{std::array{fields::text()}};
        const std::array targets = {ReadTarget::text(text)};
        const ReadResult r = channel_.read_record(file, list, targets, failures);
        last_failure_ = r.failure;
        return {r.status, std::string(text.data(), text.size())};
    }

    crd2f01::testing::ScratchDirectory dir_;
    RecordChannel channel_;
    Failure last_failure_;
};

TEST_F(ReadingState, EndOfFileComesBackAtTheSamePlaceAfterARewind)
{
    RecordFile& file = open("ab\ncd\n");
    EXPECT_EQ(read(file), std::make_pair(0, std::string("ab   ")));
    EXPECT_EQ(read(file), std::make_pair(0, std::string("cd   ")));
    EXPECT_EQ(read(file).first, READ_END_OF_FILE);
    EXPECT_EQ(file.end_of_file_position(), 3);
    EXPECT_EQ(read(file).first, 16); // past end of file without a rewind
    EXPECT_FALSE(channel_.rewind_record_file(file));
    EXPECT_EQ(file.next_record(), 1);
    EXPECT_FALSE(file.end_of_file());
    EXPECT_EQ(read(file).second, "ab   ");
    EXPECT_EQ(read(file).second, "cd   ");
    EXPECT_EQ(read(file).first, READ_END_OF_FILE);
    EXPECT_EQ(file.end_of_file_position(), 3);
}

TEST_F(ReadingState, ReportedReadsHandOnEndOfFileAndFailures)
{
    RecordFile& file = open("");
    const auto [status, text] = read(file, ReadFailures::reported);
    EXPECT_EQ(status, READ_END_OF_FILE);
    EXPECT_EQ(last_failure_.code, FailureCode::system_file_error);
    EXPECT_EQ(last_failure_.argument, "end of file");
    read(file, ReadFailures::reported);
    EXPECT_EQ(last_failure_.code, FailureCode::past_end_of_file);
    // A read whose failures are returned has nothing to report.
    channel_.rewind_record_file(file);
    EXPECT_EQ(read(file).first, READ_END_OF_FILE);
    EXPECT_FALSE(last_failure_);
}

TEST_F(ReadingState, FieldsBeforeAFailureAreAssignedAndTheRestKeepTheirValues)
{
    RecordFile& file = open("  1  2  x  4\n  5\n");
    const FieldLayout list{std::array{fields::group(4, 1), fields::integer(3)}};
    std::array<std::int32_t, 4> v = {-1, -1, -1, -1};
    const std::array targets = {ReadTarget::integer(v[0]), ReadTarget::integer(v[1]),
                                ReadTarget::integer(v[2]), ReadTarget::integer(v[3])};
    EXPECT_EQ(channel_.read_record(file, list, targets, ReadFailures::returned).status, 7);
    EXPECT_EQ(v, (std::array<std::int32_t, 4>{1, 2, -1, -1}));
    // The failed record is given up; the next read takes the next one, and
    // columns past its end read as blanks.
    EXPECT_EQ(channel_.read_record(file, list, targets, ReadFailures::returned).status, 0);
    EXPECT_EQ(v, (std::array<std::int32_t, 4>{5, 0, 0, 0}));
}

TEST_F(ReadingState, TextFieldsTakeTheRightmostCharactersOrArePadded)
{
    RecordFile& file = open("ABCDEFG\nAB\n");
    EXPECT_EQ(read(file).second, "ABCDE");
    EXPECT_EQ(read(file).second, "AB   ");
    // A text field wider than its variable takes its rightmost characters.
    channel_.rewind_record_file(file);
    std::array<char, 2> text{};
    const FieldLayout list{std::array{fields::text(5)}};
    const std::array targets = {ReadTarget::text(text)};
    channel_.read_record(file, list, targets, ReadFailures::returned);
    EXPECT_EQ(std::string(text.data(), 2), "DE");
}

TEST_F(ReadingState, AFieldEndingBeyondTheRecordLengthIsIO27)
{
    RecordFile& file = open("1\n");
    const FieldLayout list{std::array{fields::skip(1022), fields::integer(3)}};
    std::int32_t v = 0;
    const std::array targets = {ReadTarget::integer(v)};
    EXPECT_EQ(channel_.read_record(file, list, targets, ReadFailures::returned).status, 27);
}

} // namespace
} // namespace crd2f01

namespace crd2f01 {
namespace {

TEST_F(ReadingState, AnInterruptBetweenRecordOperationsIsReportedWhenTheNextCompletes)
{
#ifdef _WIN32
    GTEST_SKIP() << "on Windows Ctrl-C arrives as a console event, which raise() cannot send";
#endif
    os::install_signal_actions();
    RecordFile& file = open("ab\ncd\n");
    EXPECT_EQ(read(file).second, "ab   ");
    EXPECT_FALSE(last_failure_);
    std::raise(SIGINT); // handled: only the flag is set
    EXPECT_TRUE(os::interrupt_arrived());
    // The next read still takes its record, then ends the run.
    const auto [status, text] = read(file);
    EXPECT_EQ(text, "cd   ");
    EXPECT_EQ(last_failure_.code, FailureCode::keyboard_interrupt);
    // The flag stays set: every later operation is the interrupt's too.
    EXPECT_EQ(channel_.rewind_record_file(file).code, FailureCode::keyboard_interrupt);
    os::clear_interrupt();
    EXPECT_FALSE(channel_.rewind_record_file(file));
}

} // namespace
} // namespace crd2f01
