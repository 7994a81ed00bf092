// The conversion run: reads the source file F05 (formats/f05.hpp),
// converts the coordinates from bohr to angstrom and writes the result
// file F01.F05 (formats/f01.hpp).
//
// The source is read three times: from its start to find the marker
// record, from the marker record (put back where the search found it) to
// read the coordinate block, and from its start to read the atomic numbers.
// The result file is written only after all reading is done.
#pragma once

#include "crd2f01/conversion/atom_table.hpp"
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/formats/f05.hpp"
#include "crd2f01/formats/file_kind.hpp"
#include "crd2f01/records/record_run.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace crd2f01 {

// The conversion's own console messages, each one record.
inline constexpr TerminatedRecord READ_ERROR_MESSAGE("*** Read Error ***");
inline constexpr TerminatedRecord DATA_NOT_FOUND_MESSAGE("*** Data Not Found ***");
inline constexpr TerminatedRecord TOO_MANY_ATOMS_MESSAGE("*** Too Many Atoms ***");

// Reads the source in its three passes into the table and converts the
// coordinates to angstrom. Complete when the coordinate block ended with a
// NEQ of zero and every record was read; otherwise the conversion has
// printed its message, or `failure` ends the run.
struct SourceRead {
    Failure failure;
    bool complete = false;
};
// `named` tells what the source's name is to the user, for the hint given
// when it looks like another kind of file.
SourceRead read_source(RecordRun& run, RecordFile& source, AtomTable& table, SourceName named);

// A file of the run: the name it is opened by, and where the name comes
// from (for a name of the environment's, a variable may replace it).
struct RunFile {
    std::string_view name;
    Naming naming = Naming::as_given;
};

// The run's two files, as the command line names them or a caller does.
struct RunFiles {
    RunFile source{SOURCE_FILE_NAME, Naming::environment};
    RunFile result{RESULT_FILE_NAME, Naming::environment};
    SourceName source_named = SourceName::file; // held bytes: a hint names no file of the user's
};

// The whole run on a record layer of the caller's, to its end, without
// ending the process.
RunEnd run_on(RecordRun& run, const RunFiles& files);

// The program: the whole run on the files, its report if any, and the end
// of the process.
[[noreturn]] void run_conversion(const RunFiles& files);

} // namespace crd2f01
