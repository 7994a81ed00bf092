#include "crd2f01/interchange/f05_writer.hpp"

#include "crd2f01/conversion/atom_table.hpp"
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/formats/f05.hpp"
#include "crd2f01/numbers/number_read.hpp"
#include "crd2f01/numbers/number_write.hpp"
#include "crd2f01/numbers/powers_of_ten.hpp"
#include "crd2f01/numbers/uint128.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace crd2f01::interchange {
namespace {

// Neighbours tried on each side of the nearest text; one or two are ever needed.
constexpr int STEPS = 64;

constexpr IntegerRange ATOMIC_NUMBER_RANGE = integer_range(ATOMIC_NUMBER_WIDTH);

std::string text_of(const BohrDigits& t)
{
    const BohrField field = bohr_field_text(t);
    return {field.data(), field.size()};
}

using FixedText = std::array<char, COORDINATE_WIDTH>;

FixedText fixed_text(double angstrom)
{
    FixedText text;
    text.fill(' ');
    write_fixed_field(angstrom, COORDINATE_DECIMALS, text);
    return text;
}

// Whether crd2f01 writes `wanted` for the field text of `t`: read in bohr,
// times the factor. The text is read as the reader takes its aligned
// layout (every written field has it), from the digits without making
// the text; the tests hold this to reading the text itself.
bool converts_to(const BohrDigits& t, const FixedText& wanted)
{
    const std::int64_t power = t.exponent - BOHR_DECIMALS;
    RealField read;
    if (exponent_field::divides_by_exact_power(t.digits, power)) {
        read.value = exponent_field::divide_by_exact_power(t.digits, power, t.negative);
    } else {
        read = exponent_field::scale_and_round(exponent_field::strip_trailing_zeros(t.digits, power),
                                               t.negative, false);
    }
    if (read.error != FieldError::none) {
        return false;
    }
    return fixed_text(BOHR_TO_ANGSTROM * read.value) == wanted;
}

// 5^0 .. 5^27, each below 2^64.
constexpr int LARGEST_SCALING = 27;
constexpr std::array<std::uint64_t, LARGEST_SCALING + 1> POWERS_OF_FIVE =
    powers_of<std::uint64_t, LARGEST_SCALING + 1>(5);

// The nearest ten-digit text of |bohr| > 0 with the two digits' exponent
// held, from |bohr| x 10^k in exact integers (the significand times 5^k,
// shifted by the binary exponent and k): nullopt for an exact tie, or
// where k falls outside 0..27, left to the exact conversion below.
std::optional<BohrDigits> nearest_by_scaling(double magnitude)
{
    constexpr std::uint64_t LOWEST = BOHR_DIGITS_END / 10;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    // 2^(binary-1) <= magnitude < 2^binary, for a normal magnitude; a
    // subnormal one is far below the exponent's two digits either way.
    const int binary = biased - 1022;
    // The decimal exponent E (10^(E-1) <= magnitude < 10^E), or one below;
    // rounding may add one more. 78913 / 2^18 stands for log10(2): the
    // floor is exact for every binary exponent of a double (C++20 shifts a
    // negative number arithmetically).
    int exponent = (((binary - 1) * 78913) >> 18) + 1;
    if (exponent + 2 < -BOHR_LARGEST_EXPONENT) {
        return BohrDigits{false, 0, exponent}; // too small for two exponent digits even rounded up
    }
    // magnitude = significand x 2^(biased - 1075)
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    for (int tries = 0; tries < 4; ++tries) {
        const int k = BOHR_DECIMALS - exponent;
        if (k < 0 || k > LARGEST_SCALING) {
            return std::nullopt;
        }
        // magnitude x 10^k = significand x 5^k / 2^shift, the product below
        // 2^116; with the exponent at most one off, the shift is 16 to 87,
        // and one outside 1..127 is left to the exact conversion.
        const int shift = 1075 - biased - k;
        if (shift < 1 || shift > 127) {
            return std::nullopt;
        }
        const u128 scaled = u128{significand} * u128{POWERS_OF_FIVE[static_cast<std::size_t>(k)]};
        const u128 half = u128{1} << (shift - 1);
        const u128 fraction = scaled & ((half << 1) - u128{1});
        if (fraction == half) {
            return std::nullopt;
        }
        const auto n = static_cast<std::uint64_t>(scaled >> shift) + (fraction > half ? 1 : 0);
        if (n < LOWEST) {
            --exponent;
        } else if (n > BOHR_DIGITS_END) {
            ++exponent;
        } else if (n == BOHR_DIGITS_END) { // rounded up to eleven digits
            return BohrDigits{false, LOWEST, exponent + 1};
        } else {
            return BohrDigits{false, n, exponent};
        }
    }
    return std::nullopt;
}

// The nearest ten-digit text of `bohr`.
BohrDigits nearest(double bohr)
{
    if (bohr == 0.0) {
        return {}; // zero, shown without a sign
    }
    BohrDigits t{std::signbit(bohr), 0, 0};
    if (const std::optional<BohrDigits> scaled = nearest_by_scaling(std::fabs(bohr))) {
        t.digits = scaled->digits;
        t.exponent = scaled->exponent;
    } else {
        // Exact: glibc's printing rounds the exact binary value, ties to even.
        char digits[40];
        std::snprintf(digits, sizeof digits, "%.*e", BOHR_DECIMALS - 1, std::fabs(bohr)); // d.ddddddddde+xx
        const std::string s = digits;
        t.digits = std::strtoull((s.substr(0, 1) + s.substr(2, BOHR_DECIMALS - 1)).c_str(), nullptr, 10);
        t.exponent = std::atoi(s.c_str() + s.find('e') + 1) + 1;
    }
    if (t.exponent < -BOHR_LARGEST_EXPONENT) {
        t = {t.negative, 0, 0}; // too small for two exponent digits: zero
    }
    return t;
}

// The text `step` units of the last digit away, kept at ten digits.
std::optional<BohrDigits> stepped(const BohrDigits& t, int step)
{
    constexpr std::uint64_t LOWEST = BOHR_DIGITS_END / 10; // the least with no leading zero
    if (t.digits == 0) {
        // Zero's neighbours: the smallest magnitude that still has a sign.
        if (step == 0) {
            return t;
        }
        // Every step other than 0 gives the same magnitude, 10^9 x 10^(-9-10) = 1e-10; only the
        // sign follows the step.
        return BohrDigits{step < 0, LOWEST, -(BOHR_DECIMALS - 1)};
    }
    BohrDigits s = t;
    const auto n = static_cast<std::int64_t>(t.digits) + step;
    // An eleventh digit is dropped and the exponent raised: 9999999999 + 1 becomes 1000000000 with
    // the exponent one higher, the same value.
    if (n >= static_cast<std::int64_t>(BOHR_DIGITS_END)) {
        s.digits = static_cast<std::uint64_t>(n) / 10;
        ++s.exponent;
    } else if (n < static_cast<std::int64_t>(LOWEST)) {
        // The other way, 1000000000 - 1 = 999999999 becomes 9999999990 with the exponent one
        // lower.
        s.digits = static_cast<std::uint64_t>(n) * 10;
        --s.exponent;
    } else {
        s.digits = static_cast<std::uint64_t>(n);
    }
    // The change of exponent may have gone past its two digits, and then this step has no text.
    if (std::abs(s.exponent) > BOHR_LARGEST_EXPONENT || s.digits < LOWEST) {
        return std::nullopt;
    }
    return s;
}

void append_record(std::string& out, std::string_view record, bool crlf)
{
    out.append(record);
    out.append(crlf ? RECORD_TERMINATOR : "\n");
}

} // namespace

