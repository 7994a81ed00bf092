// The Windows implementation of the operating-system interface.
#include "crd2f01/platform/os.hpp"

#include <cstdlib>
#include <windows.h>

namespace crd2f01::os {
namespace {

// The one piece of state the console control handler touches.
volatile LONG interrupt_flag = 0;
// The run's thread, whose waiting call the handler cancels: the handler
// runs on a thread of its own.
HANDLE run_thread = nullptr;

// The status Windows gives a program stopped by Ctrl-C.
constexpr UINT STATUS_CONTROL_C_EXIT_CODE = 0xC000013A;

// The list's Windows column: the Win32 error codes of each condition.
constexpr SystemErrorRow<DWORD> LAST_ERROR_TABLE[] = {
#define CRD2F01_ROW(name, text, posix, windows) {SystemError::name, {CRD2F01_SYSTEM_ERROR_CODES windows}},
    CRD2F01_SYSTEM_ERRORS(CRD2F01_ROW)
#undef CRD2F01_ROW
};

SystemError condition_of(DWORD e)
{
    return condition_in(LAST_ERROR_TABLE, e);
}

SystemError from_last_error(DWORD e)
{
    return condition_of(e).with_code(e);
}

// A call that the handler cancelled is interrupted; any other failure is
// the system's.
SystemError failure_of(DWORD error)
{
    return error == ERROR_OPERATION_ABORTED && interrupt_flag != 0 ? SystemError::interrupted
                                                                   : from_last_error(error);
}

HANDLE native(FileHandle file)
{
    return reinterpret_cast<HANDLE>(file.value);
}

bool is_directory(const char* name)
{
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Opened open_with(const char* name, DWORD access, DWORD creation)
{
    const HANDLE h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Windows refuses to open a directory as a file with "access denied".
        if (error == ERROR_ACCESS_DENIED && is_directory(name)) {
            return {FileHandle{}, SystemError::is_directory};
        }
        return {FileHandle{}, failure_of(error)};
    }
    return {FileHandle{reinterpret_cast<std::intptr_t>(h)}, SystemError::none};
}

BOOL WINAPI on_control(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        InterlockedExchange(&interrupt_flag, 1);
        if (run_thread != nullptr) {
            CancelSynchronousIo(run_thread); // a read, open or lock that waits returns now
        }
        return TRUE;
    }
    return FALSE;
}

} // namespace

ClosedStreams open_closed_standard_streams()
{
    ClosedStreams closed;
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE h = GetStdHandle(which);
        if (h == nullptr || h == INVALID_HANDLE_VALUE) {
            closed.output = closed.output || which == STD_OUTPUT_HANDLE;
            const HANDLE null =
                CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (null != INVALID_HANDLE_VALUE) {
                SetStdHandle(which, null);
            }
        }
    }
    return closed;
}

Found find_file(const char* name)
{
    // The identity needs an open handle: it is known from the open on.
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        const FileKind kind =
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory : FileKind::regular;
        return {true, {kind, {}, SystemError::none}};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return {false, {}, from_last_error(error)};
    }
    return {false, {FileKind::other, {}, from_last_error(error)}};
}

Tested file_writable(const char* name)
{
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {false, from_last_error(GetLastError())};
    }
    // The attribute says no without an error of the system's: told as the
    // permission denied that a POSIX system gives for it.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return {false, SystemError::none, SystemError::permission_denied};
    }
    return {true, SystemError::none};
}

Opened open_read_only(const char* name)
{
    return open_with(name, GENERIC_READ, OPEN_EXISTING);
}

Opened open_read_write(const char* name, bool create)
{
    // OPEN_ALWAYS creates a missing file and never shortens an existing one.
    return open_with(name, GENERIC_READ | GENERIC_WRITE, create ? OPEN_ALWAYS : OPEN_EXISTING);
}

Opened open_write_only(const char* name)
{
    return open_with(name, GENERIC_WRITE, OPEN_EXISTING);
}

namespace {

Opened open_standard_stream(DWORD which)
{
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(which), GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return {FileHandle{}, from_last_error(GetLastError())};
    }
    return {FileHandle{reinterpret_cast<std::intptr_t>(own)}, SystemError::none};
}

} // namespace

Opened open_standard_input()
{
    return open_standard_stream(STD_INPUT_HANDLE);
}

Opened open_standard_output()
{
    return open_standard_stream(STD_OUTPUT_HANDLE);
}

SystemText temporary_folder()
{
    SystemText text;
    const DWORD length = GetTempPathA(static_cast<DWORD>(text.bytes.size()), text.bytes.data());
    text.length = length < text.bytes.size() ? length : 0;
    return text;
}

Opened open_temporary()
{
    char folder[MAX_PATH + 1];
    char path[MAX_PATH + 1];
    if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "crd", 0, path) == 0) {
        return {FileHandle{}, from_last_error(GetLastError())};
    }
    const HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        DeleteFileA(path);
        return {FileHandle{}, from_last_error(error)};
    }
    return {FileHandle{reinterpret_cast<std::intptr_t>(h)}, SystemError::none};
}

