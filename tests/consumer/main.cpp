// Writes a coordinate as the F05 writer does and reads it back as crd2f01
// reads it; prints both.
#include <crd2f01/conversion/atom_table.hpp>
#include <crd2f01/interchange/f05_writer.hpp>
#include <crd2f01/numbers/number_read.hpp>

#include <cstdio>

int main()
{
    const auto field = crd2f01::interchange::bohr_field(0.52918);
    if (!field) {
        return 1;
    }
    const crd2f01::RealField read = crd2f01::read_exponent_field(*field, 10);
    std::printf("%s %.5f\n", field->c_str(), read.value * crd2f01::BOHR_TO_ANGSTROM);
    return read.error == crd2f01::FieldError::none ? 0 : 1;
}
