#include "crd2f01/formats/file_kind.hpp"
#include "crd2f01/numbers/ascii.hpp"
#include "crd2f01/numbers/decimal_word.hpp"

#include "crd2f01/formats/f01.hpp"
#include "crd2f01/records/console.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace crd2f01 {
namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The next word of `text` (blanks between words), taken off its front.
std::string_view next_word(std::string_view& text)
{
    text = trimmed(text);
    std::size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) {
        ++end;
    }
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

bool is_count(std::string_view text)
{
    text = trimmed(text);
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!is_digit(c)) {
            return false;
        }
    }
    return true;
}

// "element x y z", with any columns after: an element symbol of one to
// three letters, then three numbers.
bool is_atom_line(std::string_view record)
{
    const std::string_view element = next_word(record);
    if (element.empty() || element.size() > 3) {
        return false;
    }
    for (const char c : element) {
        if (!is_letter(c)) {
            return false;
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!is_decimal_word(next_word(record))) {
            return false;
        }
    }
    return true;
}

// A PDB's ATOM or HETATM record, x, y and z in columns 31-38, 39-46, 47-54.
bool is_pdb_atom(std::string_view record)
{
    if (record.size() < 54 || (!record.starts_with("ATOM  ") && !record.starts_with("HETATM"))) {
        return false;
    }
    for (std::size_t field = 30; field < 54; field += 8) {
        if (!is_decimal_word(trimmed(record.substr(field, 8)))) {
            return false;
        }
    }
    return true;
}

bool is_counts_line(std::string_view record)
{
    record = trimmed(record);
    return record.ends_with("V2000") || record.ends_with("V3000");
}

// What the hint calls each kind, the tool that reads it and, for Open
// Babel, its format and the file name endings it knows it by.
struct KindWords {
    std::string_view looks_like;
    std::string_view format; // empty: xyz2f05
    std::array<std::string_view, 3> endings;
};

KindWords words_of(FileKind kind)
{
    switch (kind) {
    case FileKind::xyz:
        return {"an XYZ file", {}, {}};
    case FileKind::extended_xyz:
        return {"an extended XYZ file", {}, {}};
    case FileKind::xyz_list:
        return {"a list of \"element x y z\" lines", {}, {}};
    case FileKind::pdb:
        return {"a PDB file", "pdb", {".pdb", ".ent"}};
    case FileKind::sdf:
        return {"an SDF or MOL file", "sdf", {".sdf", ".mol", ".sd"}};
    case FileKind::cif:
        return {"a CIF file", "cif", {".cif"}};
    case FileKind::table:
        return {"an F01.F05 table (what crd2f01 writes)", "f01", {".f01"}};
    case FileKind::f05:
    case FileKind::unknown:
        break;
    }
    return {};
}

// Where the name's last part has its ending (".xyz"), or its size when it
// has none.
std::size_t ending_of(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t part = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot <= part ? name.size() : dot;
}

// A name as one word of a shell's command line: as it stands when nothing
// in it means anything to the shell, else in single quotes; a name that
// starts with "-" as "./-...", so that no program takes it for an option.
void put_word(Diagnostic& line, std::string_view name, std::string_view more = {})
{
    constexpr std::string_view PLAIN = "%+,-./:=@_^";
    bool plain = true;
    for (const char c : name) {
        plain = plain && (is_letter(c) || is_digit(c) || PLAIN.find(c) != std::string_view::npos);
    }
    const std::string_view before = name.starts_with("-") ? "./" : "";
    if (plain) {
        line.put(before).name(name).put(more);
        return;
    }
    // A byte the line shows as an escape (\", \\, \n, \xc3) stays one only
    // inside $'...', the quoting of bash and zsh, where a quote is \'.
    const bool escaped = std::any_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return c == '"' || c == '\\' || b < 0x20 || b >= 0x7F;
    });
    if (escaped) {
        line.put("$'").put(before);
        for (std::size_t quote = name.find('\''); quote != std::string_view::npos; quote = name.find('\'')) {
            line.name(name.substr(0, quote)).put("\\'");
            name.remove_prefix(quote + 1);
        }
        line.name(name).put(more).put("'");
        return;
    }
    line.put("'").put(before);
    for (std::size_t quote = name.find('\''); quote != std::string_view::npos; quote = name.find('\'')) {
        line.name(name.substr(0, quote)).put("'\\''");
        name.remove_prefix(quote + 1);
    }
    line.name(name).put(more).put("'");
}

} // namespace

