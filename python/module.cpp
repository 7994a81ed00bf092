// The Python module crd2f01._crd2f01, which the package crd2f01 gives as
// its own: convert(), convert_many(), write_f05(), read_f05() and
// read_table() on bytes.
// Refusals raise ValueError with the words the programs print; a
// conversion's own stop is no refusal but its Conversion's status.
#include "crd2f01/crd2f01.hpp"
#include "crd2f01/interchange/elements.hpp"
#include "crd2f01/interchange/f05_writer.hpp"
#include "crd2f01/interchange/structure_read.hpp"
#include "crd2f01/library/convert_many.hpp"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// Values that Python would take as numbers of another kind, refused as
// Python's own bool is: a boolean (Python's, or numpy's, which has
// __index__ and __float__), a complex number (numpy's gives its real part
// through __float__) and numpy's time span (an integer to Python). numpy's
// are told by their dtype, looked up only when numpy is loaded (no value
// of it exists before).
class OtherKinds {
public:
    OtherKinds()
    {
        const py::object numpy = py::module_::import("sys").attr("modules").attr("get")("numpy");
        if (!numpy.is_none()) {
            numpy_values_ = py::make_tuple(numpy.attr("generic"), numpy.attr("ndarray"));
        }
    }

    bool refused(const py::handle& value) const
    {
        if (PyBool_Check(value.ptr()) != 0 || PyComplex_Check(value.ptr()) != 0) {
            return true;
        }
        if (!numpy_values_) {
            return false;
        }
        const int numpy_value = PyObject_IsInstance(value.ptr(), numpy_values_.ptr());
        if (numpy_value < 0) {
            throw py::error_already_set();
        }
        if (numpy_value == 0) {
            return false;
        }
        const std::string kind = py::str(value.attr("dtype").attr("kind"));
        return kind == "b" || kind == "c" || kind == "m";
    }

private:
    py::object numpy_values_;
};

// The length of a sequence that has one (a list, a numpy array of one
// dimension or more), else nullopt (a number, a numpy array of none).
std::optional<std::size_t> length_of(const py::handle& value)
{
    if (PySequence_Check(value.ptr()) == 0) {
        return std::nullopt;
    }
    const Py_ssize_t length = PyObject_Length(value.ptr());
    if (length < 0) {
        PyErr_Clear();
        return std::nullopt;
    }
    return static_cast<std::size_t>(length);
}

bool is_text(const py::handle& value)
{
    return py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value);
}

// The items of what is given for `what`, in words that name it and say what
// is `wanted` when it has none (a number, None) or gives them in no order of
// its own (a set, a dict's keys).
py::iterator items_of(const py::handle& values, const std::string& what, const char* wanted)
{
    if (PyAnySet_Check(values.ptr()) == 0 && PyDict_Check(values.ptr()) == 0) {
        PyObject* const items = PyObject_GetIter(values.ptr());
        if (items != nullptr) {
            return py::reinterpret_steal<py::iterator>(items);
        }
        if (PyErr_ExceptionMatches(PyExc_TypeError) == 0) {
            throw py::error_already_set();
        }
        PyErr_Clear();
    }
    throw py::type_error(what + ": " + std::string(py::repr(values)) + " is " + wanted);
}

// A flag: what Python takes for true or false by a number's truth (True,
// False, numpy's bool_, 0 and 1), or None for false, as the module always
// took it; a text, a list or any other value is refused in words, never
// taken for true by its length.
bool flag_of(const py::handle& value, const char* what)
{
    if (value.is_none()) {
        return false;
    }
    const PyNumberMethods* number = Py_TYPE(value.ptr())->tp_as_number;
    if (number == nullptr || number->nb_bool == nullptr) {
        throw py::type_error(std::string(what) + ": " + std::string(py::repr(value)) +
                             " is not True or False");
    }
    const int set = PyObject_IsTrue(value.ptr());
    if (set < 0) {
        throw py::error_already_set();
    }
    return set != 0;
}

