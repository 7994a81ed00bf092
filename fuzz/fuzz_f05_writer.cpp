// The F05 writer on molecules made of arbitrary bytes (any atomic number,
// NEQ and coordinate, NaN and infinities among them, headers of any
// bytes): it writes an F05 whose conversion gives back the same atoms at
// five decimals, or it refuses in words.
#include "fuzz/round_trip.hpp"

#include <cstdint>
#include <cstring>

namespace {

using namespace crd2f01;

class Taker {
public:
    Taker(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ == size_; }
    template <typename T> T take()
    {
        T value{};
        const std::size_t n = std::min(sizeof value, size_ - at_);
        std::memcpy(&value, data_ + at_, n);
        at_ += n;
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A coordinate: mostly of the values molecules have (whole numbers of
// 1e-6 angstrom), now and then any double's bits.
double coordinate(Taker& bytes)
{
    if (bytes.take<std::uint8_t>() % 8 == 0) {
        return bytes.take<double>();
    }
    return static_cast<double>(bytes.take<std::int32_t>()) * 1e-6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Taker bytes(data, size);
    const auto flags = bytes.take<std::uint8_t>();
    F05Options options;
    options.crlf = (flags & 1) != 0;
    const bool with_neq = (flags & 2) != 0;
    if ((flags & 4) != 0) {
        const auto length = bytes.take<std::uint8_t>() % 100;
        for (int i = 0; i < length && !bytes.empty(); ++i) {
            options.header[static_cast<std::size_t>(i % 4)] += static_cast<char>(bytes.take<std::uint8_t>());
        }
    }
    Molecule molecule;
    while (!bytes.empty() && molecule.numbers.size() < 1001) {
        molecule.numbers.push_back(bytes.take<std::int16_t>() % 1200);
        if (with_neq) {
            molecule.neq.push_back(bytes.take<std::int16_t>());
        }
        molecule.positions.push_back({coordinate(bytes), coordinate(bytes), coordinate(bytes)});
    }
    const Written written = write_f05(molecule, options);
    if (!written.error.empty()) {
        fuzz::require(written.bytes.empty(), "a refusal writes nothing", written.bytes);
        fuzz::require_words(written.error, "the writer's refusal in words");
        return 0;
    }
    fuzz::require_round_trip(molecule, written.bytes);
    return 0;
}
