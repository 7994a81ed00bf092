#include "crd2f01/interchange/xyz2f05_command.hpp"

#include "crd2f01/conversion/command_line.hpp"
#include "crd2f01/formats/file_kind.hpp"
#include "crd2f01/interchange/f05_writer.hpp"
#include "crd2f01/interchange/xyz_read.hpp"
#include "crd2f01/platform/buffer.hpp"
#include "crd2f01/records/console.hpp"
#include "crd2f01/records/diagnostic.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace crd2f01::interchange {
namespace {

constexpr std::string_view PROGRAM = "xyz2f05";
constexpr std::string_view STANDARD_INPUT = "standard input";
constexpr std::string_view STANDARD_OUTPUT = "standard output";
// The longest line read: far beyond any XYZ line, and all a run keeps of
// the input besides the first frame's atoms.
constexpr std::size_t LONGEST_LINE = std::size_t{1} << 20;
// The longest name a symbolic link's target makes of the result.
constexpr std::size_t LONGEST_NAME = std::size_t{64} << 10;
// Names tried for the file beside the result before giving up.
constexpr int NAMES_TRIED = 1000;

constexpr std::string_view USAGE =
    "Usage: xyz2f05 [OPTION]... [XYZ [F05]]\n"
    "\n"
    "Writes the F05 that crd2f01 converts back to the XYZ file's coordinates\n"
    "at five decimals. XYZ and F05 default to standard input and output (-).\n"
    "Only the first frame is written; what the F05 leaves out is told.\n"
    "\n"
    "  --crlf         CR LF line ends instead of LF\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of the options: every later argument is a file\n"
    "\n"
    "Exit status:\n"
    "  0  the F05 was written (warnings may have been told on standard error)\n"
    "  1  the XYZ was refused, or the F05 could not be written: standard error\n"
    "     tells why, and an older F05 stays as it was\n"
    "  2  the command line was wrong; no file was touched\n"
    "  killed by SIGINT (130 in a shell) after Ctrl-C\n"
    "\n"
    "Examples:\n"
    "  xyz2f05 water.xyz water.f05           make an F05 of an XYZ file\n"
    "  xyz2f05 water.xyz F05 && crd2f01      the F05 here, converted at once\n"
    "  obabel x.pdb -oxyz | xyz2f05 > x.f05  from any format Open Babel reads\n"
    "\n"
    "See man xyz2f05.\n";

// The input's lines, read into one buffer of LONGEST_LINE bytes.
class LineReader {
public:
    LineReader(os::System system, os::FileHandle file) : system_(system), file_(file), buffer_(LONGEST_LINE)
    {
    }
    bool ok() const { return buffer_.allocated(); }

    enum class Got : std::uint8_t { line, end, too_long, failed };
    // The next line, without LF or CR LF.
    Got next(std::string_view& line)
    {
        for (;;) {
            const char* const start = buffer_.data() + start_;
            if (const void* lf = std::memchr(start, '\n', filled_ - start_)) {
                const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
                line = without_cr({start, length});
                start_ += length + 1;
                return Got::line;
            }
            if (ended_) {
                if (start_ == filled_) {
                    return Got::end;
                }
                line = without_cr({start, filled_ - start_});
                start_ = filled_;
                return Got::line; // the last line, without a line end
            }
            if (start_ > 0) {
                std::memmove(buffer_.data(), start, filled_ - start_);
                filled_ -= start_;
                start_ = 0;
            }
            if (filled_ == buffer_.size()) {
                return Got::too_long;
            }
            const os::Transfer read = system_.files.read(file_, buffer_.span().subspan(filled_));
            if (read.error != SystemError::none) {
                error = read.error;
                return Got::failed;
            }
            ended_ = read.count == 0;
            filled_ += read.count;
            if (system_.signals.interrupt_arrived()) {
                error = SystemError::interrupted;
                return Got::failed;
            }
        }
    }
    SystemError error = SystemError::none;

private:
    static std::string_view without_cr(std::string_view line)
    {
        return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
    }
    os::System system_;
    os::FileHandle file_;
    Buffer buffer_;
    std::size_t start_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
};

// One run of the command. Each step returns 0, or the exit status of a
// failure it has told.
class Command {
public:
    Command(os::System system, os::ClosedStreams closed) : system_(system), closed_(closed) {}