// A coordinate: a number (what has __float__), never a text parsed, so
// that a wrong value is a TypeError naming it, not pybind11's bare cast
// error. A number beyond a double is an infinity, which the writer
// refuses in its words, naming the range.
double coordinate_of(const py::handle& value, std::size_t atom, const char* axis, const OtherKinds& kinds)
{
    const std::string which = "positions: atom " + std::to_string(atom) + ": ";
    if (!is_text(value) && !kinds.refused(value)) {
        if (const std::optional<std::size_t> length = length_of(value)) {
            throw py::value_error(which + axis + " is a sequence of " + std::to_string(*length) +
                                  " values, not a number: positions are n rows of x, y, z");
        }
        const double x = PyFloat_AsDouble(value.ptr());
        if (x != -1.0 || PyErr_Occurred() == nullptr) {
            return x;
        }
        if (PyErr_ExceptionMatches(PyExc_OverflowError) != 0) {
            PyErr_Clear();
            const int negative = PyObject_RichCompareBool(value.ptr(), py::int_(0).ptr(), Py_LT);
            if (negative < 0) {
                throw py::error_already_set();
            }
            return negative != 0 ? -std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::infinity();
        }
        PyErr_Clear();
    }
    throw py::type_error(which + std::string(py::repr(value)) + " is not a number");
}

// An N x 3 sequence (a list of triples, a numpy array) as positions.
std::vector<std::array<double, 3>> positions_of(const py::handle& positions)
{
    const OtherKinds kinds;
    std::vector<std::array<double, 3>> out;
    std::size_t k = 0;
    for (const py::handle row :
         items_of(positions, "positions", "no sequence of rows of x, y, z, one an atom")) {
        ++k;
        const bool text = is_text(row);
        const std::optional<std::size_t> length = text ? std::nullopt : length_of(row);
        if (!length || *length != 3) {
            const std::string held = text      ? "a text"
                                     : !length ? "no sequence"
                                               : std::to_string(*length) + " values";
            throw py::value_error("positions: atom " + std::to_string(k) + " has " + held + ", not x, y, z");
        }
        out.push_back({coordinate_of(row[py::int_(0)], k, "x", kinds),
                       coordinate_of(row[py::int_(1)], k, "y", kinds),
                       coordinate_of(row[py::int_(2)], k, "z", kinds)});
    }
    return out;
}

// Integers as the writer takes them, 64-bit, passed as they are: the
// writer holds each to its columns and names it in its refusal. Only
// integers pass (a float, a text, a boolean is a TypeError, never cut to
// an integer). One beyond 64 bits, which nothing below holds, is refused
// here, before the writer's checks, in the writer's words.
class Integers {
public:
    // `what` names the argument, `which` the atom's integer in the writer's words.
    Integers(const py::handle& values, const char* what, crd2f01::interchange::AtomInteger which)
        : which_(which)
    {
        // A text's items are its characters or bytes, a set's and a dict's
        // come in no order of the atoms': none is a list of them.
        constexpr const char* wanted = "no sequence of integers, one an atom";
        PyObject* const given = values.ptr();
        if (PyUnicode_Check(given) != 0 || PyBytes_Check(given) != 0 || PyByteArray_Check(given) != 0) {
            throw py::type_error(std::string(what) + ": " + std::string(py::repr(values)) + " is " + wanted);
        }
        const OtherKinds kinds;
        for (const py::handle value : items_of(values, what, wanted)) {
            const auto refuse = [&] {
                return py::type_error(std::string(what) + ": " + std::string(py::repr(value)) +
                                      " is not an integer");
            };
            if (kinds.refused(value) || PyIndex_Check(value.ptr()) == 0) {
                throw refuse();
            }
            const py::int_ integer = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
            if (!integer) {
                PyErr_Clear(); // a numpy array of integers has __index__, for one of no dimension alone
                throw refuse();
            }
            int overflow = 0;
            const long long wide = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
            if (overflow != 0 && beyond_.empty()) {
                beyond_ = shown(integer);
                atom_ = values_.size() + 1;
            }
            values_.push_back(overflow != 0 ? 0 : static_cast<std::int64_t>(wide)); // 0: refused before use
        }
    }

    std::vector<std::int64_t>& values() { return values_; }

