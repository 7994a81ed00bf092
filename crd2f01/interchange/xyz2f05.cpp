// xyz2f05 [--crlf] [XYZ [F05]]: an XYZ file (a count, a title, then one
// "element x y z" line an atom, in angstrom) becomes an F05 that crd2f01
// converts back to the same coordinates at five decimals. Without
// operands, or with "-", it reads standard input and writes standard
// output. A plain list of "element x y z" lines, without count and title,
// is taken too.
#include "crd2f01/interchange/elements.hpp"
#include "crd2f01/interchange/f05_writer.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace crd2f01::interchange;

constexpr const char* USAGE = "Usage: xyz2f05 [--crlf] [XYZ [F05]]\n"
                              "\n"
                              "Writes the F05 that crd2f01 converts back to the XYZ file's coordinates\n"
                              "at five decimals. XYZ and F05 default to standard input and output (-).\n"
                              "\n"
                              "  --crlf         CR LF line ends instead of LF\n"
                              "  -h, --help     show this help and exit\n";

int fail(const std::string& why)
{
    std::cerr << "xyz2f05: " << why << "\n";
    return 1;
}

bool atom_line(const std::string& line, MoleculeAtom& atom)
{
    std::istringstream words(line);
    std::string element;
    std::string x, y, z;
    if (!(words >> element >> x >> y >> z)) {
        return false;
    }
    char* end = nullptr;
    const long number = std::strtol(element.c_str(), &end, 10);
    if (*end == '\0') {
        atom.atomic_number = static_cast<int>(number);
    } else if (const auto known = atomic_number_of(element)) {
        atom.atomic_number = *known;
    } else {
        return false;
    }
    double* const into[] = {&atom.x, &atom.y, &atom.z};
    const std::string* const texts[] = {&x, &y, &z};
    for (int i = 0; i < 3; ++i) {
        *into[i] = std::strtod(texts[i]->c_str(), &end);
        if (*end != '\0' || end == texts[i]->c_str()) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool crlf = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--crlf") {
            crlf = true;
        } else if (argument == "-h" || argument == "--help") {
            std::cout << USAGE;
            return std::cout.flush() ? 0 : 1;
        } else if (argument.size() > 1 && argument[0] == '-') {
            std::cerr << "xyz2f05: unknown option '" << argument << "'\nTry 'xyz2f05 --help'.\n";
            return 2;
        } else {
            operands.push_back(argument);
        }
    }
    if (operands.size() > 2) {
        std::cerr << "xyz2f05: too many arguments\nTry 'xyz2f05 --help'.\n";
        return 2;
    }
    const std::string input = operands.empty() ? "-" : operands[0];
    const std::string output = operands.size() < 2 ? "-" : operands[1];

    std::ifstream file;
    if (input != "-") {
        file.open(input, std::ios::binary);
        if (!file) {
            return fail(input + ": cannot be read");
        }
    }
    std::istream& in = input == "-" ? std::cin : file;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }

    Molecule molecule;
    molecule.crlf = crlf;
    std::size_t first_atom = 0;
    char* end = nullptr;
    if (!lines.empty()) {
        const long count = std::strtol(lines[0].c_str(), &end, 10);
        if (end != lines[0].c_str() && std::string(end).find_first_not_of(" \t") == std::string::npos) {
            // count, title, atoms
            if (lines.size() < static_cast<std::size_t>(count) + 2 || count < 0) {
                return fail(input + ": the count says " + std::to_string(count) +
                            " atoms, the file has fewer lines");
            }
            molecule.header[0] = " " + (lines.size() > 1 ? lines[1] : std::string());
            first_atom = 2;
            lines.resize(static_cast<std::size_t>(count) + 2);
        }
    }
    molecule.header[1] = " coordinates in bohr, made by xyz2f05 from " +
                         (input == "-" ? std::string("standard input") : input);
    for (std::size_t i = first_atom; i < lines.size(); ++i) {
        if (lines[i].find_first_not_of(" \t") == std::string::npos && first_atom == 0) {
            continue; // a blank line in a plain list
        }
        MoleculeAtom atom;
        if (!atom_line(lines[i], atom)) {
            return fail(input + ":" + std::to_string(i + 1) + ": not an \"element x y z\" line");
        }
        molecule.atoms.push_back(atom);
    }
    const F05Text f05 = write_f05(molecule);
    if (!f05.ok()) {
        return fail(input + ": " + f05.error);
    }
    if (output == "-") {
        std::cout << f05.bytes;
        return std::cout.flush() ? 0 : fail("standard output: the F05 could not be written");
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << f05.bytes;
    out.close();
    return out ? 0 : fail(output + ": the F05 could not be written");
}