Tested can_rewind(FileHandle file)
{
    const DWORD type = GetFileType(native(file));
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return {false, from_last_error(GetLastError())};
    }
    return {type == FILE_TYPE_DISK, SystemError::none};
}

namespace {

// The volume and the file's number on it: what tells one file from another.
bool file_number(HANDLE h, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(h, &information)) {
        return false;
    }
    identity = {information.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
                true};
    return true;
}

// A handle on the file a name stands for, which reads and changes nothing
// (a folder too).
HANDLE open_to_inspect(const char* name)
{
    return CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

Probed probe_kind(FileHandle file)
{
    // A directory cannot be opened as a file here: what is open is a disk
    // file, a pipe or a device.
    const DWORD type = GetFileType(native(file));
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return {FileKind::other, {}, from_last_error(GetLastError())};
    }
    if (type != FILE_TYPE_DISK) {
        return {FileKind::other, {}, SystemError::none};
    }
    FileIdentity identity;
    if (!file_number(native(file), identity)) {
        return {FileKind::regular, {}, from_last_error(GetLastError())};
    }
    return {FileKind::regular, identity, SystemError::none};
}

Probed probe_standard_output()
{
    return probe_kind(FileHandle{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))});
}

SystemError lock_exclusive(FileHandle file)
{
    OVERLAPPED whole{}; // from offset 0, over every byte the file can have
    if (LockFileEx(native(file), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        return SystemError::none;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
        return SystemError::none; // no locks on this file system: go on without
    }
    return failure_of(error);
}

Transfer read(FileHandle file, std::span<char> into)
{
    DWORD n = 0;
    if (!ReadFile(native(file), into.data(), static_cast<DWORD>(into.size()), &n, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return {0, SystemError::none}; // the writer of a pipe has gone: end of file
        }
        return {0, failure_of(error)};
    }
    return {n, SystemError::none};
}

Transfer write(FileHandle file, std::span<const char> bytes)
{
    DWORD n = 0;
    if (!WriteFile(native(file), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
        return {0, failure_of(GetLastError())};
    }
    return {n, SystemError::none};
}

Transfer read_at(FileHandle file, std::uint64_t offset, std::span<char> into)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (!ReadFile(native(file), into.data(), static_cast<DWORD>(into.size()), &n, &at)) {
        const DWORD error = GetLastError();
        return {0, error == ERROR_HANDLE_EOF ? SystemError::none : failure_of(error)};
    }
    return {n, SystemError::none};
}

SystemError write_all_at(FileHandle file, std::uint64_t offset, std::span<const char> bytes)
{
    while (!bytes.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD n = 0;
        if (!WriteFile(native(file), bytes.data(), static_cast<DWORD>(bytes.size()), &n, &at)) {
            return failure_of(GetLastError());
        }
        if (n == 0) {
            return from_last_error(ERROR_DISK_FULL); // taken nothing, and said nothing
        }
        offset += n;
        bytes = bytes.subspan(n);
    }
    return SystemError::none;
}

SystemError seek_to(FileHandle file, std::uint64_t offset)
{
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(native(file), at, nullptr, FILE_BEGIN) ? SystemError::none
                                                                   : from_last_error(GetLastError());
}

SystemError truncate_to_zero(FileHandle file)
{
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(native(file), zero, nullptr, FILE_BEGIN) || !SetEndOfFile(native(file))) {
        return from_last_error(GetLastError());
    }
    return SystemError::none;
}

SystemError close(FileHandle file)
{
    return CloseHandle(native(file)) ? SystemError::none : from_last_error(GetLastError());
}

Tested same_file(FileHandle file, const char* name)
{
    const Probed open = probe_kind(file);
    if (open.error != SystemError::none || !open.identity.known) {
        return {false, open.error}; // a pipe or a console is no file of a name
    }
    const HANDLE h = open_to_inspect(name);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? Tested{false, SystemError::none}
                   : Tested{false, from_last_error(error)};
    }
    FileIdentity named;
    const bool known = file_number(h, named);
    const DWORD error = known ? ERROR_SUCCESS : GetLastError();
    CloseHandle(h);
    return known ? Tested{open.identity.same_file_as(named), SystemError::none}
                 : Tested{false, from_last_error(error)};
}

