// The record layer of one run: its console, its file table, a record
// reader and a record writer, on the system the run is given (its files,
// its standard streams and its signals), and the end of the run.
//
// Operations report failures as values. A read whose failures end the run
// hands a failure on until the run reports it once with the console's
// report_failure() and ends with end(); nothing is ever thrown.
#pragma once

#include "crd2f01/platform/system.hpp"
#include "crd2f01/records/console.hpp"
#include "crd2f01/records/file_table.hpp"
#include "crd2f01/records/record_reader.hpp"
#include "crd2f01/records/record_writer.hpp"

namespace crd2f01 {

struct RunEnd {
    // 0 only when nothing reached standard output and no result was lost.
    int exit_status = 0;
    bool interrupted = false;
};

class RecordRun {
public:
    // On the process's own system (os::HostSystem), or on files and
    // streams of a test's or of a program that converts in memory; the
    // caller keeps them for as long as the run.
    explicit RecordRun(os::System system)
        : console(system.streams, system.signals), files(console, system.files, system.signals),
          reader(console), writer(console)
    {
    }
    RecordRun(const RecordRun&) = delete;
    RecordRun& operator=(const RecordRun&) = delete;

    Console console;
    FileTable files;
    RecordReader reader;
    RecordWriter writer;

    // Writes out every buffer and closes the files; a failure there is
    // reported unless a report was made already, and so is a keyboard
    // interrupt that came after the last record operation.
    RunEnd end();
};

} // namespace crd2f01
