/*
 * Backs the tests with whole-file reads and writes and a directory that lives as long as its
 * object. The constructor claims a new directory under the system's temporary path, the members
 * resolve names against it, and the destructor deletes the tree.
 */
#include "tests/support/scratch.hpp"

#include <fstream>
#include <random>
#include <sstream>

namespace crd2f01::testing {

std::string read_file(const std::filesystem::path& path)
{
    // Binary mode keeps CR LF pairs intact; a file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

ScratchDirectory::ScratchDirectory()
{
    std::random_device entropy;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("crd2f01-test-" + std::to_string(entropy()));
        // False means the directory already exists, so another number is drawn; other failures
        // throw.
        if (std::filesystem::create_directory(path_)) {
            break;
        }
    }
    // Set explicitly because the umask trims the mode at creation.
    std::filesystem::permissions(path_, std::filesystem::perms::all);
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    // Make everything writable again so that it can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // A directory is visited before its contents, so access granted here lets the next
        // increment descend into it.
        if (it->is_directory(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name, const std::string& bytes) const
{
    write_file(path_ / name, bytes);
}

std::string ScratchDirectory::read(const std::string& name) const
{
    return read_file(path_ / name);
}

bool ScratchDirectory::exists(const std::string& name) const
{
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / name, ignored));
}

} // namespace crd2f01::testing
