// The console: the console output (standard output) for the records that
// name no file, the failure report that ends a run, and the line on
// standard error that tells where and why. All of it goes through the
// standard streams the run hands down, so a test or a program that converts
// in memory sees every byte; the signals it is given tell an interrupt.
#pragma once

#include "crd2f01/platform/buffer.hpp"
#include "crd2f01/platform/signals.hpp"
#include "crd2f01/platform/standard_streams.hpp"
#include "crd2f01/records/diagnostic.hpp"
#include "crd2f01/records/failure.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace crd2f01 {

inline constexpr std::size_t CONSOLE_BUFFER_SIZE = 128;
// How standard output is named in the lines that tell where and why.
inline constexpr std::string_view STANDARD_OUTPUT = "standard output";
inline constexpr std::string_view STANDARD_INPUT = "standard input";
// What standard error says of a standard output closed at start, after
// its name, when something was to go there.
inline constexpr std::string_view CLOSED_AT_START_TEXT = "closed when the run started; its lines are lost";

class Console {
public:
    Console(os::StandardStreams& streams, os::Signals& signals) : streams_(&streams), signals_(&signals) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Standard output was closed at start and put on the null device: the
    // first line written there is told on standard error as lost.
    void standard_output_closed() { output_closed_ = true; }
    bool standard_output_was_closed() const { return output_closed_; }
    // Standard output carries the result: the console's lines go to
    // standard error.
    void lines_to_standard_error() { lines_to_error_ = true; }
    // The result's first record goes to a standard output closed at start,
    // which is the null device: told as its lines would be, and the run
    // fails.
    void tell_result_lost();

    // Writes one record, terminator included, to the console output, which
    // exists from its first use on: unbuffered on a terminal, a small
    // buffer otherwise.
    Failure write(std::span<const char> record);
    // Writes what the console output holds.
    void write_out();

    // Writes the failure report straight to standard output, after what the
    // console output holds, then tells on standard error where and why: the
    // diagnostic line, or else the failure's place and text. A run makes one
    // report at most.
    [[gnu::cold]] void report_failure(const Failure& failure);

    // Where and why the last failed operation failed, as a line for standard
    // error; a caller may start a line of its own, from the failure's place.
    Diagnostic& diagnostic() { return diagnostic_; }
    // Writes that line to standard error, if there is one.
    void write_diagnostic();

    // A failed system call at `place`, told on the diagnostic line as the
    // operation and the system's text; a call that the keyboard interrupt
    // cut short is the interrupt's failure.
    [[gnu::cold]] Failure system_fault(Place place, std::string_view operation, SystemError error);
    // `failure`, or else the keyboard interrupt's when it has arrived, while
    // the operation at `place` ran or before.
    // Inline: every record read and written asks it.
    Failure or_interrupt(Failure failure, Place place = {})
    {
        return !failure && signals_->interrupt_arrived() ? interrupt_failure(place) : failure;
    }
    // The keyboard interrupt's failure, or that of a signal that ends the
    // run as it does, told on the diagnostic line at `place`.
    [[gnu::cold]] Failure interrupt_failure(Place place);

    // Whether anything went, or was meant to go, to standard output.
    bool used() const { return used_; }
    // Whether the report was the keyboard interrupt's.
    bool interrupted() const { return interrupted_; }
    // Whether the result went to a standard output closed at start.
    bool result_lost() const { return result_lost_; }

private:
    // Standard output's own failures never end the run: the first is told
    // on standard error.
    void to_output(std::span<const char> bytes);
    // The first loss of standard output is told; later ones are not.
    void tell_closed_at_start();

    os::StandardStreams* streams_;
    os::Signals* signals_;
    bool created_ = false;
    bool terminal_ = false;
    Buffer buffer_;
    std::size_t pending_ = 0;
    bool output_failed_ = false;
    bool output_closed_ = false;
    bool lines_to_error_ = false;
    Diagnostic diagnostic_;
    bool used_ = false;
    bool reported_ = false;
    bool interrupted_ = false;
    bool result_lost_ = false;
};

} // namespace crd2f01
