// Record framing with the program's four field lists, and the field writer,
// on arbitrary bytes: no crash, no sanitizer finding, every record within
// its length, the search for the marker record passing records as reading
// each finds, and the forms compiled for the program's lists doing exactly
// what the general reader and writer do.
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/formats/f05.hpp"
#include "crd2f01/records/field_reader.hpp"
#include "crd2f01/records/field_writer.hpp"
#include "crd2f01/records/record_framing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace crd2f01;

// The marker record's columns as the file format gives them: a field list
// of four one-column text fields, columns 17, 37, 57 and 65.
constexpr FieldLayout MARKER_FIELDS{std::array{
    fields::skip(16),
    fields::text(),
    fields::skip(19),
    fields::text(),
    fields::skip(19),
    fields::text(),
    fields::skip(7),
    fields::text(),
}};

// What a search for the marker record sees: the records before it, where
// the last of them starts, and where the marker starts (the end of the
// bytes without one). With `passing`, the records that cannot be the
// marker are passed as the run passes them.
struct Search {
    std::size_t before = 0;
    std::uint64_t last_before = 0;
    std::uint64_t marker = 0;
    bool operator==(const Search&) const = default;
};

Search search(const std::uint8_t* data, std::size_t size, std::size_t block, bool passing)
{
    os::ByteView source({reinterpret_cast<const char*>(data), size}, block);
    std::vector<char> buffer(128);
    ReadAhead read_ahead(source, buffer);
    std::vector<char> record(RECORD_LENGTH);
    Search found;
    for (;;) {
        std::uint64_t last = 0;
        if (passing) {
            if (const std::size_t passed = read_ahead.pass_lines_until(MARKER_SEARCH, last); passed > 0) {
                found.before += passed;
                found.last_before = last;
            }
        }
        found.marker = read_ahead.offset();
        const ReadAhead::Frame frame = read_ahead.next_record(record);
        if (frame.outcome != ReadAhead::Outcome::record || is_marker_record(frame.record)) {
            return found;
        }
        ++found.before;
        found.last_before = found.marker;
    }
}

// Both forms of a read: the same code and, bit for bit, the same variables.
template <typename Values>
void agree(FailureCode code, FailureCode code_compiled, const Values& values, const Values& values_compiled)
{
    if (code != code_compiled || std::memcmp(&values, &values_compiled, sizeof values) != 0) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The search for the marker record finds what reading every record finds.
    if (search(data + 1, size - 1, 1 + data[0] % 64, true) !=
        search(data + 1, size - 1, 1 + data[0] % 64, false)) {
        std::abort();
    }
    os::ByteView source({reinterpret_cast<const char*>(data) + 1, size - 1}, 1 + data[0] % 64);
    std::vector<char> buffer(128);
    ReadAhead read_ahead(source, buffer);
    std::vector<char> record(RECORD_LENGTH);
    for (int i = 0; i < 10000; ++i) {
        const ReadAhead::Frame frame = read_ahead.next_record(record);
        if (frame.outcome != ReadAhead::Outcome::record) {
            break;
        }
        if (frame.record.size() > RECORD_LENGTH) {
            std::abort();
        }
        const std::string_view padded = frame.record;
        // Each list read twice, by read_fields and by the form compiled for
        // it: the same code and the same variables.
        std::array<char, 4> marks{};
        std::array<char, 4> marks_compiled{};
        const auto marker_targets = [](std::array<char, 4>& m) {
            return std::array{ReadTarget::text({&m[0], 1}), ReadTarget::text({&m[1], 1}),
                              ReadTarget::text({&m[2], 1}), ReadTarget::text({&m[3], 1})};
        };
        agree(read_fields(padded, MARKER_FIELDS, marker_targets(marks)),
              read_fields_of<MARKER_FIELDS>(padded, MARKER_FIELDS, marker_targets(marks_compiled)), marks,
              marks_compiled);
        // The marker test made on the bytes is the test of the four text
        // fields that the file format describes.
        if (is_marker_record(frame.record) != (marks == MARKER)) {
            std::abort();
        }

        std::array<double, 3> xyz{};
        std::array<double, 3> xyz_compiled{};
        std::int32_t neq = 0;
        std::int32_t neq_compiled = 0;
        const auto coordinate_targets = [](std::array<double, 3>& v, std::int32_t& n) {
            return std::array{ReadTarget::real(v[0]), ReadTarget::real(v[1]), ReadTarget::real(v[2]),
                              ReadTarget::integer(n)};
        };
        const FailureCode coordinates = read_fields(padded, COORDINATE_LIST, coordinate_targets(xyz, neq));
        agree(coordinates,
              read_fields_of<COORDINATE_LIST>(padded, COORDINATE_LIST,
                                              coordinate_targets(xyz_compiled, neq_compiled)),
              xyz, xyz_compiled);
        if (neq != neq_compiled) {
            std::abort();
        }

        std::array<char, 5> header{};
        std::array<char, 5> header_compiled{};
        agree(read_fields(padded, HEADER_LIST, std::array{ReadTarget::text(header)}),
              read_fields_of<HEADER_LIST>(padded, HEADER_LIST, std::array{ReadTarget::text(header_compiled)}),
              header, header_compiled);

        std::array<std::int32_t, 8> numbers{};
        std::array<std::int32_t, 8> numbers_compiled{};
        const auto number_targets = [](std::array<std::int32_t, 8>& n) {
            std::array<ReadTarget, 8> targets = {ReadTarget::integer(n[0]), ReadTarget::integer(n[1]),
                                                 ReadTarget::integer(n[2]), ReadTarget::integer(n[3]),
                                                 ReadTarget::integer(n[4]), ReadTarget::integer(n[5]),
                                                 ReadTarget::integer(n[6]), ReadTarget::integer(n[7])};
            return targets;
        };
        agree(
            read_fields(padded, ATOMIC_NUMBER_LIST, number_targets(numbers)),
            read_fields_of<ATOMIC_NUMBER_LIST>(padded, ATOMIC_NUMBER_LIST, number_targets(numbers_compiled)),
            numbers, numbers_compiled);

        // Whatever was read, the row it gives is always as wide as the
        // table's header, and both forms of the writer give the same bytes.
        if (coordinates == FailureCode::none) {
            std::array<char, RECORD_WITH_TERMINATOR> out{};
            std::array<char, RECORD_WITH_TERMINATOR> out_compiled{};
            const std::array values = {WriteValue::of(numbers[0]), WriteValue::of(neq),
                                       WriteValue::of(xyz[0] * 0.5), WriteValue::of(xyz[1]),
                                       WriteValue::of(xyz[2])};
            const BuiltRecord built = build_record(ATOM_ROW_FIELDS, values, out);
            const BuiltRecord built_compiled =
                build_record_of<ATOM_ROW_FIELDS>(ATOM_ROW_FIELDS, values, out_compiled);
            constexpr std::size_t row = TABLE_HEADER.size() + RECORD_TERMINATOR.size();
            if (built.length != row || built_compiled.length != row ||
                !std::equal(out.begin(), out.begin() + row, out_compiled.begin())) {
                std::abort();
            }
        }
    }
    return 0;
}
