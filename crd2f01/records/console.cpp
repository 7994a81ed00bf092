#include "crd2f01/records/console.hpp"

#include <array>

namespace crd2f01 {
void Console::tell_closed_at_start()
{
    if (output_failed_) {
        return;
    }
    output_failed_ = true;
    Diagnostic lost;
    lost.start(STANDARD_OUTPUT).put(CLOSED_AT_START_TEXT);
    streams_->write_error(lost.line());
}

void Console::tell_result_lost()
{
    tell_closed_at_start();
    result_lost_ = true;
}

void Console::to_output(std::span<const char> bytes)
{
    if (lines_to_error_) {
        streams_->write_error(bytes);
        return;
    }
    if (output_closed_) {
        // Standard output was closed when the run started: its lines go to
        // the null device that took its place.
        tell_closed_at_start();
    }
    const SystemError error = streams_->write_output(bytes);
    if (error == SystemError::none || output_failed_) {
        return;
    }
    // Standard output is the user's to lose (a closed pipe, a full disk):
    // the run goes on without it and its result file keeps every record.
    // The exit status still says that something was to be printed.
    output_failed_ = true;
    Diagnostic lost;
    lost.start(STANDARD_OUTPUT).put("write: ").put(os::system_text(error).view()).put("; its lines are lost");
    streams_->write_error(lost.line());
}

void Console::write_out()
{
    if (pending_ == 0) {
        return;
    }
    const std::size_t count = pending_;
    pending_ = 0;
    to_output({buffer_.data(), count});
}

Failure Console::write(std::span<const char> record)
{
    const Place place{STANDARD_OUTPUT};
    if (!created_) {
        terminal_ = streams_->output_is_terminal();
        if (!terminal_) {
            buffer_ = Buffer(CONSOLE_BUFFER_SIZE);
            if (!buffer_.allocated()) {
                diagnostic_.start(STANDARD_OUTPUT).put("no memory for the console's buffer");
                return or_interrupt(Failure{FailureCode::no_memory, {}, place}, place);
            }
        }
        created_ = true;
    }
    used_ = true;
    if (terminal_) {
        to_output(record);
        return or_interrupt(Failure{}, place);
    }
    append_buffered(buffer_, pending_, record, [&] {
        write_out();
        return Failure{};
    });
    return or_interrupt(Failure{}, place);
}

void Console::report_failure(const Failure& failure)
{
    if (reported_) {
        return;
    }
    reported_ = true;
    interrupted_ = failure.code == FailureCode::keyboard_interrupt;
    // Every earlier console record precedes the report.
    write_out();
    if (interrupted_ && !signals_->ending_signal().empty()) {
        // No report fits a signal that ends the run: standard error alone
        // tells it.
        write_diagnostic();
        return;
    }
    used_ = true;
    if (diagnostic_.empty() && !failure.place.file.empty()) {
        diagnostic_.start(failure.place.file, failure.place.record)
            .put(failure.argument.empty() ? failure_kind(failure.code).message : failure.argument);
    }
    std::array<char, MAX_REPORT_LENGTH> line{};
    const std::size_t length = compose_report(failure, line);
    to_output({line.data(), length});
    write_diagnostic();
}

void Console::write_diagnostic()
{
    const std::string_view line = diagnostic_.line();
    if (!line.empty()) {
        streams_->write_error(line);
    }
    diagnostic_.clear();
}

Failure Console::system_fault(Place place, std::string_view operation, SystemError error)
{
    if (error == SystemError::interrupted) {
        return interrupt_failure(place);
    }
    diagnostic_.start(place.file, place.record).put(operation).put(": ").put(os::system_text(error).view());
    return {FailureCode::system_file_error, system_error_text(error), place};
}

Failure Console::interrupt_failure(Place place)
{
    const std::string_view signal = signals_->ending_signal();
    diagnostic_.start(place.file, place.record);
    if (signal.empty()) {
        diagnostic_.put("interrupted from the keyboard");
    } else {
        diagnostic_.put("stopped by ").put(signal);
    }
    return {FailureCode::keyboard_interrupt, {}, place};
}

} // namespace crd2f01
