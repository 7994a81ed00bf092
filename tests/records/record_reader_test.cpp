// The record reader over real files: the reading state across rewinds and
// returns to a record, what a read hands on, and the keyboard interrupt.
#include "crd2f01/platform/memory_file_system.hpp"
#include "crd2f01/records/record_run.hpp"
#include "tests/support/scratch.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

namespace crd2f01 {
namespace {

// The system's files, but a source that may be one that cannot be rewound.
class TestFiles final : public os::HostFiles {
public:
    bool rewindable = true;
    os::Tested can_rewind(os::FileHandle file) override
    {
        return rewindable ? HostFiles::can_rewind(file) : os::Tested{false, SystemError::none};
    }
};

// An interrupt the test sends.
class TestSignals final : public os::Signals {
public:
    bool interrupted = false;
    bool interrupt_arrived() override { return interrupted; }
    std::string_view ending_signal() override { return {}; }
};

class Reading : public ::testing::Test {
protected:
    RecordFile& open(const std::string& bytes)
    {
        dir_.write("source", bytes);
        const auto opened = run_.files.open((dir_ / "source").string(), Disposition::must_exist, Access::read,
                                            Naming::as_given);
        EXPECT_FALSE(opened.failure);
        return *opened.file;
    }

    // Reads one record's first 5 columns; returns the outcome and the text.
    std::pair<ReadOutcome, std::string> read(RecordFile& file,
                                             ReadFailures failures = ReadFailures::caller_handles)
    {
        std::array<char, 5> text{};
        const FieldLayout list{std::array{fields::text()}};
        const std::array targets = {ReadTarget::text(text)};
        const ReadResult r = run_.reader.read(file, list, targets, failures);
        last_ = r;
        return {r.outcome, std::string(text.data(), text.size())};
    }

