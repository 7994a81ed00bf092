// Record framing with the program's four field lists, and the field writer,
// on arbitrary bytes: no crash, no sanitizer finding, every record within
// its length.
#include "conversion/conversion_run.hpp"
#include "conversion/result_file.hpp"
#include "records/field_reader.hpp"
#include "records/field_writer.hpp"
#include "records/record_framing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace crd2f01;

class Bytes final : public BlockSource {
public:
    Bytes(const std::uint8_t* data, std::size_t size, std::size_t block)
        : data_(data), size_(size), block_(block)
    {
    }
    Block read_block(std::span<char> into) override
    {
        const std::size_t n = std::min({into.size(), block_, size_ - at_});
        std::memcpy(into.data(), data_ + at_, n);
        at_ += n;
        return {n, SystemError::none};
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t block_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    Bytes source(data + 1, size - 1, 1 + data[0] % 64);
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
        std::array<char, 4> marks{};
        const std::array marker_targets = {ReadTarget::text({&marks[0], 1}), ReadTarget::text({&marks[1], 1}),
                                           ReadTarget::text({&marks[2], 1}),
                                           ReadTarget::text({&marks[3], 1})};
        read_fields(padded, MARKER_LIST, marker_targets);
        double x = 0, y = 0, z = 0;
        std::int32_t neq = 0;
        const std::array coordinate_targets = {ReadTarget::real(x), ReadTarget::real(y), ReadTarget::real(z),
                                               ReadTarget::integer(neq)};
        const FailureCode coordinates = read_fields(padded, COORDINATE_LIST, coordinate_targets);
        std::array<char, 5> header{};
        const std::array header_target = {ReadTarget::text(header)};
        read_fields(padded, HEADER_LIST, header_target);
        std::array<std::int32_t, 8> numbers{};
        std::array<ReadTarget, 8> number_targets = {
            ReadTarget::integer(numbers[0]), ReadTarget::integer(numbers[1]), ReadTarget::integer(numbers[2]),
            ReadTarget::integer(numbers[3]), ReadTarget::integer(numbers[4]), ReadTarget::integer(numbers[5]),
            ReadTarget::integer(numbers[6]), ReadTarget::integer(numbers[7])};
        read_fields(padded, ATOMIC_NUMBER_LIST, number_targets);
        // Whatever was read, the row it gives is always 40 characters.
        if (coordinates == FailureCode::none) {
            std::array<char, RECORD_WITH_TERMINATOR> out{};
            const std::array values = {WriteValue::of(numbers[0]), WriteValue::of(neq),
                                       WriteValue::of(x * 0.5), WriteValue::of(y), WriteValue::of(z)};
            if (build_record(ATOM_ROW_FIELDS, values, out).length != 42) {
                std::abort();
            }
        }
    }
    return 0;
}