    int run(std::span<const char* const> arguments);
    bool interrupted() const { return interrupted_; }
    void tell(std::string_view line) { system_.streams.write_error(line); }

private:
    int fail(std::string_view name, std::string_view what, SystemError error, std::string_view then = {});
    int end_interrupted(std::string_view name, std::string_view what);
    int usage_error(std::string_view what, std::string_view argument = {});
    int answer(std::string_view text);
    int refuse_own_source(os::FileHandle input_file, std::string_view input, std::string_view output);
    int read_xyz(std::string_view input, std::string_view output, XyzReader& reader);
    template <class WritePart> SystemError write_all(std::string_view bytes, WritePart write_part);
    SystemError write_all(os::FileHandle file, std::string_view bytes);
    int write_standard_output(std::string_view bytes);
    int write_in_place(const std::string& output, std::string_view bytes);
    int replace(const std::string& output, const std::string& path, std::string_view bytes, bool existed,
                std::uint64_t links);
    void tell_owner_lost(std::string_view output, const os::OwnerKept& owner);
    int write_f05_file(std::string_view output, std::string_view bytes);

    os::System system_;
    os::ClosedStreams closed_;
    bool interrupted_ = false;
};

// "xyz2f05: NAME: what: the system's text", and what follows from it.
int Command::fail(std::string_view name, std::string_view what, SystemError error, std::string_view then)
{
    Diagnostic line(PROGRAM);
    line.start().name(name).put(": ").put(what);
    if (error != SystemError::none) {
        line.put(": ").put(os::system_text(error).view());
    }
    tell(line.put(then).line());
    return 1;
}

// After the keyboard interrupt, SIGTERM, SIGHUP or SIGQUIT: said, and
// nothing more is done; the run ends by the signal.
int Command::end_interrupted(std::string_view name, std::string_view what)
{
    Diagnostic line(PROGRAM);
    const std::string_view signal = system_.signals.ending_signal();
    line.start().name(name).put(": ");
    if (signal.empty()) {
        line.put("interrupted");
    } else {
        line.put("stopped by ").put(signal);
    }
    tell(line.put(what).line());
    interrupted_ = true;
    return 1;
}

int Command::usage_error(std::string_view what, std::string_view argument)
{
    Diagnostic line(PROGRAM);
    line.start().put(what);
    if (!argument.empty()) {
        line.put(" '").name(argument).put("'");
    }
    tell(line.line());
    tell("Try 'xyz2f05 --help'.\n");
    return USAGE_ERROR_STATUS;
}

int Command::answer(std::string_view text)
{
    const SystemError error = system_.streams.write_output(text);
    return error == SystemError::none ? 0 : fail(STANDARD_OUTPUT, "write", error);
}

// An F05 that would replace its own XYZ: refused before a byte of it is
// read, so that the input stays whole whatever it holds.
int Command::refuse_own_source(os::FileHandle input_file, std::string_view input, std::string_view output)
{
    // A failed test is no answer: writing the result tells its own error.
    if (output == "-") {
        // Standard output appended or opened onto the XYZ is the XYZ too.
        const os::Probed source = system_.files.probe_kind(input_file);
        if (!source.identity.same_file_as(system_.files.probe_standard_output().identity)) {
            return 0;
        }
    } else if (!system_.files.same_file(input_file, std::string(output).c_str()).yes) {
        return 0;
    }
    Diagnostic line(PROGRAM);
    tell(line.start()
             .name(output == "-" ? STANDARD_OUTPUT : output)
             .put(": the same file as the XYZ ")
             .name(input == "-" ? STANDARD_INPUT : input)
             .put(": nothing is written, and the XYZ stays as it was")
             .line());
    return 1;
}

// Reads the XYZ into `reader`.
int Command::read_xyz(std::string_view input, std::string_view output, XyzReader& reader)
{
    const bool standard = input == "-";
    const std::string name(standard ? STANDARD_INPUT : input);
    const os::Opened opened = standard ? system_.files.open_standard_input()
                                       : system_.files.open_read_only(std::string(input).c_str());
    if (opened.error == SystemError::interrupted) {
        return end_interrupted(name, "");
    }
    if (opened.error != SystemError::none) {
        return fail(name, "open", opened.error);
    }
    struct Closer {
        os::Files& files;
        os::FileHandle file;
        ~Closer() { files.close(file); }
    } closer{system_.files, opened.handle};
    if (const int status = refuse_own_source(opened.handle, input, output); status != 0) {
        return status;
    }
    LineReader lines(system_, opened.handle);
    if (!lines.ok()) {
        return fail(name, "open: no memory for the line buffer", SystemError::none);
    }
    FileKindTest kind; // what the input looks like, told should it be refused
    bool looking = true;
    for (std::string_view line;;) {
        const LineReader::Got got = lines.next(line);
        if (got == LineReader::Got::line) {
            looking = looking && kind.take(line);
            if (!reader.take(line)) {
                break;
            }
            continue;
        }
        if (got == LineReader::Got::failed) {
            if (lines.error == SystemError::interrupted) {
                return end_interrupted(name, "");
            }
            return fail(name, "read", lines.error);
        }
        if (got == LineReader::Got::too_long) {
            Diagnostic message(PROGRAM);
            tell(message.start()
                     .name(name)
                     .put(": a line longer than ")
                     .counted(static_cast<std::int64_t>(LONGEST_LINE), "byte")
                     .put(", which no XYZ holds")
                     .line());
            return 1;
        }
        reader.finish();
        break;
    }
    if (!reader.error().empty()) {
        tell(reader.error());
        // A file of another kind gets the command that makes an F05 of it,
        // from as many of its first lines as the test looks at. Only a
        // file is read on for them: a pipe or a terminal could keep the
        // refusal waiting on its writer.
        looking = looking && system_.files.probe_kind(opened.handle).kind == os::FileKind::regular;
        for (std::string_view line; looking && lines.next(line) == LineReader::Got::line;) {
            looking = kind.take(line);
        }
        if (lines.error == SystemError::interrupted) {
            return end_interrupted(name, "");
        }
        if (Diagnostic hint(PROGRAM); tell_file_kind(hint, kind.kind(), name, Reads::xyz)) {
            tell(hint.line());
        }
        return 1;
    }
    return 0;
}

// Writes all of `bytes` by calls of `write_part`, after a short write the
// rest, so that the system's own error is told; an interrupt stops it
// before another call as within one. Bytes written whole are told as
// written, whatever came after the last call.
template <class WritePart> SystemError Command::write_all(std::string_view bytes, WritePart write_part)
{
    while (!bytes.empty()) {
        const os::Transfer done = write_part(bytes);
        if (done.error != SystemError::none) {
            return done.error;
        }
        bytes.remove_prefix(done.count);
        if (!bytes.empty() && system_.signals.interrupt_arrived()) {
            return SystemError::interrupted;
        }
    }
    return SystemError::none;
}

SystemError Command::write_all(os::FileHandle file, std::string_view bytes)
{
    return write_all(bytes, [&](std::string_view rest) { return system_.files.write(file, rest); });
}

// The F05 on standard output, which a reader that does not read holds up:
// written as a file is, so that a signal stops it at once. One closed at
// start would take it to the null device.
int Command::write_standard_output(std::string_view bytes)
{
    if (closed_.output) {
        Diagnostic line(PROGRAM);
        tell(line.start().name(STANDARD_OUTPUT).put(": ").put(CLOSED_AT_START_TEXT).line());
        return 1;
    }
    const SystemError error =
        write_all(bytes, [&](std::string_view rest) { return system_.streams.write_output_part(rest); });
    if (error == SystemError::interrupted) {
        return end_interrupted(STANDARD_OUTPUT, "");
    }
    return error == SystemError::none ? 0 : fail(STANDARD_OUTPUT, "write", error);
}

// A device, FIFO or terminal is written as it is: it has no old bytes to
// keep and cannot be replaced.
int Command::write_in_place(const std::string& output, std::string_view bytes)
{
    const os::Opened opened = system_.files.open_write_only(output.c_str());
    if (opened.error == SystemError::interrupted) {
        return end_interrupted(output, "");
    }
    if (opened.error != SystemError::none) {
        return fail(output, "open", opened.error);
    }
    const SystemError written = write_all(opened.handle, bytes);
    const SystemError closed = system_.files.close(opened.handle);
    if (written == SystemError::interrupted) {
        return end_interrupted(output, "");
    }
    if (written != SystemError::none || closed != SystemError::none) {
        return fail(output, written != SystemError::none ? "write" : "close",
                    written != SystemError::none ? written : closed);
    }
    return 0;
}

// A new F05 that could not take the older one's owner and group: what it
// has, told once it has the name.
void Command::tell_owner_lost(std::string_view output, const os::OwnerKept& owner)
{
    Diagnostic line(PROGRAM);
    line.start().name(output).put(": ");
    if (owner.now.length == 0) {
        line.put("the older file's owner and group could not be kept");
    } else {
        line.put("owner and group ")
            .put(owner.now.view())
            .put(", not the older file's ")
            .put(owner.older.view());
    }
    tell(line.put(": ").put(os::system_text(owner.error).view()).line());
}

// The F05 written to a new file in the folder of `path` (the result, or
// the file its symbolic link leads to), which then takes that name; on any
// failure the new file goes and the old one stays. The new file takes the
// older one's owner and group where the system allows; what it cannot
// keep is told once it has the name, and so are the older file's other
// hard links (`links` its names in all), which keep the older bytes.
// Messages name the result as given.
int Command::replace(const std::string& output, const std::string& path, std::string_view bytes, bool existed,
                     std::uint64_t links)
{
    os::Files& files = system_.files;
    const std::string_view kept = existed ? "; the older file stays as it was" : "";
    const std::string folder = path.substr(0, os::folder_length(path));
    const std::string base = path.substr(folder.size());
    std::string beside;
    os::Opened opened{os::FileHandle{}, SystemError::file_exists};
    for (int n = 1; n <= NAMES_TRIED && opened.error == SystemError::file_exists; ++n) {
        beside = folder + "." + base.substr(0, 200) + ".xyz2f05-" + std::to_string(n);
        opened = files.create_new(beside.c_str(), path.c_str());
    }
    if (opened.error == SystemError::interrupted) {
        return end_interrupted(output, kept);
    }
    if (opened.error != SystemError::none) {
        return fail(output, "create a new file in its folder", opened.error, kept);
    }
    // A failure to keep them is no failure of the run.
    const os::OwnerKept owner = existed ? files.keep_owner(opened.handle, path.c_str()) : os::OwnerKept{};
    SystemError error = write_all(opened.handle, bytes);
    const char* what = "write";
    // Over an older file (an F05 or any other) the new bytes reach the
    // disk before they take its name, so that not even a crash of the
    // system leaves it replaced by a file whose bytes were never written.
    // A new name has no older file to keep, and is not synced, as
    // crd2f01's result is not: the sync took a third of the run.
    if (error == SystemError::none && existed) {
        error = files.sync_file(opened.handle);
        what = "sync";
    }
    const SystemError closed = files.close(opened.handle);
    if (error == SystemError::none) {
        error = closed;
        what = "close";
    }
    if (error == SystemError::none && system_.signals.interrupt_arrived()) {
        error = SystemError::interrupted;
    }
    if (error == SystemError::none) {
        error = files.rename_over(beside.c_str(), path.c_str());
        what = "rename";
    }
    if (error == SystemError::none) {
        if (!owner.kept) {
            tell_owner_lost(output, owner);
        }
        if (links > 1) {
            Diagnostic line(PROGRAM);
            tell(line.start()
                     .name(output)
                     .put(": the new F05 has this name alone; the older one keeps its bytes under ")
                     .counted(static_cast<std::int64_t>(links - 1), "other hard link")
                     .line());
        }
        return 0;
    }
    const SystemError removed = files.remove_file(beside.c_str());
    if (error == SystemError::interrupted) {
        return end_interrupted(output, kept);
    }
    fail(output, what, error, kept);
    if (removed != SystemError::none) {
        fail(beside, "remove", removed);
    }
    return 1;
}

int Command::write_f05_file(std::string_view output, std::string_view bytes)
{
    os::Files& files = system_.files;
    if (output == "-") {
        return write_standard_output(bytes);
    }
    const std::string name(output);
    // A device or a FIFO, also one a link names (/dev/stdout), is written
    // as it is.
    if (const os::Found named = files.find_file(name.c_str());
        named.file.error == SystemError::none && named.exists && named.file.kind != os::FileKind::regular &&
        named.file.kind != os::FileKind::directory) {
        return write_in_place(name, bytes);
    }
    // A symbolic link is written through, as crd2f01 writes through it: its
    // target is replaced, the link stays.
    // Room for the longest name, left unwritten: only its first page is
    // touched for the usual name.
    const std::unique_ptr<char[]> room(new char[LONGEST_NAME]);
    const os::Transfer target = files.resolve_symbolic_links(name.c_str(), {room.get(), LONGEST_NAME});
    if (target.error != SystemError::none) {
        return fail(name, "find", target.error);
    }
    const std::string path(room.get(), target.count);
    const os::Found found = files.find_file(path.c_str());
    if (found.file.error != SystemError::none) {
        return fail(name, "find", found.file.error);
    }
    if (!found.exists) {
        return replace(name, path, bytes, false, 0);
    }
    if (found.file.kind == os::FileKind::directory) {
        return fail(name, "a folder, not a file", SystemError::is_directory);
    }
    if (found.file.kind != os::FileKind::regular) {
        return write_in_place(name, bytes);
    }
    const os::Tested writable = files.file_writable(path.c_str());
    if (writable.error != SystemError::none) {
        return fail(name, "test for writing", writable.error);
    }
    if (!writable.yes) {
        return fail(name, "the file is read-only, and stays as it was", SystemError::none);
    }
    return replace(name, path, bytes, true, found.file.links);
}

int Command::run(std::span<const char* const> arguments)
{
    bool crlf = false;
    bool options_ended = false;
    std::string_view operands[2];
    int count = 0;
    for (const std::string_view argument : arguments) {
        if (!options_ended && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                options_ended = true;
            } else if (argument == "--crlf") {
                crlf = true;
            } else if (argument == "-h" || argument == "--help") {
                return answer(USAGE);
            } else if (argument == "-V" || argument == "--version") {
                // The same version and notice as crd2f01's, in one write.
                return answer(std::string(PROGRAM) + " (crd2f01) " + std::string(VERSION) + "\n" +
                              std::string(VERSION_NOTICE));
            } else {
                return usage_error("unknown option", argument);
            }
            continue;
        }
        if (count == 2) {
            return usage_error("too many arguments");
        }
        operands[count++] = argument;
    }
    const std::string_view input = count > 0 ? operands[0] : "-";
    const std::string_view output = count > 1 ? operands[1] : "-";
    // No file has the empty name: refused before anything is read.
    if (input.empty()) {
        return usage_error("an empty name for the XYZ (standard input is -)");
    }
    if (output.empty()) {
        return usage_error("an empty name for the F05 (standard output is -)");
    }

