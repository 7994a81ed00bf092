// Record framing: records out of a byte stream, block by block.
#include "crd2f01/records/record_framing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace crd2f01 {
namespace {

// The bytes are served in blocks of at most `block` bytes.
using MemorySource = os::ByteView;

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

TEST(Framing, MarksTheRecordThatTheEndOfTheStreamEnds)
{
    // Which records lack a line end and a Ctrl-Z after them: a last line
    // that a file's end may have cut short.
    const std::pair<std::string, std::vector<bool>> cases[] = {
        {"abc\ndef", {false, true}},      {"abc\ndef\r", {false, true}},
        {"abc\ndef\x1a", {false, false}}, {"abc\r\ndef\r\n", {false, false}},
        {std::string(1030, 'x'), {true}}, {"abc\n", {false}},
    };
    for (const auto& [bytes, ended] : cases) {
        for (const std::size_t block : {1u, 3u, 16384u}) {
            MemorySource source(bytes, block);
            std::vector<char> buffer(16384);
            ReadAhead read_ahead(source, buffer);
            std::vector<char> spill(RECORD_LENGTH);
            std::vector<bool> seen;
            for (ReadAhead::Frame frame = read_ahead.next_record(spill);
                 frame.outcome == ReadAhead::Outcome::record; frame = read_ahead.next_record(spill)) {
                seen.push_back(frame.at_end_of_stream);
            }
            EXPECT_EQ(seen, ended) << "block " << block << " bytes " << bytes.substr(0, 20);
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
    EXPECT_EQ(source.reads(), 1);
}

} // namespace
} // namespace crd2f01

namespace crd2f01 {
namespace {

// The test a search ends at: a D in column 2 and a 1 in column 4 (both
// given twice, as the search takes four columns).
bool ends_search(std::string_view record)
{
    return record.size() >= 4 && record[1] == 'D' && record[3] == '1';
}

// What a search for the first record that ends it sees: the number of
// records read before it, its text and where it starts, and how the search
// ended.
struct Found {
    std::size_t before = 0;
    std::uint64_t last_before = 0; // where the last record before it starts
    std::string record;
    std::uint64_t start = 0;
    ReadAhead::Outcome outcome = ReadAhead::Outcome::record;
    bool operator==(const Found&) const = default;
};

constexpr RecordSearch SEARCH{{2, 2, 4, 4}, {'D', 'D', '1', '1'}, &ends_search};

Found search(const std::string& bytes, std::size_t block, bool passing)
{
    MemorySource source(bytes, block);
    std::vector<char> buffer(16384);
    ReadAhead read_ahead(source, buffer);
    std::vector<char> record(RECORD_LENGTH);
    Found found;
    for (;;) {
        std::uint64_t last = 0;
        if (passing) {
            if (const std::size_t passed = read_ahead.pass_lines_until(SEARCH, last); passed > 0) {
                found.before += passed;
                found.last_before = last;
            }
        }
        found.start = read_ahead.offset();
        const ReadAhead::Frame frame = read_ahead.next_record(record);
        found.outcome = frame.outcome;
        if (frame.outcome != ReadAhead::Outcome::record) {
            found.start = 0;
            return found;
        }
        if (ends_search(frame.record)) {
            found.record = frame.record;
            return found;
        }
        ++found.before;
        found.last_before = found.start;
    }
}

TEST(Framing, PassingLinesUpToATestedOneFindsWhatReadingEveryRecordFinds)
{
    std::mt19937 random(24);
    const std::string alphabet = "aaaa  \n\n\n\r\x1a"
                                 "DD11";
    int ended = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 3000);
        for (int i = 0; i < length; ++i) {
            // Now and then a long line, past the record length, or one that
            // ends the search.
            const auto pick = random() % 500;
            bytes += pick == 0   ? std::string(1100, 'x')
                     : pick == 1 ? std::string("\naDa1")
                                 : std::string(1, alphabet[random() % alphabet.size()]);
        }
        for (const std::size_t block : {1u, 5u, 64u, 1000u, 16384u}) {
            const Found found = search(bytes, block, true);
            EXPECT_EQ(found, search(bytes, block, false)) << "round " << round << ", block " << block;
            ended += found.record.empty() ? 0 : 1;
        }
    }
    // Some searches end at a record, the others at the end of the bytes.
    EXPECT_GT(ended, 0);
    EXPECT_LT(ended, 5 * 3000);
}

// The same with a search for four bytes as far apart as the marker
// record's, over lines made of pieces that hold them, miss one of them by
// a column, or break the line before the last: the wide scan meets its
// edges at every offset of the read-ahead.
bool ends_wide(std::string_view record)
{
    return record.size() >= 65 && record[16] == 'D' && record[36] == 'D' && record[56] == 'D' &&
           record[64] == '1' && record[0] != '#';
}

TEST(Framing, PassingLongLinesUpToATestedOneFindsWhatReadingEveryRecordFinds)
{
    constexpr RecordSearch wide{{17, 37, 57, 65}, {'D', 'D', 'D', '1'}, &ends_wide};
    const auto find = [&](const std::string& bytes, std::size_t block, bool passing) {
        MemorySource source(bytes, block);
        std::vector<char> buffer(700);
        ReadAhead read_ahead(source, buffer);
        std::vector<char> record(RECORD_LENGTH);
        Found found;
        for (;;) {
            std::uint64_t last = 0;
            if (const std::size_t passed = passing ? read_ahead.pass_lines_until(wide, last) : 0;
                passed > 0) {
                found.before += passed;
                found.last_before = last;
            }
            found.start = read_ahead.offset();
            const ReadAhead::Frame frame = read_ahead.next_record(record);
            found.outcome = frame.outcome;
            if (frame.outcome != ReadAhead::Outcome::record) {
                found.start = 0;
                return found;
            }
            if (ends_wide(frame.record)) {
                found.record = frame.record;
                return found;
            }
            ++found.before;
            found.last_before = found.start;
        }
    };
    std::string marker(65, ' ');
    marker[16] = marker[36] = marker[56] = 'D';
    marker[64] = '1';
    // With the first and the last byte also one column to the left: the
    // position before the line holds those two too.
    std::string shadowed = marker;
    shadowed[15] = 'D';
    shadowed[63] = '1';
    const std::string pieces[] = {marker,
                                  shadowed,
                                  "#" + marker.substr(1),
                                  " " + marker,
                                  marker.substr(0, 64) + "2",
                                  marker.substr(0, 64) + "\r1",
                                  marker.substr(0, 40) + "\n",
                                  "D",
                                  "1",
                                  "\n",
                                  "\n",
                                  "\n",
                                  "\r\n",
                                  "\x1a",
                                  "DD1D1"};
    std::mt19937 random(41);
    int ended = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const auto count = random() % 60;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& piece = pieces[random() % std::size(pieces)];
            // The pieces that end the search rarely, so that most rounds
            // pass long stretches first.
            const bool ending = &piece == &pieces[0] || &piece == &pieces[1];
            bytes += ending && random() % 4 != 0 ? "#" + piece.substr(1) : piece;
        }
        for (const std::size_t block : {1u, 7u, 64u, 700u}) {
            const Found found = find(bytes, block, true);
            EXPECT_EQ(found, find(bytes, block, false)) << "round " << round << ", block " << block;
            ended += found.record.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(ended, 0);
    EXPECT_LT(ended, 4 * 2000);
}

} // namespace
} // namespace crd2f01
