#include "crd2f01/records/record_run.hpp"

namespace crd2f01 {

RunEnd RecordRun::end()
{
    // The console output is the last connection a run makes (its messages
    // follow the opens), so it is written out first, then the files, most
    // recently connected first.
    console.write_out();
    Failure failure = files.close_all();
    // A keyboard interrupt is never lost: one that came after the last
    // record operation is reported here, once everything is closed.
    failure = console.or_interrupt(failure);
    if (failure) {
        console.report_failure(failure);
    }
    return {console.used() || console.result_lost() ? 1 : 0, console.interrupted()};
}

} // namespace crd2f01
