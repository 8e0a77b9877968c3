#pragma once

#include <string>

namespace qb {

// Where "Make Local Preview" writes. The password has no built-in value and is kept in memory only.
struct PreviewSettings {
    std::string dataSource;
    std::string catalog = "Varnix2001";
    std::string user = "orvan";
    std::string password;
    // The working folder's own file of data sources, looked in before the ODBC files; empty: none.
    std::string dataSourceFile;
};

} // namespace qb