std::string nearest_bohr_field(double bohr)
{
    return text_of(nearest(bohr));
}

std::string atomic_number_record(std::span<const int> numbers)
{
    std::array<char, RECORD_WITH_TERMINATOR> out;
    return std::string(crd2f01::atomic_number_record(numbers, out));
}

std::string coordinate_record(const std::array<std::string, 3>& fields, int neq)
{
    std::array<char, RECORD_WITH_TERMINATOR> out;
    return std::string(crd2f01::coordinate_record({fields[0], fields[1], fields[2]}, neq, out));
}

namespace {

// The 5-decimal text crd2f01 writes for the value, or nullopt when it
// does not fit the columns.
std::optional<FixedText> wanted_text(double angstrom)
{
    // Tested before any formatting: the extended type takes finite values only.
    if (!std::isfinite(angstrom)) {
        return std::nullopt;
    }
    const FixedText wanted = fixed_text(angstrom);
    if (std::find(wanted.begin(), wanted.end(), '*') != wanted.end()) {
        return std::nullopt;
    }
    return wanted;
}

// Whether the value's 5-decimal text fits the columns for certain: no
// value from -999.99999 to 9999.99999 rounds beyond them (NaN is not in
// it), so the text need not be made to tell.
bool surely_fits(double angstrom)
{
    return angstrom >= -999.99999 && angstrom <= 9999.99999;
}

// Whether the nearest text's value comes back to the same five decimals
// for certain, so that the search need not test it: the value that comes
// back lies within 5.000001e-10 of the input, relatively (half a unit of
// the text's tenth digit, then three roundings of a double), and no
// midpoint between two five-decimal texts lies that near the input (with
// a margin of 1e-6 of a unit for the scaling by 10^5 here and the
// writer's extended rounding). Values below 1e-4 go to the search, whose
// text may then be a signed zero.
bool far_from_a_midpoint(double angstrom)
{
    const double units = std::fabs(angstrom) * 1e5;
    const double fraction = units - std::floor(units);
    return units >= 10.0 && std::fabs(fraction - 0.5) > units * 5.1e-10 + 1e-6;
}

std::optional<BohrField> bohr_field_of(double angstrom)
{
    if (surely_fits(angstrom) && far_from_a_midpoint(angstrom)) {
        return bohr_field_text(nearest(angstrom / BOHR_TO_ANGSTROM)); // what the search's first try gives
    }
    const std::optional<FixedText> wanted_or_none = wanted_text(angstrom);
    if (!wanted_or_none) {
        return std::nullopt;
    }
    const FixedText& wanted = *wanted_or_none;
    const BohrDigits start = nearest(angstrom / BOHR_TO_ANGSTROM);
    for (int distance = 0; distance <= STEPS; ++distance) {
        for (const int step : {distance, -distance}) {
            if (const std::optional<BohrDigits> t = stepped(start, step)) {
                if (converts_to(*t, wanted)) {
                    return bohr_field_text(*t);
                }
            }
            if (distance == 0) {
                break;
            }
        }
    }
    return std::nullopt; // never met: a ten-digit text lies in every 5-decimal interval
}

} // namespace

