// F05 and F01.F05 taken in as structures by programs that join crd2f01 to
// other tools. An F05 is converted exactly as crd2f01 converts it, and each
// coordinate is the value of the very text crd2f01 writes for it. A table
// is taken only whole, as crd2f01 writes it. Both are framed into records
// as crd2f01 frames its files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace crd2f01::interchange {

struct StructureAtom {
    int atomic_number = 0;
    int neq = 0;
    double x = 0, y = 0, z = 0; // angstrom
};

// The atoms, or why the bytes are not what they should be.
struct Structure {
    std::vector<StructureAtom> atoms;
    std::string title; // an F05's first record, without surrounding blanks
    std::string error;
    bool ok() const { return error.empty(); }
};

// `name` is what messages call the file.
Structure read_f05(std::string_view name, std::string_view bytes);
Structure read_f01(std::string_view name, std::string_view bytes);

// Whether the bytes' first record is the table's header: the file is an
// F01.F05, whatever its name says.
bool starts_as_table(std::string_view bytes);

} // namespace crd2f01::interchange