    // Refuses the first value beyond 64 bits, if one was given.
    void refuse_beyond() const
    {
        if (!beyond_.empty()) {
            throw py::value_error(crd2f01::interchange::does_not_fit(atom_, which_, beyond_));
        }
    }

private:
    // Its digits, or, past the digits Python shows (sys.set_int_max_str_digits), its size.
    static std::string shown(const py::int_& integer)
    {
        PyObject* text = PyObject_Repr(integer.ptr());
        if (text != nullptr) {
            return std::string(py::reinterpret_steal<py::str>(text));
        }
        PyErr_Clear();
        return "(an integer of " + std::string(py::str(integer.attr("bit_length")())) + " bits)";
    }

    std::vector<std::int64_t> values_;
    crd2f01::interchange::AtomInteger which_;
    std::string beyond_;
    std::size_t atom_ = 0;
};

// Bytes-like data (bytes, bytearray, memoryview, ...) held for a call: its
// bytes read where they lie, without a copy. A str is refused: a file read
// as text has lost the line ends and bytes that the conversion reads. While
// held, a bytearray cannot be resized or freed (Python refuses it), so the
// view stays valid with the GIL released; bytes another thread writes into
// it meanwhile are read as they then are.
class HeldBuffer {
public:
    HeldBuffer(const py::handle& data, const char* what)
    {
        if (PyObject_CheckBuffer(data.ptr()) == 0) {
            throw py::type_error(
                std::string(what) + ": a bytes-like object is needed, not " +
                std::string(py::str(py::type::handle_of(data).attr("__name__"))) +
                (py::isinstance<py::str>(data) ? " (read the file with open(name, \"rb\"))" : ""));
        }
        if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) {
            if (PyErr_ExceptionMatches(PyExc_BufferError) != 0) {
                // A view of every other byte, or of a column of a table.
                const std::string why = std::string(what) + ": bytes in one piece are needed, not a " +
                                        std::string(py::str(py::type::handle_of(data).attr("__name__"))) +
                                        " whose bytes are not contiguous (bytes() of it makes one)";
                py::raise_from(PyExc_BufferError, why.c_str());
            }
            throw py::error_already_set();
        }
    }
    HeldBuffer(HeldBuffer&& other) noexcept : view_(other.view_) { other.view_.obj = nullptr; }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;
    HeldBuffer& operator=(HeldBuffer&&) = delete;
    ~HeldBuffer()
    {
        if (view_.obj != nullptr) {
            PyBuffer_Release(&view_); // with the GIL held, as every holder is destroyed
        }
    }
    std::string_view bytes() const
    {
        return {static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len)};
    }

private:
    Py_buffer view_{};
};

// A batch's sources held for the call, each read where it lies: a bytes
// object through a reference to it (its bytes never change: no buffer of
// 80 bytes filled and released a source, which the GIL serialises), any
// other through its buffer.
class HeldSources {
public:
    explicit HeldSources(const py::handle& sources)
    {
        const Py_ssize_t hint = PyObject_LengthHint(sources.ptr(), 0);
        if (hint < 0) {
            throw py::error_already_set();
        }
        views_.reserve(static_cast<std::size_t>(hint));
        for (const py::handle source : py::iter(sources)) {
            if (PyBytes_CheckExact(source.ptr()) != 0) {
                bytes_.push_back(py::reinterpret_borrow<py::object>(source));
                views_.emplace_back(PyBytes_AS_STRING(source.ptr()),
                                    static_cast<std::size_t>(PyBytes_GET_SIZE(source.ptr())));
            } else {
                buffers_.emplace_back(source, "sources: each");
                views_.push_back(buffers_.back().bytes());
            }
        }
    }

    std::span<const std::string_view> views() const { return views_; }

private:
    std::vector<std::string_view> views_;
    std::vector<py::object> bytes_;
    std::vector<HeldBuffer> buffers_;
};

// Bytes-like data as a string of its bytes.
std::string bytes_of(const py::handle& data, const char* what)
{
    return std::string(HeldBuffer(data, what).bytes());
}