bool fits_bohr_field(double angstrom)
{
    return surely_fits(angstrom) || wanted_text(angstrom).has_value(); // the search then always finds a text
}

std::optional<std::string> bohr_field(double angstrom)
{
    const std::optional<BohrField> field = bohr_field_of(angstrom);
    return field ? std::optional<std::string>(std::in_place, field->data(), field->size()) : std::nullopt;
}

std::string atom_count_refusal(std::size_t count)
{
    if (count == 0) {
        return "no atoms: an F05 needs at least one";
    }
    if (count > static_cast<std::size_t>(MAX_ATOM_RECORDS - 1)) {
        return too_many_atoms(std::to_string(count));
    }
    return {};
}

std::string too_many_atoms(std::string_view count)
{
    std::string why = "too many atoms: ";
    return why.append(count)
        .append(", and an F05 holds at most ")
        .append(std::to_string(MAX_ATOM_RECORDS - 1));
}

std::string lists_differ(std::size_t numbers, std::size_t positions, std::optional<std::size_t> neq)
{
    std::string why = "the atoms' lists differ in length: " + std::to_string(numbers) + " atomic numbers, " +
                      std::to_string(positions) + " positions";
    return neq ? why.append(", ").append(std::to_string(*neq)).append(" NEQ") : why;
}