bool FileKindTest::take(std::string_view record)
{
    ++records_;
    if (records_ > HEADER_RECORDS + 1 && is_marker_record(record)) {
        settled_ = FileKind::f05;
        return false;
    }
    if (records_ > FILE_KIND_RECORDS) {
        return records_ < F05_KIND_RECORDS; // only the marker is looked for this far
    }
    if (records_ == 1) {
        if (is_table_header(record)) {
            settled_ = FileKind::table;
            return false;
        }
        counted_ = is_count(record);
        atom_lines_ = is_atom_line(record);
    } else if (records_ == 2 && counted_) {
        extended_ = record.find("Properties=") != std::string_view::npos ||
                    record.find("Lattice=") != std::string_view::npos;
    } else if (records_ == 3 && counted_ && (extended_ || is_atom_line(record))) {
        settled_ = extended_ ? FileKind::extended_xyz : FileKind::xyz;
        return false;
    } else if (records_ == 4 && is_counts_line(record)) {
        settled_ = FileKind::sdf;
        return false;
    }
    if (records_ > 1 && atom_lines_) {
        atom_lines_ = is_atom_line(record);
    }
    if (is_pdb_atom(record)) {
        settled_ = FileKind::pdb;
        return false;
    }
    const std::string_view content = trimmed(record);
    if (!content_found_ && !content.empty() && !content.starts_with("#")) {
        content_found_ = true;
        if (equal_ignoring_case(content.substr(0, 5), "data_")) {
            settled_ = FileKind::cif;
            return false;
        }
    }
    return records_ < F05_KIND_RECORDS;
}

FileKind FileKindTest::kind() const
{
    if (settled_ != FileKind::unknown) {
        return settled_;
    }
    // Two lines at least, so that a lone title such as "H 1 2 3" is not a
    // molecule.
    return atom_lines_ && records_ >= 2 ? FileKind::xyz_list : FileKind::unknown;
}

bool tell_file_kind(Diagnostic& line, FileKind kind, std::string_view source, Reads reads, SourceName named)
{
    const bool standard_input = source == STANDARD_INPUT;
    const bool held = named == SourceName::held_bytes;
    if (kind == FileKind::f05) {
        if (reads == Reads::f05) {
            return false;
        }
        line.start(source).put("this looks like an F05 already, not an XYZ; crd2f01 converts it as it is");
        if (held) {
            return true;
        }
        line.put(": crd2f01 ");
        if (standard_input) {
            line.put("-");
        } else {
            put_word(line, source);
        }
        return true;
    }
    const KindWords words = words_of(kind);
    if (words.looks_like.empty() || (reads == Reads::xyz && words.format.empty())) {
        return false;
    }
    line.start(source)
        .put("this looks like ")
        .put(words.looks_like)
        .put(reads == Reads::xyz ? ", not an XYZ" : ", not an F05")
        .put("; ");
    if (held) {
        // No ending to know the format by: Open Babel is told it.
        if (words.format.empty()) {
            line.put("xyz2f05 makes an F05 of it");
        } else {
            line.put("obabel makes an F05 of it (-i").put(words.format).put(" -of05)");
        }
        return true;
    }
    line.put("make an F05 of it with: ");
    // The F05 is named after the source, with ".f05" for its ending, and
    // never as the source itself.
    const std::string_view stem = source.substr(0, ending_of(source));
    const std::string_view ending = source.substr(stem.size());
    const bool same = equal_ignoring_case(ending, ".f05");
    const auto put_f05 = [&] {
        if (standard_input) {
            line.put("molecule.f05");
        } else {
            put_word(line, same ? source : stem, ".f05");
        }
    };
    if (words.format.empty()) {
        line.put("xyz2f05 ");
        if (standard_input) {
            line.put("-");
        } else {
            put_word(line, source);
        }
        line.put(" ");
        put_f05();
        return true;
    }
    line.put("obabel ");
    bool known = false;
    for (const std::string_view e : words.endings) {
        known = known || (!e.empty() && equal_ignoring_case(ending, e));
    }
    if (!known) {
        line.put("-i").put(words.format).put(" ");
    }
    if (!standard_input) {
        put_word(line, source);
        line.put(" ");
    }
    line.put("-O ");
    put_f05();
    return true;
}

} // namespace crd2f01