// A header record: a str (its UTF-8) or bytes as they are.
std::string record_of(const py::handle& record, std::size_t i)
{
    if (py::isinstance<py::str>(record)) {
        Py_ssize_t size = 0;
        const char* utf8 =
            PyUnicode_AsUTF8AndSize(record.ptr(), &size); // a lone surrogate: UnicodeEncodeError
        if (utf8 == nullptr) {
            throw py::error_already_set();
        }
        return {utf8, static_cast<std::size_t>(size)};
    }
    if (PyObject_CheckBuffer(record.ptr()) != 0) {
        return bytes_of(record, "header");
    }
    throw py::type_error("header: record " + std::to_string(i) + ", " + std::string(py::repr(record)) +
                         ", is not a str or bytes");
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

// crd2f01.Conversion, a type of the C API's own holding the C++ result:
// pybind11's objects, each entered in and taken out of its tables of
// instances, cost more to make, read and free than a water conversion takes
// on one of eight threads, which held convert_many's eight threads to 4
// times one. Made only here (Python cannot call the type), read only.
struct ConversionObject {
    PyObject head;             // PyObject_HEAD
    PyObject* weak_references; // as pybind11's objects had them
    crd2f01::Conversion conversion;
};

// An object of it, returned as such, so that convert's signature names it.
struct MadeConversion {
    py::object object;
};

ConversionObject& object_of(PyObject* self)
{
    return *reinterpret_cast<ConversionObject*>(self);
}

crd2f01::Conversion& conversion_of(PyObject* self)
{
    return object_of(self).conversion;
}

// An object's memory, from the raw allocator, which needs no GIL: those of
// a batch are made while its conversions run (on the calling thread, once
// the others have started), not after them. It also keeps what a batch
// freed for the next, where Python's own allocator gave it back and had
// its pages faulted in again (700 page faults a batch of 20 000 results).
// Freed unless an object is made in it.
class ObjectMemory {
public:
    ObjectMemory() = default;
    ObjectMemory(ObjectMemory&& other) noexcept : memory_(std::exchange(other.memory_, nullptr)) {}
    ObjectMemory(const ObjectMemory&) = delete;
    ObjectMemory& operator=(const ObjectMemory&) = delete;
    ObjectMemory& operator=(ObjectMemory&&) = delete;
    ~ObjectMemory() { PyMem_RawFree(memory_); }

    void allocate()
    {
        memory_ = PyMem_RawMalloc(sizeof(ConversionObject));
        if (memory_ == nullptr) {
            throw std::bad_alloc();
        }
    }

    // The object made in it, holding the conversion; the memory is then its.
    PyObject* make(PyTypeObject* type, crd2f01::Conversion&& conversion)
    {
        PyObject* const self = PyObject_Init(static_cast<PyObject*>(std::exchange(memory_, nullptr)), type);
        object_of(self).weak_references = nullptr;
        new (&conversion_of(self)) crd2f01::Conversion(std::move(conversion));
        return self;
    }

private:
    void* memory_ = nullptr;
};

PyObject* refuse_new(PyTypeObject* type, PyObject*, PyObject*)
{
    PyErr_Format(PyExc_TypeError, "cannot create '%s' instances: convert() and convert_many() make them",
                 type->tp_name);
    return nullptr;
}

void free_conversion(PyObject* self)
{
    PyTypeObject* const type = Py_TYPE(self);
    if (object_of(self).weak_references != nullptr) {
        PyObject_ClearWeakRefs(self);
    }
    conversion_of(self).~Conversion();
    type->tp_free(self);
    Py_DECREF(type); // each object of a type made at run time holds it
}

PyObject* conversion_repr(PyObject* self)
{
    const crd2f01::Conversion& c = conversion_of(self);
    return PyUnicode_FromFormat("<crd2f01.Conversion status=%d, %zu bytes of result>", c.status,
                                c.result.size());
}

PyObject* bytes_object(const std::string& bytes)
{
    return PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
}

PyObject* result_of(PyObject* self, void*)
{
    return bytes_object(conversion_of(self).result);
}

PyObject* console_of(PyObject* self, void*)
{
    return bytes_object(conversion_of(self).console);
}

PyObject* diagnostics_of(PyObject* self, void*)
{
    // File names in the lines are escaped to printable ASCII.
    const std::string& lines = conversion_of(self).diagnostics;
    return PyUnicode_FromStringAndSize(lines.data(), static_cast<Py_ssize_t>(lines.size()));
}

PyObject* status_of(PyObject* self, void*)
{
    return PyLong_FromLong(conversion_of(self).status);
}

// The type, made once for the module. Python reads its attributes' table
// for the type's whole life, and never writes to it.
constexpr PyGetSetDef CONVERSION_ATTRIBUTES[] = {
    {"result", result_of, nullptr, "the bytes F01.F05 holds afterwards; empty when none was written",
     nullptr},
    {"console", console_of, nullptr, "what standard output shows: messages and failure reports, CR LF",
     nullptr},
    {"diagnostics", diagnostics_of, nullptr, "the lines standard error shows", nullptr},
    {"status", status_of, nullptr, "the exit status: 0 only when the console stayed empty", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

py::object conversion_type()
{
    PyType_Slot slots[] = {
        {Py_tp_doc, const_cast<char*>("What crd2f01 gives for an F05: result, console, diagnostics, status")},
        {Py_tp_new, reinterpret_cast<void*>(refuse_new)},
        {Py_tp_dealloc, reinterpret_cast<void*>(free_conversion)},
        {Py_tp_free, reinterpret_cast<void*>(PyMem_RawFree)}, // as ObjectMemory allocates
        {Py_tp_repr, reinterpret_cast<void*>(conversion_repr)},
        {Py_tp_getset, const_cast<PyGetSetDef*>(CONVERSION_ATTRIBUTES)},
        {0, nullptr},
    };
    PyType_Spec layout = {"crd2f01._crd2f01.Conversion", static_cast<int>(sizeof(ConversionObject)), 0,
                          Py_TPFLAGS_DEFAULT, slots};
    PyObject* const type = PyType_FromSpec(&layout);
    if (type == nullptr) {
        throw py::error_already_set();
    }
    // Where its weak references are, set on the type made: every Python
    // from 3.8 on reads it there.
    reinterpret_cast<PyTypeObject*>(type)->tp_weaklistoffset = offsetof(ConversionObject, weak_references);
    return py::reinterpret_steal<py::object>(type);
}

} // namespace

namespace pybind11::detail {
template <> struct type_caster<MadeConversion> {
    static constexpr auto name = const_name("crd2f01._crd2f01.Conversion");
    static handle cast(MadeConversion&& made, return_value_policy, handle) { return made.object.release(); }
};
} // namespace pybind11::detail

PYBIND11_MODULE(_crd2f01, module)
{
    module.doc() = "crd2f01's conversion of F05 into F01.F05, and both files as molecules";

    const py::object conversion_class = conversion_type();
    module.attr("Conversion") = conversion_class;
    // Each function holds the type, which only these make.
    const auto as_object = [type = conversion_class](ObjectMemory& memory, crd2f01::Conversion&& c) {
        return MadeConversion{py::reinterpret_steal<py::object>(
            memory.make(reinterpret_cast<PyTypeObject*>(type.ptr()), std::move(c)))};
    };

    module.def(
        "convert",
        [as_object](const py::handle& f05) {
            const HeldBuffer source(f05, "f05");
            crd2f01::Conversion run;
            {
                const py::gil_scoped_release unlocked;
                run = crd2f01::convert(source.bytes());
            }
            ObjectMemory memory;
            memory.allocate();
            return as_object(memory, std::move(run));
        },
        py::arg("f05"),
        "convert(f05: bytes) -> Conversion: the very run crd2f01 makes of a file F05 holding these bytes\n"
        "(any bytes-like object, read where it lies)");

    module.def(
        "convert_many",
        [as_object](const py::handle& sources, const py::object& threads) {
            unsigned count = 0; // one a processor
            if (!threads.is_none()) {
                if (PyBool_Check(threads.ptr()) != 0 || OtherKinds().refused(threads) ||
                    PyIndex_Check(threads.ptr()) == 0) {
                    throw py::type_error("threads: " + std::string(py::repr(threads)) + " is not an integer");
                }
                const py::int_ integer = py::reinterpret_steal<py::int_>(PyNumber_Index(threads.ptr()));
                if (!integer) {
                    throw py::error_already_set();
                }
                int overflow = 0;
                const long long given = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
                if (overflow < 0 || (overflow == 0 && given < 1)) {
                    throw py::value_error("threads: at least 1, or None for one a processor");
                }
                // More threads than sources are never started.
                count = overflow > 0 ? std::numeric_limits<unsigned>::max()
                                     : static_cast<unsigned>(
                                           std::min<long long>(given, std::numeric_limits<unsigned>::max()));
            }
            const HeldSources held(sources);
            std::vector<ObjectMemory> memory(held.views().size());
            std::vector<crd2f01::Conversion> conversions;
            {
                const py::gil_scoped_release unlocked; // once for the whole batch
                conversions = crd2f01::library::convert_many(held.views(), count, [&memory] {
                    for (ObjectMemory& object : memory) {
                        object.allocate();
                    }
                });
            }
            const auto out =
                py::reinterpret_steal<py::list>(PyList_New(static_cast<Py_ssize_t>(conversions.size())));
            if (!out) {
                throw py::error_already_set();
            }
            for (std::size_t k = 0; k < conversions.size(); ++k) {
                PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(k),
                                as_object(memory[k], std::move(conversions[k])).object.release().ptr());
            }
            return out;
        },
        py::arg("sources"), py::arg("threads") = py::none(),
        "convert_many(sources, threads=None) -> list of Conversion: convert() of each bytes-like source,\n"
        "in their order, on that many threads (None: one a processor), the GIL released for the batch");

    module.def(
        "write_f05",
        [](const py::handle& numbers, const py::handle& positions, const py::object& neq,
           const py::object& header, const py::object& crlf) {
            using crd2f01::interchange::AtomInteger;
            Integers atomic_numbers(numbers, "numbers", AtomInteger::atomic_number);
            std::optional<Integers> neqs;
            crd2f01::Molecule molecule;
            molecule.numbers = std::move(atomic_numbers.values());
            molecule.positions = positions_of(positions);
            if (!neq.is_none()) {
                neqs.emplace(neq, "neq", AtomInteger::neq);
                molecule.neq = std::move(neqs->values());
                // The library takes no NEQ for 1, 2, 3, ...; an empty list
                // given is one of another length than the atoms'.
                if (molecule.neq.empty() && !molecule.numbers.empty()) {
                    throw py::value_error(crd2f01::interchange::lists_differ(
                        molecule.numbers.size(), molecule.positions.size(), std::size_t{0}));
                }
            }
            crd2f01::F05Options options;
            options.crlf = flag_of(crlf, "crlf");
            if (py::isinstance<py::str>(header) || PyObject_CheckBuffer(header.ptr()) != 0) {
                options.header[0] = record_of(header, 1);
            } else if (!header.is_none()) {
                std::size_t i = 0;
                for (const py::handle record :
                     items_of(header, "header", "no str or bytes, nor a sequence of up to 4 of them")) {
                    if (i == options.header.size()) {
                        throw py::value_error("header: an F05 has 4 header records");
                    }
                    options.header[i] = record_of(record, i + 1);
                    ++i;
                }
            }
            atomic_numbers.refuse_beyond();
            if (neqs) {
                neqs->refuse_beyond();
            }
            const crd2f01::Written written = crd2f01::write_f05(molecule, options);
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
        "_no_element",
        [](std::int64_t atomic_number) { return crd2f01::interchange::no_element(atomic_number); },
        py::arg("atomic_number"),
        "_no_element(atomic_number: int) -> str: why the number is no element a molecule holds (below 0 or "
        "above 118; 0 is the dummy atom), in the Open Babel format's words; empty for an element");
    // The writer's list of what an F05 leaves out, and its fitting of a
    // title: crd2f01.ase tells what it leaves out in the words xyz2f05 and
    // the Open Babel format use.
    using crd2f01::interchange::LeftOut;
    using crd2f01::interchange::Omitted;
    py::enum_<Omitted>(module, "_Omitted", "what a structure may hold that an F05 leaves out")
        .value("title_part", Omitted::title_part)
        .value("title", Omitted::title)
        .value("unit_cell", Omitted::unit_cell)
        .value("bonds", Omitted::bonds)
        .value("charges", Omitted::charges)
        .value("isotopes", Omitted::isotopes)
        .value("masses", Omitted::masses)
        .value("magnetic_moments", Omitted::magnetic_moments)
        .value("momenta", Omitted::momenta)
        .value("tags", Omitted::tags)
        .value("per_atom_values", Omitted::per_atom_values)
        .value("further_columns", Omitted::further_columns)
        .value("constraints", Omitted::constraints)
        .value("info", Omitted::info)
        .value("calculator_results", Omitted::calculator_results)
        .value("calculator", Omitted::calculator);
    py::class_<LeftOut>(module, "_LeftOut", "what one structure's F05 leaves out, gathered as it is found")
        .def(py::init<>())
        .def(
            "add",
            [](LeftOut& left_out, Omitted what, const std::string& detail) { left_out.add(what, detail); },
            py::arg("what"), py::arg("detail") = "",
            "add(what, detail=''): a kind left out, with a name or place")
        .def("warning", &LeftOut::warning,
             "warning() -> str: \"what an F05 cannot hold is left out: ...\", or \"\" when nothing is");
    module.def(
        "_fit_title",
        [](const py::handle& record, LeftOut& left_out) {
            return py::bytes(crd2f01::interchange::fit_title(record_of(record, 1), left_out));
        },
        py::arg("record"), py::arg("left_out"),
        "_fit_title(record: str or bytes, left_out: _LeftOut) -> bytes: the title as the first header "
        "record, "
        "cut at one record or a line end and left out when crd2f01 would take it for the marker record, "
        "each added to left_out");
    module.def(
        "is_table", [](const py::handle& data) { return crd2f01::is_table(bytes_of(data, "data")); },
        py::arg("data"),
        "is_table(data: bytes) -> bool: whether the bytes begin as an F01.F05 table does, not as an F05");
    module.def(
        "_title_of",
        [](const py::handle& data) -> py::object {
            const std::string title = crd2f01::interchange::title_of(HeldBuffer(data, "data").bytes());
            PyObject* const text =
                PyUnicode_DecodeUTF8(title.data(), static_cast<Py_ssize_t>(title.size()), nullptr);
            if (text != nullptr) {
                return py::reinterpret_steal<py::str>(text);
            }
            if (PyErr_ExceptionMatches(PyExc_UnicodeDecodeError) == 0) {
                throw py::error_already_set();
            }
            PyErr_Clear();
            return py::bytes(title); // as a header of bytes is written back
        },
        py::arg("data"),
        "_title_of(data: bytes) -> str or bytes: an F05's title, its first record without the blanks "
        "around it; bytes when it is not UTF-8");
    module.def(
        "read_f05",
        [](const py::handle& data, const py::object& name) {
            // A path as the file system holds it: its bytes, whatever they are.
            std::string named;
            if (!name.is_none()) {
                const py::module_ os = py::module_::import("os");
                if (!py::isinstance<py::str>(name) && !py::isinstance<py::bytes>(name) &&
                    !py::isinstance(name, os.attr("PathLike"))) {
                    throw py::type_error("name: " + std::string(py::repr(name)) +
                                         " is not a file's name (a str, bytes or os.PathLike)");
                }
                named = py::bytes(os.attr("fsencode")(name));
                if (named.find('\0') != std::string::npos) {
                    throw py::value_error("name: " + std::string(py::repr(name)) +
                                          " holds a NUL byte, which no file's name does");
                }
            }
            return as_tuple(crd2f01::read_f05(bytes_of(data, "data"), named));
        },
        py::arg("data"), py::kw_only(), py::arg("name") = py::none(),
        "read_f05(data: bytes, *, name=None) -> (numbers, positions, neq): the atoms as crd2f01 converts "
        "them, in angstrom; name: the file the bytes were read from, which the error names (and the "
        "command that makes an F05 of a file of another kind)");
    module.def(
        "read_table",
        [](const py::handle& data) { return as_tuple(crd2f01::read_table(bytes_of(data, "data"))); },
        py::arg("data"),
        "read_table(data: bytes) -> (numbers, positions, neq): the atoms of an F01.F05 table");
}
