// The console a run writes to: standard output, which may be a terminal,
// and standard error; every byte written, without newline translation.
// HostStreams is the process's own; CapturedStreams (memory_file_system.hpp)
// keeps them in memory.
#pragma once

#include "crd2f01/platform/os.hpp"

#include <span>

namespace crd2f01::os {

class StandardStreams {
public:
    StandardStreams() = default;
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;
    virtual ~StandardStreams() = default;

    virtual bool output_is_terminal() = 0;
    // All of `bytes`, or the error that stopped them: a message goes out
    // whole, also after an interrupt.
    virtual SystemError write_output(std::span<const char> bytes) = 0;
    virtual SystemError write_error(std::span<const char> bytes) = 0;
    // One write to standard output, as Files::write makes it: for a result
    // written there, whose reader may never read, so that a signal that
    // ends the run stops it at once.
    virtual Transfer write_output_part(std::span<const char> bytes) = 0;
};

class HostStreams : public StandardStreams {
public:
    bool output_is_terminal() override { return os::stdout_is_terminal(); }
    SystemError write_output(std::span<const char> bytes) override { return os::write_stdout(bytes); }
    SystemError write_error(std::span<const char> bytes) override { return os::write_stderr(bytes); }
    Transfer write_output_part(std::span<const char> bytes) override { return os::write_stdout_part(bytes); }
};

} // namespace crd2f01::os
