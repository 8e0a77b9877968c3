/*
 * Makes a randomly named folder and deletes it on destruction, where file system errors are
 * ignored because a destructor must not throw.
 */
#include "support/TempFolder.h"

#include <random>
#include <system_error>

namespace qb::test {

TempFolder::TempFolder(const std::string& prefix)
{
    std::random_device random;
    for (;;) {
        path_ = std::filesystem::temp_directory_path()
            / (prefix + "-" + std::to_string(random()) + std::to_string(random()));
        // False means the folder already existed, so another name is tried; a real failure throws
        // and ends the loop.
        if (std::filesystem::create_directories(path_))
            return;
    }
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The iterator enters a folder only when incremented, so the rights added in the body come in
    // time to list it.
    for (auto entry = std::filesystem::recursive_directory_iterator(path_, ignored);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored))
        if (entry->is_directory(ignored))
            std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

} // namespace qb::test