    const std::string input_name(input == "-" ? STANDARD_INPUT : input);
    XyzReader reader(input_name, PROGRAM);
    if (const int status = read_xyz(input, output, reader); status != 0) {
        return status;
    }
    Molecule molecule = reader.take_molecule();
    molecule.crlf = crlf;
    // The file's name escaped, and shortened as messages shorten it: the
    // record holds no line end.
    Diagnostic from(PROGRAM);
    std::string_view shown = from.start().name(input_name).line();
    shown = shown.substr(PROGRAM.size() + 2, shown.size() - PROGRAM.size() - 3);
    molecule.header[1] = " coordinates in bohr, made by xyz2f05 from " + std::string(shown);
    const F05Text f05 = write_f05(molecule);
    if (!f05.ok()) {
        return fail(input_name, f05.error, SystemError::none);
    }
    for (const std::string& warning : reader.warnings()) {
        tell(warning);
    }
    const int status = write_f05_file(output, f05.bytes);
    if (!interrupted_ && system_.signals.interrupt_arrived()) {
        return end_interrupted(output == "-" ? STANDARD_OUTPUT : output,
                               status == 0 ? " after the F05 was written" : "");
    }
    return status;
}

} // namespace

CommandEnd run_xyz2f05(std::span<const char* const> arguments, os::System system, os::ClosedStreams closed)
{
    Command command(system, closed);
#if defined(__cpp_exceptions)
    try {
        const int status = command.run(arguments);
        return {status, command.interrupted()};
    } catch (const std::bad_alloc&) {
        command.tell("xyz2f05: no memory for the molecule and its F05\n");
        return {1, false};
    }
#else
    const int status = command.run(arguments);
    return {status, command.interrupted()};
#endif
}

} // namespace crd2f01::interchange
