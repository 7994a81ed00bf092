// The run's file table: connects its files by name under the open policy
// (how a name resolves, when a missing file is an error, which file is
// read-only, which is the same file as another) and closes them, most
// recently connected first.
#pragma once

#include "crd2f01/records/console.hpp"
#include "crd2f01/records/failure.hpp"
#include "crd2f01/records/record_file.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace crd2f01 {

enum class Disposition : std::uint8_t {
    must_exist,        // a missing file is IO-21
    create_if_missing, // an existing file is used, a missing one created
};

enum class Access : std::uint8_t {
    read,  // only read: opened for reading alone
    write, // written: opened for reading and writing, unless it is protected
};

// Where a file's name comes from.
enum class Naming : std::uint8_t {
    environment,    // the program's own name: a variable of the environment may replace it
    as_given,       // the user's: used as it stands
    standard_input, // not a name: standard input, shown as "standard input"
    // Not a name: standard output, shown as "standard output", written as
    // a pipe is (never cut or locked); the console lines then go to
    // standard error.
    standard_output,
};

class FileTable {
public:
    // The files are opened among `files`, read as long as `signals` tell no
    // interrupt; their failures are told on the console.
    FileTable(Console& console, os::Files& files, os::Signals& signals)
        : console_(&console), system_files_(&files), signals_(&signals)
    {
    }
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;
    ~FileTable() = default; // files still open are closed by their own destructors

    struct Connection {
        RecordFile* file = nullptr;
        Failure failure;
    };
    // Resolves the name (for Naming::environment: blanks trimmed, then an
    // environment variable of that name, in any letter case, replaces it)
    // and connects the file.
    Connection open(std::string_view name, Disposition disposition, Access access,
                    Naming naming = Naming::environment);

    // Writes out every file's buffer and closes it, most recently connected
    // first; returns the first failure.
    Failure close_all();

private:
    // The connection's own data: its name and its record buffer.
    bool allocate_name_and_record(RecordFile::Opening& file, std::string_view name);
    const RecordFile* connected_as(const os::FileIdentity& identity) const;
    Failure close(RecordFile& file);

    Console* console_;
    os::Files* system_files_;
    os::Signals* signals_;
    // The connected files, in the order they were connected.
    std::array<std::optional<RecordFile>, 2> files_;
    std::size_t file_count_ = 0;
};

} // namespace crd2f01
