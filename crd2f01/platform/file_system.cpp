/*
 * Lends every caller the same file system object.
 */
#include "crd2f01/platform/file_system.hpp"

namespace crd2f01::os {

FileSystem& host_file_system()
{
    // Built once, on the first call, even with concurrent callers.
    static HostFileSystem files;
    return files;
}

} // namespace crd2f01::os
