/*
 * Turns XYZ text, handed over a line at a time, into one molecule, or into an error that stops the
 * reading. take() is a state machine: the state left by one line decides whether the next is read
 * as a count, a title or an atom line, and it hands the first frame's lines to title() and atom().
 * The title comes before the atoms because it may move the columns that atom() reads. finish() has
 * to be called after the last line: only there is a file that ends too early refused, and only
 * there are the warnings gathered over many lines given.
 */
#include "crd2f01/interchange/xyz_read.hpp"
#include "crd2f01/numbers/ascii.hpp"
#include "crd2f01/numbers/decimal_word.hpp"

#include "crd2f01/conversion/atom_table.hpp"
#include "crd2f01/conversion/conversion_run.hpp"
#include "crd2f01/formats/f01.hpp"
#include "crd2f01/interchange/elements.hpp"
#include "crd2f01/numbers/powers_of_ten.hpp"

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace crd2f01::interchange {
namespace {

// Tested twice: take() holds a first frame's count against it, and atom() the atoms already
// stored, since a plain list gives no count beforehand.
constexpr std::int64_t MOST_ATOMS = MAX_ATOM_RECORDS - 1;
// The names Open Babel reads as dummy atoms: no element, so no F05 atom.
constexpr std::array<std::string_view, 5> DUMMY_ATOMS = {"X", "Xx", "Bq", "Du", "Gh"};

// A carriage return is no blank here, and first_non_text() refuses it, so the caller has to strip
// the whole line end.
bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// An empty line counts as blank.
bool is_blank(std::string_view line)
{
    for (const char c : line) {
        if (!blank(c)) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The words of a line, split at blanks, into `words` (emptied first; its
// memory is kept from line to line).
void split_words(std::string_view line, std::vector<std::string_view>& words)
{
    // The words are views into `line` and hold only while its memory does. Emptying the list first
    // also drops the views left from the line before.
    words.clear();
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !blank(line[at])) {
            ++at;
        }
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
}

// A whole word of decimal digits with an optional sign; nullopt for any
// other text. Beyond the 64-bit range it stays at the range's end, which
// is far beyond any count or atomic number taken.
std::optional<std::int64_t> integer_of(std::string_view word)
{
    // The sign is noted before it is cut off; a sign with nothing after it is then refused as an
    // empty word.
    const bool negative = !word.empty() && word.front() == '-';
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) {
        word.remove_prefix(1);
    }
    if (word.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // The bound leaves room for one more digit: a value of at most (INT64_MAX - 9) / 10 gives
        // at most INT64_MAX - 9 + 9. Once at INT64_MAX the value is above the bound and stays
        // there, and its negation still fits.
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The first byte that is not text (a control character other than the
// tab, or DEL), or npos.
std::size_t first_non_text(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would be refused as control characters.
        const auto b = static_cast<unsigned char>(line[i]);
        if ((b < 0x20 && b != '\t') || b == 0x7F) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Chooses only the wording of a refusal: atom() asks it about a word that has already failed as a
// number.
bool names_infinity_or_nan(std::string_view word)
{
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
        word.remove_prefix(1);
    }
    return equal_ignoring_case(word, "nan") || equal_ignoring_case(word, "inf") ||
           equal_ignoring_case(word, "infinity");
}

// The title's words, each a key=value of an extended XYZ or a plain word;
// quotes and braces hold blanks within a value.
std::vector<std::string_view> title_words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at])) {
            ++at;
        }
        const std::size_t start = at;
        // The character that ends the open quote or brace, 0 outside of one. A quote may open in
        // the middle of a word, so Lattice="5 0 0" stays one word. One left open runs to the end
        // of the line.
        char closing = 0;
        while (at < line.size() && (closing != 0 || !blank(line[at]))) {
            if (closing != 0 && line[at] == closing) {
                closing = 0;
            } else if (closing == 0 && (line[at] == '"' || line[at] == '{')) {
                closing = line[at] == '"' ? '"' : '}';
            }
            ++at;
        }
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
    return words;
}

std::string_view unquoted(std::string_view value)
{
    // The size test keeps a lone quote, which is both front and back, from being cut as a pair;
    // substr would then get a length that wraps.
    if (value.size() >= 2 &&
        ((value.front() == '"' && value.back() == '"') || (value.front() == '{' && value.back() == '}'))) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

// The name is copied, but program_ is a view: the text behind it has to outlive the reader.
XyzReader::XyzReader(std::string_view name, std::string_view program) : name_(name), program_(program) {}

// Line numbers start at 1, so 0 stands for a message about the file as a whole: "name:12: "
// against "name: ".
Diagnostic& XyzReader::at_line(Diagnostic& line, std::int64_t number) const
{
    line.start().name(name_);
    return number > 0 ? line.put(":").put(number).put(": ") : line.put(": ");
}

// Returns false so that a caller can refuse and return in one statement. A non-empty error_ is
// also the mark of a refused file, which take() and finish() test first.
bool XyzReader::refuse(Diagnostic& line)
{
    error_ = line.line();
    return false;
}

void XyzReader::warn(Diagnostic& line)
{
    warnings_.emplace_back(line.line());
}

// The state is moved on before title() or atom() reads the line. If they refuse it, the new state
// does not matter, since error_ stops everything after.
bool XyzReader::take(std::string_view line)
{
    if (!error_.empty()) {
        return false;
    }
    ++line_;
    Diagnostic message(program_);
    // The mark has to go before the count is read, or "3" behind it would be no number and the
    // file would be taken for a plain list. Columns in messages are counted after it.
    if (line_ == 1 && line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3); // the mark some editors put before UTF-8 text
    }
    // Tested ahead of the state, so it also holds for later frames, whose lines are otherwise
    // hardly looked at.
    if (const std::size_t at = first_non_text(line); at != std::string_view::npos) {
        return refuse(at_line(message, line_)
                          .put("the byte ")
                          .quoted(line.substr(at, 1))
                          .put(" in column ")
                          .put(static_cast<std::int64_t>(at + 1))
                          .put(" is not text"));
    }
    switch (expecting_) {
    case Expecting::first_line:
    case Expecting::next_count: {
        if (expecting_ == Expecting::next_count && is_blank(line)) {
            return true;
        }
        // The whole line has to be one integer. "6 0 0 0", an atom given by its atomic number, is
        // therefore no count and starts a plain list.
        const std::optional<std::int64_t> count = integer_of(trimmed(line));
        if (!count) {
            if (expecting_ == Expecting::first_line) {
                expecting_ = Expecting::list; // no count: a plain list of atom lines
                return is_blank(line) || atom(line);
            }
            return refuse(at_line(message, line_)
                              .put("not the atom count of a next frame, and the count on line ")
                              .put(count_line_)
                              .put(" gives ")
                              .counted(count_, "atom"));
        }
        if (*count < 0) {
            return refuse(
                at_line(message, line_).put("the count ").put(*count).put(" is not a number of atoms"));
        }
        // The limit on atoms and the ban on 0 concern what is written, so they bind the first
        // frame only. A later frame may be empty or larger, up to INT_MAX.
        const bool first = expecting_ == Expecting::first_line;
        if (first && *count > MOST_ATOMS) {
            return refuse(at_line(message, line_).put(too_many_atoms(trimmed(line))));
        }
        if (first && *count == 0) {
            return refuse(at_line(message, line_).put("the count is 0, and an F05 needs at least one atom"));
        }
        if (*count > INT_MAX) {
            return refuse(at_line(message, line_)
                              .put("the count ")
                              .put(trimmed(line))
                              .put(" is more than an int holds"));
        }
        // Reserving waits until the count has passed its limits, so a huge number in the file
        // cannot ask for that much memory. Later frames store no atoms and reserve nothing.
        if (first) {
            molecule_.atoms.reserve(static_cast<std::size_t>(*count));
        }
        ++frames_;
        count_ = *count;
        count_line_ = line_;
        atoms_left_ = *count;
        expecting_ = first ? Expecting::title : Expecting::later_title;
        return true;
    }
    case Expecting::title:
        expecting_ = Expecting::atoms;
        return title(line);
    case Expecting::atoms:
        // The first frame's count is at least 1, so this reaches 0 exactly at its last atom line.
        // A blank line here is not skipped: atom() refuses it for want of columns.
        if (--atoms_left_ == 0) {
            expecting_ = Expecting::next_count;
        }
        return atom(line);
    case Expecting::later_title:
        // An empty frame goes straight on to the next count. In later_atoms the countdown would
        // pass from 0 to -1 and miss its end.
        expecting_ = atoms_left_ > 0 ? Expecting::later_atoms : Expecting::next_count;
        return true;
    case Expecting::later_atoms:
        // Only the frame's shape is looked at: its atoms are not written.
        if (is_blank(line)) {
            return refuse(at_line(message, line_)
                              .put("a blank line among the atoms of the frame whose count is on line ")
                              .put(count_line_));
        }
        if (--atoms_left_ == 0) {
            expecting_ = Expecting::next_count;
        }
        return true;
    case Expecting::list:
        // A plain list has no count to keep to, so blank lines may stand anywhere in it.
        return is_blank(line) || atom(line);
    }
    return true;
}

// Sorts the title's words: the known keys set the columns or are noted as left out, and the rest
// is kept as the title text.
bool XyzReader::title(std::string_view line)
{
    Diagnostic message(program_);
    std::string kept;
    LeftOut left_out;
    bool extended = false;
    for (const std::string_view word : title_words(line)) {
        // A word without '=' gets an empty key, which matches none of the names below, so it is
        // kept.
        const std::size_t equals = word.find('=');
        const std::string_view key =
            equals == std::string_view::npos ? std::string_view() : word.substr(0, equals);
        if (equal_ignoring_case(key, "Lattice") || equal_ignoring_case(key, "pbc")) {
            left_out.add(Omitted::unit_cell);
        } else if (equal_ignoring_case(key, "Properties")) {
            // name:type:count, one a column or a group of columns
            const std::vector<std::string_view> parts = [&] {
                std::vector<std::string_view> split;
                std::string_view rest = unquoted(word.substr(equals + 1));
                for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos;) {
                    split.push_back(rest.substr(0, colon));
                    rest.remove_prefix(colon + 1);
                }
                // The piece after the last colon is added too, so an empty value still gives one
                // part and fails the test for threes.
                split.push_back(rest);
                return split;
            }();
            bool species = false;
            bool position = false;
            // The index of the column where the current entry starts. With
            // species:S:1:pos:R:3:forces:R:3 the element is in column 0, x in column 1 and forces
            // start at 4, so a line needs 7 columns.
            std::size_t column = 0;
            if (parts.size() % 3 != 0) {
                return refuse(at_line(message, line_).put("Properties= is not a list of name:type:count"));
            }
            for (std::size_t i = 0; i < parts.size(); i += 3) {
                const std::optional<std::int64_t> count = integer_of(parts[i + 2]);
                // The upper bound also keeps the sum of the columns small. The type in the middle
                // part is not looked at.
                if (!count || *count < 1 || *count > 1000) {
                    return refuse(
                        at_line(message, line_).put("Properties= is not a list of name:type:count"));
                }
                // These names are compared with their case, unlike the keys. A species or pos
                // entry with another count falls through to the values left out.
                if (parts[i] == "species" && *count == 1) {
                    species = true;
                    element_column_ = column;
                } else if (parts[i] == "pos" && *count == 3) {
                    position = true;
                    x_column_ = column;
                } else {
                    left_out.add(Omitted::per_atom_values, parts[i]);
                }
                column += static_cast<std::size_t>(*count);
            }
            // Both have to be found: a missing one would leave its column at the default or at
            // whatever the layout does not mean.
            if (!species || !position) {
                return refuse(at_line(message, line_).put("Properties= gives no species or no pos column"));
            }
            columns_ = column;
            properties_given_ = true;
        } else {
            // Kept words are joined by one blank each, so runs of blanks shrink. This text is used
            // only if a known key was found; a plain title keeps its own spacing.
            kept.append(kept.empty() ? "" : " ").append(word);
            continue;
        }
        extended = true;
    }
    // The title after the blank that starts an F05's headers. Built by
    // append: GCC 12 takes " " + std::string for an overlapping copy (a
    // false -Wrestrict).
    std::string record(1, ' ');
    record.append(extended ? std::string_view(kept) : line);
    // fit_title() is given left_out as well, so it has to run before the test below for a cut
    // title to share the one warning.
    molecule_.header[0] = fit_title(record, left_out);
    if (!left_out.empty()) {
        warn(at_line(message, line_).put(left_out.warning()));
    }
    return true;
}

// Reads one atom by the columns in force and stores it only once every test has passed, so the
// molecule holds no half-read atom.
bool XyzReader::atom(std::string_view line)
{
    Diagnostic message(program_);
    split_words(line, words_);
    const std::vector<std::string_view>& words = words_;
    if (words.size() < columns_) {
        if (properties_given_) {
            return refuse(at_line(message, line_)
                              .put("fewer columns than the ")
                              .put(static_cast<std::int64_t>(columns_))
                              .put(" that Properties= gives"));
        }
        return refuse(at_line(message, line_).put("not an \"element x y z\" line"));
    }
    if (static_cast<std::int64_t>(molecule_.atoms.size()) == MOST_ATOMS) {
        return refuse(at_line(message, line_).put(too_many_atoms("more than " + std::to_string(MOST_ATOMS))));
    }
    if (words.size() > columns_) {
        // Only the first such line is remembered; the rest are counted, and finish() tells both in
        // one warning.
        if (lines_with_extra_columns_++ == 0) {
            first_extra_columns_ = line_;
        }
    }
    MoleculeAtom atom;
    const std::string_view element = words[element_column_];
    // Digits are tried before symbols. A number too long for 64 bits arrives here as the end of
    // the range and is refused by the range test, which also makes the cast to int below lossless.
    if (const std::optional<std::int64_t> number = integer_of(element)) {
        if (*number == 0) {
            return refuse(at_line(message, line_)
                              .put("atomic number 0 is a dummy atom, and an F05 holds only elements"));
        }
        if (*number < 1 || *number > HEAVIEST_ELEMENT) {
            return refuse(at_line(message, line_)
                              .put("atomic number ")
                              .quoted(element)
                              .put(" is not an element (1 to ")
                              .put(std::int64_t{HEAVIEST_ELEMENT})
                              .put(")"));
        }
        atom.atomic_number = static_cast<int>(*number);
    } else if (equal_ignoring_case(element, "D") || equal_ignoring_case(element, "T")) {
        atom.atomic_number = 1; // deuterium and tritium, as Open Babel reads them
        // 0 means none seen yet, as lines start at 1. Only the first isotope's spelling is kept
        // for the warning.
        if (first_isotope_ == 0) {
            first_isotope_ = line_;
            isotope_ = std::string(element); // a new string: assigning the view warns falsely (-Wrestrict)
        }
    } else if (const std::optional<int> z = atomic_number_of(element)) {
        atom.atomic_number = *z;
    } else {
        // Reached only when the word is no element. It changes the message, not the outcome.
        for (const std::string_view dummy : DUMMY_ATOMS) {
            if (equal_ignoring_case(element, dummy)) {
                return refuse(at_line(message, line_)
                                  .quoted(element)
                                  .put(" is a dummy atom, and an F05 holds only elements"));
            }
        }
        return refuse(at_line(message, line_).quoted(element).put(" is not an element"));
    }
    double* const into[] = {&atom.x, &atom.y, &atom.z};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // In range because the line has at least columns_ words and columns_ is at least x_column_
        // + 3: 1 + 3 = 4 by default, and pos takes three columns in Properties=.
        const std::string_view word = words[x_column_ + axis];
        // The quick reading also serves as the syntax test for usual words; is_decimal_word() is
        // needed only for the others, such as those with an exponent.
        const std::optional<double> short_value = short_decimal_value(word);
        if (!short_value && !is_decimal_word(word)) {
            return refuse(
                at_line(message, line_)
                    .quoted(word)
                    .put(names_infinity_or_nan(word) ? " is not a finite number" : " is not a number"));
        }
        const double value = short_value ? *short_value : decimal_value(word);
        // A well-formed word can still overflow: 1e999 comes back from strtod as infinity.
        if (!std::isfinite(value)) {
            return refuse(at_line(message, line_).quoted(word).put(" is beyond what a double holds"));
        }
        if (!fits_bohr_field(value)) {
            return refuse(at_line(message, line_)
                              .put("the coordinate ")
                              .quoted(word)
                              .put(" is outside ")
                              .put(coordinate_range_text())
                              .put(" angstrom"));
        }
        *into[axis] = value;
    }
    molecule_.atoms.push_back(atom);
    return true;
}

