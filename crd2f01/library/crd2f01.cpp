#include "crd2f01/crd2f01.hpp"

#include "crd2f01/conversion/conversion_run.hpp"
#include "crd2f01/conversion/result_file.hpp"
#include "crd2f01/interchange/f05_writer.hpp"
#include "crd2f01/interchange/structure_read.hpp"
#include "crd2f01/platform/memory_file_system.hpp"

namespace crd2f01 {
namespace {

Read as_read(const interchange::Structure& structure)
{
    Read read;
    read.error = structure.error;
    for (const interchange::MoleculeAtom& atom : structure.atoms) {
        read.molecule.numbers.push_back(atom.atomic_number);
        read.molecule.positions.push_back({atom.x, atom.y, atom.z});
        read.molecule.neq.push_back(*atom.neq); // a read gives every atom's
    }
    return read;
}

} // namespace

Conversion convert(std::string_view f05)
{
    Conversion conversion;
    os::MemoryFiles files;
    files.lend(SOURCE_FILE_NAME, f05); // read where it lies: only what the run reads
    os::CapturedStreams console;
    // The process's own signals, where a program has installed the run's
    // handler.
    os::HostSignals signals;
    // The files by their own names, as a run in a directory holding F05
    // opens them (no variable of the environment looked up); but no file F05
    // holds the bytes, so no hint names one.
    RecordRun run({files, console, signals});
    conversion.status = run_on(run, {{SOURCE_FILE_NAME, Naming::as_given},
                                     {RESULT_FILE_NAME, Naming::as_given},
                                     SourceName::held_bytes})
                            .exit_status;
    conversion.console = console.output();
    conversion.diagnostics = console.error();
    if (std::optional<std::string> result = files.take(RESULT_FILE_NAME)) {
        conversion.result = std::move(*result);
    }
    return conversion;
}

Written write_f05(const Molecule& molecule, const F05Options& options)
{
    const std::size_t count = molecule.numbers.size();
    if (molecule.positions.size() != count || (!molecule.neq.empty() && molecule.neq.size() != count)) {
        return {{},
                interchange::lists_differ(
                    count, molecule.positions.size(),
                    molecule.neq.empty() ? std::nullopt : std::optional<std::size_t>(molecule.neq.size()))};
    }
    interchange::Molecule written;
    written.header = options.header;
    written.crlf = options.crlf;
    written.atoms.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::array<double, 3>& p = molecule.positions[k];
        written.atoms.push_back(
            {molecule.numbers[k], p[0], p[1], p[2],
             molecule.neq.empty() ? std::nullopt : std::optional<std::int64_t>(molecule.neq[k])});
    }
    interchange::F05Text text = interchange::write_f05(written);
    return {std::move(text.bytes), std::move(text.error)};
}

Read read_f05(std::string_view f05)
{
    return as_read(interchange::read_f05(SOURCE_FILE_NAME, f05, SourceName::held_bytes));
}

Read read_f05(std::string_view f05, std::string_view name)
{
    return name.empty() ? read_f05(f05) : as_read(interchange::read_f05(name, f05, SourceName::file));
}

Read read_table(std::string_view f01)
{
    return as_read(interchange::read_f01(RESULT_FILE_NAME, f01));
}

bool is_table(std::string_view bytes)
{
    return interchange::starts_as_table(bytes);
}

} // namespace crd2f01