Transfer resolve_symbolic_links(const char* name, std::span<char> into)
{
    const std::size_t length = std::string_view(name).size();
    if (length >= into.size()) {
        return {0, SystemError::name_too_long};
    }
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        std::string_view(name).copy(into.data(), length);
        into[length] = '\0';
        return {length, SystemError::none};
    }
    // A link: the whole name of the file it leads to, as the system
    // resolves it (which needs the file to exist).
    const HANDLE h = open_to_inspect(name);
    if (h == INVALID_HANDLE_VALUE) {
        return {0, from_last_error(GetLastError())};
    }
    const DWORD n = GetFinalPathNameByHandleA(h, into.data(), static_cast<DWORD>(into.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    const DWORD error = n == 0 ? GetLastError() : ERROR_SUCCESS;
    CloseHandle(h);
    if (n == 0) {
        return {0, from_last_error(error)};
    }
    if (n >= into.size()) {
        return {0, SystemError::name_too_long};
    }
    return {n, SystemError::none};
}

std::size_t folder_length(std::string_view name)
{
    const std::size_t separator = name.find_last_of("/\\:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

Opened create_new(const char* name, const char* like)
{
    // Windows keeps no mode bits but the read-only attribute, which a
    // replaced file does not pass on: a read-only file refuses the rename.
    (void)like;
    const HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return {FileHandle{}, failure_of(GetLastError())};
    }
    return {FileHandle{reinterpret_cast<std::intptr_t>(h)}, SystemError::none};
}

OwnerKept keep_owner(FileHandle, const char*)
{
    // A file's owner here is who made it, which only a privileged process
    // changes; its permissions are those the folder gives new files.
    return {};
}

SystemError sync_file(FileHandle file)
{
    return FlushFileBuffers(native(file)) ? SystemError::none : from_last_error(GetLastError());
}

SystemError rename_over(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? SystemError::none
               : from_last_error(GetLastError());
}

SystemError remove_file(const char* name)
{
    return DeleteFileA(name) ? SystemError::none : from_last_error(GetLastError());
}

bool stdout_is_terminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

namespace {

SystemError write_all(DWORD which, std::span<const char> bytes)
{
    // Straight to the handle: no text-mode newline translation.
    const HANDLE out = GetStdHandle(which);
    while (!bytes.empty()) {
        DWORD n = 0;
        if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
            return from_last_error(GetLastError());
        }
        bytes = bytes.subspan(n);
    }
    return SystemError::none;
}

} // namespace

SystemError write_stdout(std::span<const char> bytes)
{
    return write_all(STD_OUTPUT_HANDLE, bytes);
}

Transfer write_stdout_part(std::span<const char> bytes)
{
    return write(FileHandle{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))}, bytes);
}

SystemError write_stderr(std::span<const char> bytes)
{
    return write_all(STD_ERROR_HANDLE, bytes);
}

EnvironmentValue find_environment(std::string_view name)
{
    // Windows compares variable names without regard to case already.
    char key[1024];
    if (name.size() >= sizeof key) {
        return {};
    }
    name.copy(key, name.size());
    key[name.size()] = '\0';
    const DWORD needed = GetEnvironmentVariableA(key, nullptr, 0); // with the terminating NUL
    if (needed == 0) {
        return {};
    }
    auto* value = static_cast<char*>(allocate(needed));
    if (value == nullptr) {
        return {};
    }
    const DWORD length = GetEnvironmentVariableA(key, value, needed);
    if (length == 0 || length >= needed) {
        release(value);
        return {};
    }
    // Windows ignores the case of names: the one asked for is the one set.
    return EnvironmentValue{name, std::string_view(value, length), value};
}

void* allocate(std::size_t size)
{
    return std::malloc(size);
}

void release(void* memory)
{
    std::free(memory);
}

void install_signal_actions()
{
    // Windows has neither a broken-pipe nor a file-size signal: those
    // writes fail with their own errors.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &run_thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(on_control, TRUE);
}

void ignore_write_signals() {}

bool interrupt_arrived()
{
    return interrupt_flag != 0;
}

std::string_view ending_signal()
{
    return {}; // a console's Ctrl-C and Ctrl-Break are the keyboard's
}

void forget_last_error()
{
    SetLastError(ERROR_SUCCESS);
}

SystemError last_error()
{
    // The C runtime's calls fail by the system's, which leave their code.
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? SystemError::none : from_last_error(error);
}

SystemText system_text(SystemError error)
{
    SystemText text;
    DWORD length = 0;
    if (error.code() != 0) {
        length = FormatMessageA(
            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
            nullptr, error.code(), 0, text.bytes.data(), static_cast<DWORD>(text.bytes.size()), nullptr);
    }
    // The message is a sentence: its blanks and full stop at the end go.
    while (length > 0 && (text.bytes[length - 1] == ' ' || text.bytes[length - 1] == '.' ||
                          text.bytes[length - 1] == '\r' || text.bytes[length - 1] == '\n')) {
        --length;
    }
    if (length == 0) {
        length = static_cast<DWORD>(system_error_text(error).copy(text.bytes.data(), text.bytes.size()));
    }
    text.length = length;
    return text;
}

void exit_process(int status)
{
    ExitProcess(static_cast<UINT>(status));
}

void die_by_interrupt()
{
    ExitProcess(STATUS_CONTROL_C_EXIT_CODE);
}

} // namespace crd2f01::os
