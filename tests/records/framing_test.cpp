// Record framing and the reading state of a file.
#include "records/record_channel.hpp"
#include "records/record_framing.hpp"
#include "tests/support/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <string>
#include <vector>

namespace crd2f01 {
namespace {

// Serves a string in blocks of at most `block` bytes.
class MemorySource final : public BlockSource {
public:
    MemorySource(std::string bytes, std::size_t block) : bytes_(std::move(bytes)), block_(block) {}
    Block read_block(std::span<char> into) override
    {
        const std::size_t n = std::min({into.size(), block_, bytes_.size() - at_});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
        at_ += n;
        ++calls_;
        return {n, SystemError::none};
    }
    int calls() const { return calls_; }

private:
    std::string bytes_;
    std::size_t block_;
    std::size_t at_ = 0;
    int calls_ = 0;
};

// The records up to end of file; "<EOF>" marks its end.
std::vector<std::string> frame_all(const std::string& bytes, std::size_t block)
{
    MemorySource source(bytes, block);
    std::vector<char> buffer(16384);
    ReadAhead read_ahead(source, buffer);
    std::vector<char> record(RECORD_LENGTH);
    std::vector<std::string> records;
    for (int i = 0; i < 20; ++i) {
        const ReadAhead::Frame frame = read_ahead.next_record(record);
        if (frame.outcome != ReadAhead::Outcome::record) {
            records.emplace_back("<EOF>");
            break;
        }
        records.emplace_back(frame.record);
    }
    return records;
}

struct FramingCase {
    std::string bytes;
    std::vector<std::string> records;
};

TEST(Framing, SplitsRecordsAsTheLineRulesSay)
{
    const std::string long_line(1030, 'x');
    const FramingCase cases[] = {
        {"abc\r\ndef\n", {"abc", "def", "<EOF>"}},
        {"abc\rdef\n", {"abc\rdef", "<EOF>"}},
        {"abc\r\r\n", {"abc\r", "<EOF>"}},
        {"xyz", {"xyz", "<EOF>"}},
        {"xyz\r", {"xyz", "<EOF>"}},
        {"\r", {"<EOF>"}},
        {"abc\x1A"
         "def\n",
         {"abc", "<EOF>"}},
        {"\x1A"
         "abc\n",
         {"<EOF>"}},
        {"ab\r\x1A", {"ab\r", "<EOF>"}},
        {"\n\n", {"", "", "<EOF>"}},
        {"", {"<EOF>"}},
        {std::string("a\0b\tc\xFF", 6) + "\n", {std::string("a\0b\tc\xFF", 6), "<EOF>"}},
        {long_line + "\nnext\n", {long_line.substr(0, 1024), "next", "<EOF>"}},
        {std::string(1024, 'y') + "\r\n", {std::string(1024, 'y'), "<EOF>"}},
        {std::string(1023, 'y') + "\rz\n", {std::string(1023, 'y') + "\r", "<EOF>"}},
    };
    for (const auto& c : cases) {
        // Block sizes that split terminators across refills.
        for (const std::size_t block : {1u, 2u, 3u, 7u, 16384u}) {
            EXPECT_EQ(frame_all(c.bytes, block), c.records)
                << "block " << block << " bytes " << c.bytes.substr(0, 20);
        }
    }
}

TEST(Framing, FindsTheFirstLineEndOrCtrlZAtEveryOffsetAndLength)
{
    // Bytes next to the ones sought (and with the high bit flipped) around
    // them, so that a word test that borrows into a neighbour or sees a
    // byte past the end would show; every length up to 100 at every offset
    // within a word.
    std::mt19937_64 rng(5);
    const std::string alphabet = std::string("\n\x0b\x09\x8a\x1a\x1b\x19\x9a") + '\0' + "\xff 0";
    for (const char sought : {'\n', '\x1a'}) {
        for (int trial = 0; trial < 20000; ++trial) {
            std::string bytes(112, ' ');
            for (char& c : bytes) {
                c = rng() % 8 == 0 ? sought : alphabet[static_cast<std::size_t>(rng() % alphabet.size())];
                if (c == sought && rng() % 4 != 0) {
                    c = ' '; // most runs are long enough to pass the 32-byte steps
                }
            }
            const std::size_t offset = rng() % 8;
            const auto length = static_cast<std::size_t>(rng() % 101);
            const char* begin = bytes.data() + offset;
            const char* found = std::find(begin, begin + length, sought);
            ASSERT_EQ(find_byte(begin, length, sought), found == begin + length ? nullptr : found)
                << "length " << length << " offset " << offset;
        }
    }
}

TEST(Framing, CtrlZIsMetAgainByEveryLaterAttempt)
{
    MemorySource source("abc\x1A"
                        "def\n",
                        16384);
    std::vector<char> buffer(16384);
    ReadAhead read_ahead(source, buffer);
    std::vector<char> record(RECORD_LENGTH);
    EXPECT_EQ(read_ahead.next_record(record).outcome, ReadAhead::Outcome::record);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_ahead.next_record(record).outcome, ReadAhead::Outcome::end_of_file);
    }
    EXPECT_EQ(source.calls(), 1);
}

// ---- reading state, through the channel on real files ------------------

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
    EXPECT_EQ(last_failure_.code, FailureCode::io09_system_file_error);
    EXPECT_EQ(last_failure_.argument, "end of file");
    read(file, ReadFailures::reported);
    EXPECT_EQ(last_failure_.code, FailureCode::io16_past_end_of_file);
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
    os::install_interrupt_handler();
    RecordFile& file = open("ab\ncd\n");
    EXPECT_EQ(read(file).second, "ab   ");
    EXPECT_FALSE(last_failure_);
    std::raise(SIGINT); // handled: only the flag is set
    EXPECT_TRUE(os::interrupt_arrived());
    // The next read still takes its record, then ends the run.
    const auto [status, text] = read(file);
    EXPECT_EQ(text, "cd   ");
    EXPECT_EQ(last_failure_.code, FailureCode::ko05_keyboard_interrupt);
    // The flag stays set: every later operation is the interrupt's too.
    EXPECT_EQ(channel_.rewind_record_file(file).code, FailureCode::ko05_keyboard_interrupt);
    os::clear_interrupt();
    EXPECT_FALSE(channel_.rewind_record_file(file));
}

} // namespace
} // namespace crd2f01
