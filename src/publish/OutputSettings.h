#pragma once

#include <string>

namespace qb {

// The output folder and file name of "Set Output Properties", taken as typed.
struct OutputSettings {
    std::string folder;
    std::string fileName = "orvan.news";
};

} // namespace qb