// Judges the file by the state its last line left, then gives the gathered warnings. The title's
// warning was already stored when its line was read.
bool XyzReader::finish()
{
    if (!error_.empty()) {
        return false;
    }
    Diagnostic message(program_);
    switch (expecting_) {
    // Still in this state only if no line was taken; even a blank first line moves on to the plain
    // list.
    case Expecting::first_line:
        return refuse(at_line(message, 0).put("empty: no atoms"));
    case Expecting::title:
    case Expecting::later_title:
        return refuse(at_line(message, 0)
                          .put("the file ends before the title line that follows the count on line ")
                          .put(count_line_));
    case Expecting::atoms:
    case Expecting::later_atoms:
        // The lines taken are the count less those still due: a count of 3 with 1 left reports 2.
        return refuse(at_line(message, 0)
                          .put("the file ends after ")
                          .put(count_ - atoms_left_)
                          .put(" of the ")
                          .counted(count_, "atom")
                          .put(" that the count on line ")
                          .put(count_line_)
                          .put(" gives"));
    case Expecting::list:
        if (molecule_.atoms.empty()) {
            return refuse(at_line(message, 0).put(atom_count_refusal(0)));
        }
        break;
    case Expecting::next_count:
        break;
    }
    // Told at their first line, each: the warning names where they start.
    if (first_isotope_ != 0) {
        LeftOut isotopes;
        std::string which(1, '"');
        which.append(isotope_).append("\" and every deuterium and tritium after it, written as hydrogen");
        isotopes.add(Omitted::isotopes, which);
        warn(at_line(message, first_isotope_).put(isotopes.warning()));
    }
    if (lines_with_extra_columns_ != 0) {
        std::string where(properties_given_ ? "after those Properties= gives" : "after x y z");
        where.append(", on ")
            .append(std::to_string(lines_with_extra_columns_))
            .append(lines_with_extra_columns_ == 1 ? " line" : " lines")
            .append(" from this one on");
        LeftOut columns;
        columns.add(Omitted::further_columns, where);
        warn(at_line(message, first_extra_columns_).put(columns.warning()));
    }
    // frames_ counts frames begun, but an unfinished one was refused above, so here all of them
    // are complete.
    if (frames_ > 1) {
        warn(at_line(message, 0)
                 .counted(frames_, "frame")
                 .put(" read; an F05 holds one molecule: only the first is written"));
    }
    return true;
}

