// crd2f01/crd2f01.h: the C calls over the C++ ones. Everything given out
// is malloc'ed (so that no C++ allocator's state crosses the boundary) and
// filled only when the whole of it was allocated; nothing thrown below
// (std::bad_alloc, or a length beyond what a string holds) crosses it, but
// becomes ENOMEM.
#include "crd2f01/crd2f01.h"

#include "crd2f01/crd2f01.hpp"
#include "crd2f01/interchange/f05_writer.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A copy of `text` with a NUL after it, or null when out of memory.
char* copied(std::string_view text)
{
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

std::string_view view(const char* bytes, std::size_t size)
{
    return bytes == nullptr ? std::string_view() : std::string_view(bytes, size);
}

// Runs `call`, which fills its result or returns ENOMEM, turning whatever
// it throws into ENOMEM too.
template <typename Call> int guarded(Call call) noexcept
{
    try {
        return call();
    } catch (...) {
        return ENOMEM;
    }
}

// The integers of a molecule read as C's int: each came from a field of
// at most five columns.
int* copied_ints(const std::vector<std::int64_t>& values)
{
    auto* copy = static_cast<int*>(std::malloc(values.empty() ? 1 : values.size() * sizeof(int)));
    for (std::size_t k = 0; k < values.size() && copy != nullptr; ++k) {
        copy[k] = static_cast<int>(values[k]);
    }
    return copy;
}

int give(const crd2f01::Read& read, crd2f01_molecule* out)
{
    const std::size_t count = read.molecule.numbers.size();
    crd2f01_molecule molecule{};
    molecule.count = count;
    molecule.numbers = copied_ints(read.molecule.numbers);
    molecule.positions = static_cast<double*>(std::malloc(count == 0 ? 1 : 3 * count * sizeof(double)));
    for (std::size_t k = 0; k < count && molecule.positions != nullptr; ++k) {
        std::memcpy(molecule.positions + 3 * k, read.molecule.positions[k].data(), 3 * sizeof(double));
    }
    molecule.neq = copied_ints(read.molecule.neq);
    molecule.error = read.succeeded() ? nullptr : copied(read.error);
    if (molecule.numbers == nullptr || molecule.positions == nullptr || molecule.neq == nullptr ||
        (!read.succeeded() && molecule.error == nullptr)) {
        crd2f01_molecule_free(&molecule);
        return ENOMEM;
    }
    *out = molecule;
    return 0;
}

template <typename Read>
int read_molecule(Read read, const char* bytes, std::size_t size, crd2f01_molecule* out)
{
    if (out == nullptr) {
        return EINVAL;
    }
    *out = {};
    if (bytes == nullptr && size != 0) {
        return EINVAL;
    }
    return guarded([&] { return give(read(view(bytes, size)), out); });
}

} // namespace

extern "C" {

int crd2f01_convert(const char* f05, std::size_t size, crd2f01_conversion* out)
{
    if (out == nullptr) {
        return EINVAL;
    }
    *out = {};
    if (f05 == nullptr && size != 0) {
        return EINVAL;
    }
    return guarded([&] {
        const crd2f01::Conversion run = crd2f01::convert(view(f05, size));
        crd2f01_conversion conversion{};
        conversion.result = copied(run.result);
        conversion.result_size = run.result.size();
        conversion.console = copied(run.console);
        conversion.console_size = run.console.size();
        conversion.diagnostics = copied(run.diagnostics);
        conversion.diagnostics_size = run.diagnostics.size();
        conversion.status = run.status;
        if (conversion.result == nullptr || conversion.console == nullptr ||
            conversion.diagnostics == nullptr) {
            crd2f01_conversion_free(&conversion);
            return ENOMEM;
        }
        *out = conversion;
        return 0;
    });
}

void crd2f01_conversion_free(crd2f01_conversion* conversion)
{
    if (conversion != nullptr) {
        std::free(conversion->result);
        std::free(conversion->console);
        std::free(conversion->diagnostics);
        *conversion = {};
    }
}

const char* crd2f01_version(void)
{
    return CRD2F01_VERSION;
}

int crd2f01_read_table(const char* f01, std::size_t size, crd2f01_molecule* out)
{
    return read_molecule(crd2f01::read_table, f01, size, out);
}

int crd2f01_read_f05(const char* f05, std::size_t size, crd2f01_molecule* out)
{
    return read_molecule([](std::string_view bytes) { return crd2f01::read_f05(bytes); }, f05, size, out);
}

void crd2f01_molecule_free(crd2f01_molecule* molecule)
{
    if (molecule != nullptr) {
        std::free(molecule->numbers);
        std::free(molecule->positions);
        std::free(molecule->neq);
        std::free(molecule->error);
        *molecule = {};
    }
}

int crd2f01_write_f05(std::size_t count, const int* numbers, const double* positions, const int* neq,
                      const crd2f01_f05_options* options, crd2f01_written* out)
{
    if (out == nullptr) {
        return EINVAL;
    }
    *out = {};
    if (count != 0 && (numbers == nullptr || positions == nullptr)) {
        return EINVAL;
    }
    return guarded([&] {
        // A count that no F05 holds is refused before the arrays are read:
        // they need not be as long as the count says.
        if (const std::string why = crd2f01::interchange::atom_count_refusal(count); !why.empty()) {
            *out = {nullptr, 0, copied(why)};
            return out->error == nullptr ? ENOMEM : 0;
        }
        crd2f01::Molecule molecule;
        molecule.numbers.assign(numbers, numbers + count);
        molecule.positions.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            molecule.positions[k] = {positions[3 * k], positions[3 * k + 1], positions[3 * k + 2]};
        }
        if (neq != nullptr) {
            molecule.neq.assign(neq, neq + count);
        }
        crd2f01::F05Options written_options;
        if (options != nullptr) {
            for (std::size_t k = 0; k < written_options.header.size(); ++k) {
                if (options->header[k] != nullptr) {
                    written_options.header[k] = options->header[k];
                }
            }
            written_options.crlf = options->crlf != 0;
        }
        const crd2f01::Written f05 = crd2f01::write_f05(molecule, written_options);
        crd2f01_written written{};
        if (f05.succeeded()) {
            written.bytes = copied(f05.bytes);
            written.size = f05.bytes.size();
        } else {
            written.error = copied(f05.error);
        }
        if (written.bytes == nullptr && written.error == nullptr) {
            return ENOMEM;
        }
        *out = written;
        return 0;
    });
}

void crd2f01_written_free(crd2f01_written* written)
{
    if (written != nullptr) {
        std::free(written->bytes);
        std::free(written->error);
        *written = {};
    }
}

} // extern "C"
