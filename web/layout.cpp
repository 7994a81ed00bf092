// Writes the page's layout module: the files' default names, the result
// file's lines, the columns of an atom row, the marker record's columns and
// the element symbols and the conversion's messages, from the constants the
// programs use, so that the page reads a table by the very layout it was
// written in, tells an F05 as the program does and knows what a run said.
#include "crd2f01/conversion/conversion_run.hpp"
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/formats/f05.hpp"
#include "crd2f01/formats/file_kind.hpp"
#include "crd2f01/interchange/elements.hpp"

#include <cstdio>
#include <string_view>

namespace {

using namespace crd2f01;

// A JavaScript string literal; the texts are printable ASCII but for the
// line end.
void print_string(std::string_view text)
{
    std::putchar('"');
    for (const char c : text) {
        if (c == '\r') {
            std::fputs("\\r", stdout);
        } else if (c == '\n') {
            std::fputs("\\n", stdout);
        } else {
            if (c == '"' || c == '\\') {
                std::putchar('\\');
            }
            std::putchar(c);
        }
    }
    std::putchar('"');
}

void print_constant(const char* name, std::string_view text)
{
    std::printf("export const %s = ", name);
    print_string(text);
    std::fputs(";\n", stdout);
}

} // namespace

int main()
{
    std::fputs("// Made by web/layout.cpp from the program's own constants.\n", stdout);
    print_constant("SOURCE_NAME", SOURCE_FILE_NAME);
    print_constant("RESULT_NAME", RESULT_FILE_NAME);
    print_constant("RECORD_TERMINATOR", RECORD_TERMINATOR);
    print_constant("TABLE_HEADER", TABLE_HEADER);
    print_constant("SEPARATOR", SEPARATOR);
    print_constant("LAST_LINE", CLOSING_LINES.back());
    // The messages without their line end.
    const auto message = [](const char* name, std::string_view record) {
        print_constant(name, record.substr(0, record.size() - RECORD_TERMINATOR.size()));
    };
    message("READ_ERROR", READ_ERROR_MESSAGE);
    message("DATA_NOT_FOUND", DATA_NOT_FOUND_MESSAGE);
    message("TOO_MANY_ATOMS", TOO_MANY_ATOMS_MESSAGE);
    // The line crd2f01 gives on standard error for a source named F05 that
    // its one rule calls a table: the page's Worker knows a table by it.
    Diagnostic table_hint;
    tell_file_kind(table_hint, FileKind::table, SOURCE_FILE_NAME);
    const std::string_view hint = table_hint.line();
    print_constant("TABLE_HINT", hint.substr(0, hint.size() - 1)); // without its LF
    // The most atoms a block holds: the last record read is its closing one.
    std::printf("export const MOST_ATOMS = %d;\n", MAX_ATOM_RECORDS - 1);
    // The atom row's fields in order: atomic number, NEQ, x, y, z, each
    // with its first column (counted from 0) and its width.
    std::fputs("export const ATOM_ROW = [\n", stdout);
    std::size_t column = 0;
    for (const LaidOutField& field : ATOM_ROW_FIELDS.fields()) {
        column += static_cast<std::size_t>(field.advance);
        std::printf("    { first: %zu, width: %d },\n", column, field.width);
        column += static_cast<std::size_t>(field.width);
    }
    std::fputs("];\n", stdout);
    // The marker record's letters, each with its column (counted from 1).
    std::fputs("export const MARKER = [\n", stdout);
    for (std::size_t i = 0; i < MARKER.size(); ++i) {
        std::printf("    { column: %zu, letter: \"%c\" },\n", MARKER_COLUMNS[i], MARKER[i]);
    }
    std::fputs("];\n", stdout);
    // SYMBOLS[z] for z from 1 to the heaviest element; "X" for any other.
    std::fputs("export const SYMBOLS = [\"X\"", stdout);
    for (int z = 1; z <= interchange::HEAVIEST_ELEMENT; ++z) {
        std::fputs(", ", stdout);
        print_string(interchange::symbol_of(z));
    }
    std::fputs("];\n", stdout);
    return std::ferror(stdout) != 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
