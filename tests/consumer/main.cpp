// consumer: writes a coordinate as the F05 writer does and reads it back as
// crd2f01 reads it, printing both, through the layers' headers.
// consumer F05: converts the file with the library's convert() and prints
// the result; the exit status is the run's.
#include <crd2f01/conversion/atom_table.hpp>
#include <crd2f01/crd2f01.hpp>
#include <crd2f01/interchange/f05_writer.hpp>
#include <crd2f01/numbers/number_read.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 1) {
        std::ifstream file(argv[1], std::ios::binary);
        const std::string f05{std::istreambuf_iterator<char>(file), {}};
        const crd2f01::Conversion run = crd2f01::convert(f05);
        std::fwrite(run.result.data(), 1, run.result.size(), stdout);
        std::fputs(run.diagnostics.c_str(), stderr);
        return run.status;
    }
    const auto field = crd2f01::interchange::bohr_field(0.52918);
    if (!field) {
        return 1;
    }
    const crd2f01::RealField read = crd2f01::read_exponent_field(*field, 10);
    std::printf("%s %.5f\n", field->c_str(), read.value * crd2f01::BOHR_TO_ANGSTROM);
    return read.error == crd2f01::FieldError::none ? 0 : 1;
}
