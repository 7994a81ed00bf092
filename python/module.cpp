// The Python module crd2f01._crd2f01, which the package crd2f01 gives as
// its own: convert(), write_f05(), read_f05() and read_table() on bytes.
// Refusals raise ValueError with the words the programs print; a
// conversion's own stop is no refusal but its Conversion's status.
#include "crd2f01/crd2f01.hpp"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

namespace py = pybind11;

namespace {

// An N x 3 sequence (a list of triples, a numpy array) as positions.
std::vector<std::array<double, 3>> positions_of(const py::handle& positions)
{
    std::vector<std::array<double, 3>> out;
    std::size_t k = 0;
    for (const py::handle row : py::iter(positions)) {
        ++k;
        if (py::len(row) != 3) {
            throw py::value_error("positions: atom " + std::to_string(k) + " has " +
                                  std::to_string(py::len(row)) + " values, not x, y, z");
        }
        out.push_back({row[py::int_(0)].cast<double>(), row[py::int_(1)].cast<double>(),
                       row[py::int_(2)].cast<double>()});
    }
    return out;
}

std::vector<int> integers_of(const py::handle& values)
{
    std::vector<int> out;
    for (const py::handle value : py::iter(values)) {
        out.push_back(py::int_(py::reinterpret_borrow<py::object>(value)).cast<int>());
    }
    return out;
}

py::tuple as_tuple(crd2f01::Read read)
{
    if (!read.succeeded()) {
        throw py::value_error(read.error);
    }
    py::list positions;
    for (const auto& p : read.molecule.positions) {
        positions.append(py::make_tuple(p[0], p[1], p[2]));
    }
    return py::make_tuple(py::cast(read.molecule.numbers), positions, py::cast(read.molecule.neq));
}

std::string bytes_of(const py::handle& data)
{
    if (py::isinstance<py::str>(data)) {
        return data.cast<std::string>(); // its UTF-8
    }
    return std::string(py::bytes(py::reinterpret_borrow<py::object>(data)));
}

} // namespace

PYBIND11_MODULE(_crd2f01, module)
{
    module.doc() = "crd2f01's conversion of F05 into F01.F05, and both files as molecules";

    py::class_<crd2f01::Conversion>(module, "Conversion",
                                    "What crd2f01 gives for an F05: result, console, diagnostics, status")
        .def_property_readonly(
            "result", [](const crd2f01::Conversion& c) { return py::bytes(c.result); },
            "the bytes F01.F05 holds afterwards; empty when none was written")
        .def_property_readonly(
            "console", [](const crd2f01::Conversion& c) { return py::bytes(c.console); },
            "what standard output shows: messages and failure reports, CR LF")
        .def_property_readonly(
            "diagnostics",
            [](const crd2f01::Conversion& c) {
                // File names in the lines are escaped to printable ASCII.
                return py::str(c.diagnostics);
            },
            "the lines standard error shows")
        .def_property_readonly(
            "status", [](const crd2f01::Conversion& c) { return c.status; },
            "the exit status: 0 only when the console stayed empty")
        .def("__repr__", [](const crd2f01::Conversion& c) {
            return "<crd2f01.Conversion status=" + std::to_string(c.status) + ", " +
                   std::to_string(c.result.size()) + " bytes of result>";
        });

    module.def(
        "convert",
        [](const py::handle& f05) {
            const std::string source = bytes_of(f05);
            const py::gil_scoped_release unlocked;
            return crd2f01::convert(source);
        },
        py::arg("f05"),
        "convert(f05: bytes) -> Conversion: the very run crd2f01 makes of a file F05 holding these bytes");

    module.def(
        "write_f05",
        [](const py::handle& numbers, const py::handle& positions, const py::object& neq,
           const py::object& header, bool crlf) {
            crd2f01::Molecule molecule;
            molecule.numbers = integers_of(numbers);
            molecule.positions = positions_of(positions);
            if (!neq.is_none()) {
                molecule.neq = integers_of(neq);
            }
            crd2f01::F05Options options;
            options.crlf = crlf;
            if (py::isinstance<py::str>(header)) {
                options.header[0] = header.cast<std::string>();
            } else if (!header.is_none()) {
                std::size_t i = 0;
                for (const py::handle record : py::iter(header)) {
                    if (i == options.header.size()) {
                        throw py::value_error("header: an F05 has 4 header records");
                    }
                    options.header[i++] = record.cast<std::string>();
                }
            }
            crd2f01::Written written = crd2f01::write_f05(molecule, options);
            if (!written.succeeded()) {
                throw py::value_error(written.error);
            }
            return py::bytes(written.bytes);
        },
        py::arg("numbers"), py::arg("positions"), py::kw_only(), py::arg("neq") = py::none(),
        py::arg("header") = py::none(), py::arg("crlf") = false,
        "write_f05(numbers, positions, *, neq=None, header=None, crlf=False) -> bytes: the F05 whose\n"
        "conversion gives back each coordinate (angstrom) at five decimals; header: up to four records");

    module.def(
        "is_table", [](const py::handle& data) { return crd2f01::is_table(bytes_of(data)); }, py::arg("data"),
        "is_table(data: bytes) -> bool: whether the bytes begin as an F01.F05 table does, not as an F05");
    module.def(
        "read_f05", [](const py::handle& data) { return as_tuple(crd2f01::read_f05(bytes_of(data))); },
        py::arg("data"),
        "read_f05(data: bytes) -> (numbers, positions, neq): the atoms as crd2f01 converts them, in "
        "angstrom");
    module.def(
        "read_table", [](const py::handle& data) { return as_tuple(crd2f01::read_table(bytes_of(data))); },
        py::arg("data"),
        "read_table(data: bytes) -> (numbers, positions, neq): the atoms of an F01.F05 table");
}