    crd2f01::testing::ScratchDirectory dir_;
    TestFiles files_;
    os::CapturedStreams console_;
    TestSignals signals_;
    RecordRun run_{{files_, console_, signals_}};
    ReadResult last_;
};

constexpr auto RECORD = ReadOutcome::record;
constexpr auto END_OF_FILE = ReadOutcome::end_of_file;

TEST_F(Reading, EndOfFileComesBackAtTheSamePlaceAfterARewind)
{
    RecordFile& file = open("ab\ncd\n");
    EXPECT_EQ(read(file), std::make_pair(RECORD, std::string("ab   ")));
    EXPECT_EQ(read(file), std::make_pair(RECORD, std::string("cd   ")));
    EXPECT_EQ(read(file).first, END_OF_FILE);
    EXPECT_EQ(file.end_of_file_position(), 3);
    // Past end of file without a rewind.
    EXPECT_EQ(read(file, ReadFailures::end_run).first, ReadOutcome::failed);
    EXPECT_EQ(last_.failure.code, FailureCode::past_end_of_file);
    EXPECT_FALSE(run_.reader.rewind(file));
    EXPECT_EQ(file.next_record(), 1);
    EXPECT_EQ(read(file).second, "ab   ");
    EXPECT_EQ(read(file).second, "cd   ");
    EXPECT_EQ(read(file).first, END_OF_FILE);
    EXPECT_EQ(file.end_of_file_position(), 3);
}

TEST_F(Reading, ReadsWhoseFailuresEndTheRunHandOnEndOfFileAndFailures)
{
    RecordFile& file = open("");
    EXPECT_EQ(read(file, ReadFailures::end_run).first, END_OF_FILE);
    EXPECT_EQ(last_.failure.code, FailureCode::system_file_error);
    EXPECT_EQ(last_.failure.argument, "end of file");
    read(file, ReadFailures::end_run);
    EXPECT_EQ(last_.failure.code, FailureCode::past_end_of_file);
    // A read whose failures its caller handles has nothing to report.
    EXPECT_FALSE(run_.reader.rewind(file));
    EXPECT_EQ(read(file).first, END_OF_FILE);
    EXPECT_FALSE(last_.failure);
}

// A failure names its file and record as data; the report tells an end of
// file there when no caller has told more.
TEST_F(Reading, AFailureCarriesItsPlaceAndTheReportTellsItThere)
{
    RecordFile& file = open("ab\n");
    std::int32_t v = 0;
    const FieldLayout list{std::array{fields::integer(3)}};
    const std::array targets = {ReadTarget::integer(v)};
    const ReadResult bad = run_.reader.read(file, list, targets, ReadFailures::end_run);
    EXPECT_EQ(bad.failure.code, FailureCode::bad_character);
    EXPECT_EQ(bad.failure.place.file, file.name());
    EXPECT_EQ(bad.failure.place.record, 1);
    run_.console.diagnostic().clear();
    EXPECT_EQ(read(file, ReadFailures::end_run).first, END_OF_FILE);
    EXPECT_EQ(last_.failure.place.file, file.name());
    EXPECT_EQ(last_.failure.place.record, 2);
    EXPECT_TRUE(run_.console.diagnostic().empty()) << "the reader leaves the line to whoever knows more";
    run_.console.report_failure(last_.failure);
    // The name shown escaped: on Windows its backslashes are doubled.
    EXPECT_TRUE(console_.error().starts_with("crd2f01: ") &&
                console_.error().ends_with("source:2: end of file\n") &&
                console_.error().find('\n') == console_.error().size() - 1)
        << console_.error();
    read(file, ReadFailures::end_run);
    EXPECT_EQ(last_.failure.code, FailureCode::past_end_of_file);
    EXPECT_EQ(last_.failure.place.record, 3);
}

TEST_F(Reading, FieldsBeforeAFailureAreAssignedAndTheRestKeepTheirValues)
{
    RecordFile& file = open("  1  2  x  4\n  5\n");
    const FieldLayout list{std::array{fields::group(4, 1), fields::integer(3)}};
    std::array<std::int32_t, 4> v = {-1, -1, -1, -1};
    const std::array targets = {ReadTarget::integer(v[0]), ReadTarget::integer(v[1]),
                                ReadTarget::integer(v[2]), ReadTarget::integer(v[3])};
    const ReadResult failed = run_.reader.read(file, list, targets, ReadFailures::end_run);
    EXPECT_EQ(failed.outcome, ReadOutcome::failed);
    EXPECT_EQ(failed.failure.code, FailureCode::bad_character);
    EXPECT_EQ(v, (std::array<std::int32_t, 4>{1, 2, -1, -1}));
    // The failed record is given up; the next read takes the next one, and
    // columns past its end read as blanks.
    EXPECT_EQ(run_.reader.read(file, list, targets, ReadFailures::caller_handles).outcome, RECORD);
    EXPECT_EQ(v, (std::array<std::int32_t, 4>{5, 0, 0, 0}));
}

TEST_F(Reading, TextFieldsTakeTheRightmostCharactersOrArePadded)
{
    RecordFile& file = open("ABCDEFG\nAB\n");
    EXPECT_EQ(read(file).second, "ABCDE");
    EXPECT_EQ(read(file).second, "AB   ");
    // A text field wider than its variable takes its rightmost characters.
    EXPECT_FALSE(run_.reader.rewind(file));
    std::array<char, 2> text{};
    const FieldLayout list{std::array{fields::text(5)}};
    const std::array targets = {ReadTarget::text(text)};
    run_.reader.read(file, list, targets, ReadFailures::caller_handles);
    EXPECT_EQ(std::string(text.data(), 2), "DE");
}

TEST_F(Reading, AFieldEndingBeyondTheRecordLengthIsIO27)
{
    RecordFile& file = open("1\n");
    const FieldLayout list{std::array{fields::skip(1022), fields::integer(3)}};
    std::int32_t v = 0;
    const std::array targets = {ReadTarget::integer(v)};
    EXPECT_EQ(run_.reader.read(file, list, targets, ReadFailures::end_run).failure.code,
              FailureCode::past_end_of_record);
    const std::string line(run_.console.diagnostic().line());
    EXPECT_NE(line.find("source:1: columns 1023-1025: the field ends past column 1024\n"), std::string::npos)
        << line;
}

// A return to a record read before, on a file that can be rewound and on
// one whose bytes are kept, after passing records and at the first.
TEST_F(Reading, AReturnToAMarkDeliversThatRecordWithItsNumber)
{
    for (const bool rewindable : {true, false}) {
        SCOPED_TRACE(rewindable ? "rewindable" : "kept");
        files_.rewindable = rewindable;
        RecordRun run({files_, console_, signals_});
        dir_.write("source", "one\ntwo\nxxD\nfour\n");
        const auto opened = run.files.open((dir_ / "source").string(), Disposition::must_exist, Access::read,
                                           Naming::as_given);
        ASSERT_FALSE(opened.failure);
        RecordFile& file = *opened.file;
        std::string_view record;
        const ReadResult first = run.reader.read_bytes(file, record, ReadFailures::caller_handles);
        ASSERT_EQ(first.outcome, RECORD);
        // The read-ahead now holds the file: the record before the D is
        // passed.
        const RecordReader::Passed passed =
            run.reader.pass_records_until(file, {{3, 3, 3, 3}, {'D', 'D', 'D', 'D'}, [](std::string_view r) {
                                                     return r.size() >= 3 && r[2] == 'D';
                                                 }});
        EXPECT_EQ(passed.records, 1);
        EXPECT_EQ(passed.last.record, 2);
        EXPECT_EQ(passed.last.offset, 4u);
        const ReadResult third = run.reader.read_bytes(file, record, ReadFailures::caller_handles);
        ASSERT_EQ(third.outcome, RECORD);
        EXPECT_EQ(record, "xxD");
        EXPECT_EQ(third.mark.record, 3);
        EXPECT_EQ(third.mark.offset, 8u);
        ASSERT_EQ(run.reader.read_bytes(file, record, ReadFailures::caller_handles).outcome, RECORD);
        EXPECT_EQ(run.reader.read_bytes(file, record, ReadFailures::caller_handles).outcome, END_OF_FILE);
        const std::array<std::string_view, 3> texts = {"one", "two", "xxD"};
        for (const RecordMark mark : {third.mark, passed.last, first.mark}) {
            EXPECT_FALSE(run.reader.return_to(file, mark));
            const ReadResult again = run.reader.read_bytes(file, record, ReadFailures::caller_handles);
            EXPECT_EQ(again.mark.record, mark.record);
            EXPECT_EQ(record, texts[static_cast<std::size_t>(mark.record - 1)]);
        }
        run.end();
    }
}

TEST_F(Reading, AnInterruptBetweenRecordOperationsIsReportedWhenTheNextCompletes)
{
    RecordFile& file = open("ab\ncd\n");
    EXPECT_EQ(read(file).second, "ab   ");
    EXPECT_FALSE(last_.failure);
    signals_.interrupted = true;
    // The next read still takes its record, then ends the run.
    EXPECT_EQ(read(file).second, "cd   ");
    EXPECT_EQ(last_.failure.code, FailureCode::keyboard_interrupt);
    const std::string line(run_.console.diagnostic().line());
    EXPECT_NE(line.find("source:2: interrupted from the keyboard\n"), std::string::npos) << line;
    // Every later operation is the interrupt's too, and so is the end.
    EXPECT_EQ(run_.reader.rewind(file).code, FailureCode::keyboard_interrupt);
    const RunEnd end = run_.end();
    EXPECT_TRUE(end.interrupted);
    EXPECT_EQ(end.exit_status, 1);
}

} // namespace
} // namespace crd2f01
