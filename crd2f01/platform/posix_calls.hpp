// The calls POSIX systems and WASI share: os_posix.cpp and os_wasi.cpp
// implement the rest of os.hpp on these, each for its own system.
#pragma once

#include "crd2f01/platform/os.hpp"

namespace crd2f01::os::posix {

// The system's condition for an error number, with the number kept.
SystemError from_errno(int e);

int descriptor(FileHandle file);

// A call interrupted by a signal is made again, unless the signal was the
// keyboard interrupt: then it returns at once, as interrupted.
bool call_again(int error);

SystemError error_of(int error);

Opened open_with(const char* name, int flags);

// What a refused writability test means: a protected file (mode, immutable
// flag, read-only file system, a running program), or a failed test.
Tested refused_writing(int error);

const char* folder_for_temporary_files();

} // namespace crd2f01::os::posix