namespace {

// Each kind's name in the warning, in the order of Omitted.
constexpr std::array<std::string_view, static_cast<std::size_t>(Omitted::calculator) + 1> OMITTED_NAMES = {
    "the title's part past one record",
    "the title, which crd2f01 would take for the marker record",
    "the unit cell",
    "bonds",
    "charges",
    "isotopes",
    "masses",
    "magnetic moments",
    "momenta",
    "tags",
    "the per-atom values",
    "the atom lines' further columns",
    "constraints",
    "the info",
    "the calculator's results",
    "the calculator",
};

} // namespace

void LeftOut::add(Omitted what, std::string_view detail)
{
    std::optional<std::string>& details = details_[static_cast<std::size_t>(what)];
    if (!details) {
        details.emplace();
    }
    if (!detail.empty()) {
        details->append(details->empty() ? "" : ", ").append(detail);
    }
}

bool LeftOut::empty() const
{
    return std::none_of(details_.begin(), details_.end(), [](const auto& d) { return d.has_value(); });
}

std::string LeftOut::warning() const
{
    std::string words;
    for (std::size_t k = 0; k < KINDS; ++k) {
        if (!details_[k]) {
            continue;
        }
        words.append(words.empty() ? "what an F05 cannot hold is left out: " : ", ").append(OMITTED_NAMES[k]);
        if (!details_[k]->empty()) {
            words.append(" (").append(*details_[k]).append(")");
        }
    }
    return words;
}

std::string fit_title(std::string_view record, LeftOut& left_out)
{
    std::size_t length = std::min(record.find_first_of(FRAMING_BYTES), RECORD_LENGTH);
    if (length < record.size()) {
        // Back to the start of a UTF-8 sequence that the cut would split.
        // Bytes that are no such sequence are cut where the record ends:
        // a run of continuation bytes must not take the whole title.
        const auto byte = [record](std::size_t k) { return static_cast<unsigned char>(record[k]); };
        std::size_t lead = length;
        while (lead > 0 && length - lead < 3 && (byte(lead) & 0xC0) == 0x80) {
            --lead;
        }
        const unsigned char first = byte(lead);
        const std::size_t sequence = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (lead < length && length - lead < sequence) {
            length = lead;
        }
        record = record.substr(0, length);
        left_out.add(Omitted::title_part);
    }
    if (is_marker_record(record)) {
        left_out.add(Omitted::title);
        return {};
    }
    return std::string(record);
}

std::string does_not_fit(std::size_t atom, AtomInteger which, std::string_view shown)
{
    const bool number = which == AtomInteger::atomic_number;
    const IntegerRange range = number ? ATOMIC_NUMBER_RANGE : ROW_NEQ_RANGE;
    return "atom " + std::to_string(atom) + (number ? ": atomic number " : ": NEQ ") + std::string(shown) +
           " does not fit its " + std::to_string(number ? ATOMIC_NUMBER_WIDTH : ROW_NEQ_WIDTH) +
           " columns (" + range.text() + ")";
}

