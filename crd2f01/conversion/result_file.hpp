// Writing the result file F01.F05 (formats/f01.hpp).
#pragma once

#include "crd2f01/conversion/atom_table.hpp"
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/records/record_writer.hpp"

namespace crd2f01 {

// Writes the whole result file; the first failure ends the writing.
Failure write_result_file(RecordWriter& writer, RecordFile& result, const AtomTable& table);

} // namespace crd2f01