std::optional<double> short_decimal_value(std::string_view word)
{
    // Fifteen digits or fewer and no exponent: N / 10^k with N below 2^53
    // and 10^k (k <= 15) both exact, so one division, rounded once, is the
    // nearest double, as strtod's is (Clinger's fast path).
    constexpr std::size_t MOST_DIGITS = 15;
    const bool negative = !word.empty() && word[0] == '-';
    std::size_t at = !word.empty() && (negative || word[0] == '+') ? 1 : 0;
    std::uint64_t n = 0; // wraps past 19 digits, and is then not used
    std::size_t digits = 0;
    // The size can serve as "none yet" because a point at index i has at most i digits before it,
    // which is less than the size.
    std::size_t point = word.size(); // where the point stands among the digits; size: none yet
    for (; at < word.size(); ++at) {
        // Characters below '0' wrap to large unsigned values, so one comparison rules out both
        // sides of the digit range.
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(word[at]) - '0');
        if (digit < 10) {
            n = n * 10 + digit;
            ++digits;
        } else if (word[at] == '.' && point == word.size()) {
            point = digits;
        } else {
            return std::nullopt;
        }
    }
    // Refuses "", "-" and "." for having no digit. Leading zeros count as digits, so
    // 0.000000000000001, with 16, is left to strtod.
    if (digits == 0 || digits > MOST_DIGITS) {
        return std::nullopt;
    }
    // For "-1.250", n is 1250, digits 4 and point 1, so decimals is 3 and 1250 / 1000 gives 1.25,
    // then -1.25. At most 15 digits means an index of at most 15.
    const std::size_t decimals = point == word.size() ? 0 : digits - point;
    const double magnitude = static_cast<double>(n) / DOUBLE_POWERS_OF_TEN[decimals];
    return negative ? -magnitude : magnitude;
}

// Does not test the word: strtod would return 0 or the value of a leading part for other text, so
// the caller checks the syntax first, as atom() does.
double decimal_value(std::string_view word)
{
    if (const std::optional<double> value = short_decimal_value(word)) {
        return *value;
    }
    // strtod needs a NUL at the end, which a view into a line does not have.
    const std::string text(word);
    return std::strtod(text.c_str(), nullptr);
}

} // namespace crd2f01::interchange