F05Text write_f05(const Molecule& molecule)
{
    const auto refuse = [](std::string why) { return F05Text{{}, std::move(why)}; };
    const std::size_t count = molecule.atoms.size();
    if (std::string why = atom_count_refusal(count); !why.empty()) {
        return refuse(std::move(why));
    }
    // Room for every record: the headers as long as they are, every other
    // record within 80 columns.
    constexpr std::size_t BLOCK_RECORD = 80 + RECORD_TERMINATOR.size();
    std::size_t room = (count / ATOMIC_NUMBERS_PER_RECORD + 3 + count) * BLOCK_RECORD;
    for (const std::string& header : molecule.header) {
        room += header.size() + 1 + RECORD_TERMINATOR.size();
    }
    std::string out;
    out.reserve(room);
    for (std::size_t i = 0; i < molecule.header.size(); ++i) {
        const std::string& header = molecule.header[i];
        const std::string record = header.empty() ? " " : header;
        if (record.find_first_of(FRAMING_BYTES) != std::string::npos) {
            return refuse("header record " + std::to_string(i + 1) + " holds a line end or a Ctrl-Z");
        }
        if (record.size() > RECORD_LENGTH) {
            return refuse("header record " + std::to_string(i + 1) + " is longer than " +
                          std::to_string(RECORD_LENGTH) + " characters");
        }
        if (is_marker_record(record)) {
            return refuse("header record " + std::to_string(i + 1) + " would be taken for the marker record");
        }
        append_record(out, record, molecule.crlf);
    }
    std::vector<int> numbers;
    numbers.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::int64_t z = molecule.atoms[k].atomic_number;
        if (!ATOMIC_NUMBER_RANGE.holds(z)) {
            return refuse(does_not_fit(k + 1, AtomInteger::atomic_number, std::to_string(z)));
        }
        numbers.push_back(static_cast<int>(z));
    }
    for (std::size_t first = 0; first < count; first += ATOMIC_NUMBERS_PER_RECORD) {
        const std::size_t n = std::min<std::size_t>(ATOMIC_NUMBERS_PER_RECORD, count - first);
        std::array<char, RECORD_WITH_TERMINATOR> record;
        append_record(out, crd2f01::atomic_number_record(std::span(numbers).subspan(first, n), record),
                      molecule.crlf);
    }
    append_record(out, " cartesian coordinates (bohr)                                       neq",
                  molecule.crlf);
    for (std::size_t k = 0; k < count; ++k) {
        const MoleculeAtom& atom = molecule.atoms[k];
        const std::int64_t given = atom.neq.value_or(static_cast<std::int64_t>(k + 1));
        const auto which = [k] { return "atom " + std::to_string(k + 1); }; // made only for a refusal
        // NEQ goes on into the table's narrower column.
        if (!ROW_NEQ_RANGE.holds(given)) {
            return refuse(does_not_fit(k + 1, AtomInteger::neq, std::to_string(given)));
        }
        const auto neq = static_cast<std::int32_t>(given);
        if (neq == CLOSING_NEQ) {
            return refuse(which() + ": NEQ " + std::to_string(CLOSING_NEQ) +
                          " would end the coordinate block");
        }
        if (k == 0 && !neq_marks_the_block(neq)) {
            return refuse("atom 1: NEQ " + std::to_string(neq) + " does not end in the digit " +
                          MARKER.back() + ", which marks the first coordinate record");
        }
        std::array<BohrField, 3> fields;
        const std::array<double, 3> angstrom = {atom.x, atom.y, atom.z};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const std::optional<BohrField> field = bohr_field_of(angstrom[axis]);
            if (!field) {
                return refuse(which() + ": a coordinate outside " + coordinate_range_text() + " angstrom");
            }
            fields[axis] = *field;
        }
        std::array<char, RECORD_WITH_TERMINATOR> record;
        append_record(out,
                      crd2f01::coordinate_record({std::string_view(fields[0].data(), fields[0].size()),
                                                  std::string_view(fields[1].data(), fields[1].size()),
                                                  std::string_view(fields[2].data(), fields[2].size())},
                                                 neq, record),
                      molecule.crlf);
    }
    std::array<char, RECORD_WITH_TERMINATOR> closing;
    append_record(out, closing_record(closing), molecule.crlf);
    return {std::move(out), {}};
}

} // namespace crd2f01::interchange
