#include "crd2f01/records/file_table.hpp"

#include "crd2f01/records/record_writer.hpp"

#include <cassert>
#include <cstring>

namespace crd2f01 {
namespace {

// The name a file is opened under: the resolved one points into the
// variable's value, so the whole stays where it was made.
struct ResolvedName {
    ResolvedName(std::string_view name, Naming naming)
        : trimmed(naming == Naming::environment ? trim_blanks(name) : name),
          // A variable of the environment named like the file gives the
          // name to use, exactly as it stands.
          variable(naming == Naming::environment ? os::find_environment(trimmed) : os::EnvironmentValue{}),
          resolved(naming == Naming::standard_input    ? STANDARD_INPUT
                   : naming == Naming::standard_output ? STANDARD_OUTPUT
                   : variable.found()                  ? variable.value()
                                                       : trimmed),
          stream(naming == Naming::standard_input || naming == Naming::standard_output)
    {
    }
    std::string_view trimmed;      // the program's own name, without blanks
    os::EnvironmentValue variable; // the variable of the environment that replaced it, if any
    std::string_view resolved;     // the name to open and to report
    bool stream;                   // standard input or output
};

// Why a file that must exist is missing. The system's own reason where it
// is more than a missing name (ENOTDIR: a folder of the name is a file);
// the report stays IO-21.
void tell_missing(Diagnostic& diagnostic, const ResolvedName& named, Naming naming, SystemError why)
{
    const std::string_view resolved = named.resolved;
    const os::EnvironmentValue& variable = named.variable;
    if (why != SystemError::none && why != SystemError::no_such_file) {
        diagnostic.start(resolved).put("open: ").put(os::system_text(why).view());
        if (variable.found()) {
            diagnostic.put(" (the environment variable ").name(variable.name()).put(" names it)");
        }
    } else if (variable.found()) {
        diagnostic.start(resolved)
            .put("no such file (the environment variable ")
            .name(variable.name())
            .put(" names it)");
    } else if (naming == Naming::environment) {
        diagnostic.start(resolved)
            .put("no such file in the current directory; the environment variable ")
            .name(named.trimmed)
            .put(" names another file to read");
    } else {
        diagnostic.start(resolved).put("no such file");
    }
}

// The open the chosen mode makes: a FIFO to be written for writing alone,
// so that the open waits for its reader as a shell's redirection does.
os::Opened open_in_mode(os::Files& files, Naming naming, const char* path, bool read_only,
                        const os::Found& found, Disposition disposition)
{
    return naming == Naming::standard_input    ? files.open_standard_input()
           : naming == Naming::standard_output ? files.open_standard_output()
           : read_only                         ? files.open_read_only(path)
           : found.exists && found.file.kind == os::FileKind::fifo
               ? files.open_write_only(path)
               : files.open_read_write(path, disposition == Disposition::create_if_missing);
}

// The file's block buffer, a smaller one where memory is short; none
// allocated when even that fails.
Buffer block_buffer()
{
    Buffer block(FILE_BUFFER_SIZE);
    if (!block.allocated()) {
        block = Buffer(SMALL_FILE_BUFFER_SIZE);
    }
    return block;
}

} // namespace

FileTable::Connection FileTable::open(std::string_view name, Disposition disposition, Access access,
                                      Naming naming)
{
    const ResolvedName named(name, naming);
    const std::string_view resolved = named.resolved;
    const bool stream = named.stream;
    os::Files& files = *system_files_;
    Diagnostic& diagnostic = console_->diagnostic();

    assert(file_count_ < files_.size());
    RecordFile::Opening file;
    file.files = &files;
    file.signals = signals_;
    // Every refusal tells why; the file, if it was opened, is closed again.
    const auto refuse = [&](Failure failure) {
        return Connection{nullptr, console_->or_interrupt(failure, {resolved})};
    };
    const auto refuse_system = [&](std::string_view operation, SystemError error) {
        const Failure failure = console_->system_fault({resolved}, operation, error);
        return refuse(failure);
    };

    if (!allocate_name_and_record(file, resolved)) {
        return refuse(Failure{FailureCode::no_memory, {}, {resolved}});
    }
    const char* path = file.name.data();

    const os::Found found = stream ? os::Found{true, {}} : files.find_file(path);
    if (found.file.error != SystemError::none) {
        return refuse_system("open", found.file.error);
    }
    if (disposition == Disposition::must_exist && !found.exists) {
        tell_missing(diagnostic, named, naming, found.why_absent);
        return refuse(Failure{FailureCode::no_such_file, {}, {resolved}});
    }
    // A file that is only read is opened for reading alone, so that nothing
    // can ever be written to it; so is a file to be written that is one
    // already connected (the same name, a hard or a symbolic link), which is
    // then a read-only file. Any other file to be written is opened for
    // reading and writing unless it is protected; a FIFO for writing alone.
    file.read_only = access == Access::read;
    file.same_as = found.exists ? connected_as(found.file.identity) : nullptr;
    if (!file.read_only && file.same_as == nullptr && found.exists && !stream) {
        const os::Tested writable = files.file_writable(path);
        if (writable.error != SystemError::none) {
            return refuse_system("open", writable.error);
        }
        file.read_only = !writable.yes;
        file.read_only_reason = writable.why_not;
    }
    file.read_only = file.read_only || file.same_as != nullptr;
    const os::Opened opened = open_in_mode(files, naming, path, file.read_only, found, disposition);
    if (opened.error != SystemError::none) {
        return refuse_system("open", opened.error);
    }
    file.handle = opened.handle;
    // The kind decides whether the file is ever cut and locked, so a probe
    // that fails ends the run before any byte is written. A directory to be
    // read, which opens for reading, is refused here; a protected one to be
    // written is a read-only file like any other.
    const os::Probed probed = files.probe_kind(opened.handle);
    const SystemError refused = probed.error != SystemError::none ? probed.error
                                : probed.kind == os::FileKind::directory && access == Access::read
                                    ? SystemError::is_directory
                                    : SystemError::none;
    if (refused != SystemError::none) {
        return refuse_system("open", refused);
    }
    file.identity = probed.identity;
    if (access == Access::read) {
        // Bytes that cannot be read again are kept as they are read.
        const os::Tested rewindable = files.can_rewind(opened.handle);
        if (rewindable.error != SystemError::none) {
            return refuse_system("open", rewindable.error);
        }
        file.keep_what_is_read = !rewindable.yes;
    }
    if (file.same_as == nullptr) {
        // Where the name could not tell which file it is, the open can.
        file.same_as = connected_as(probed.identity);
        file.read_only = file.read_only || file.same_as != nullptr;
    }
    // Standard output is the caller's: what it is open on is never cut
    // or locked, and the console keeps out of it.
    file.regular = probed.kind == os::FileKind::regular && naming != Naming::standard_output;
    if (naming == Naming::standard_output) {
        console_->lines_to_standard_error();
        file.lost = console_->standard_output_was_closed();
    }

    file.block = block_buffer();
    if (!file.block.allocated()) {
        diagnostic.start(resolved).put("open: no memory for the file's buffer");
        return refuse(Failure{FailureCode::system_file_error, OUT_OF_MEMORY_TEXT, {resolved}});
    }
    RecordFile& connected = files_[file_count_].emplace(std::move(file));
    ++file_count_;
    return {&connected, console_->or_interrupt(Failure{}, {resolved})};
}

bool FileTable::allocate_name_and_record(RecordFile::Opening& file, std::string_view name)
{
    file.name = Buffer(name.size() + 1);
    file.record = Buffer(RECORD_WITH_TERMINATOR);
    if (!file.name.allocated() || !file.record.allocated()) {
        console_->diagnostic().start(name).put("open: no memory for the file's name and record buffer");
        return false;
    }
    std::memcpy(file.name.data(), name.data(), name.size());
    file.name.data()[name.size()] = '\0';
    return true;
}

const RecordFile* FileTable::connected_as(const os::FileIdentity& identity) const
{
    for (std::size_t i = 0; i < file_count_; ++i) {
        if (files_[i] && files_[i]->identity().same_file_as(identity)) {
            return &*files_[i];
        }
    }
    return nullptr;
}

Failure FileTable::close(RecordFile& file)
{
    Failure failure = RecordWriter(*console_).write_out(file);
    if (const RecordFile::Closed closed = file.close(); !failure && closed.error != SystemError::none) {
        failure = console_->system_fault({file.name()}, closed.call, closed.error);
    }
    return failure;
}

Failure FileTable::close_all()
{
    Failure first_failure;
    for (std::size_t i = file_count_; i-- > 0;) {
        const Failure failure = close(*files_[i]);
        if (!first_failure) {
            first_failure = failure;
        }
    }
    return first_failure;
}

} // namespace crd2f01
