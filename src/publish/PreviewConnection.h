#pragma once

#include "ports/PreviewSettings.h"

#include <string>
#include <string_view>

namespace qb {

// "DSN=...;UID=...;PWD=...;" and "DATABASE=...;" when the catalog is not empty, each value
// braced where ODBC needs it. For a SQLite data source leave the catalog empty: that driver
// reads DATABASE as the database file.
std::string previewConnectionString(const PreviewSettings& settings);

// The statements of the run, with positional parameters. Each delete is a statement of its
// own (no driver here takes two statements in one command with parameters), and the inserts
// say "insert into", which every server accepts.
namespace PreviewSql {
// Parameters: first day, last day of the period (time stamps).
inline constexpr std::string_view DeleteNews = "delete from orvanianews\nwhere (date >= ?) AND (date <= ? )";
inline constexpr std::string_view DeleteStrings
    = "delete from OrvaniaNewsStrings\nwhere (date >= ?) AND (date <= ? )";
// Parameters: date (time stamp), string (text), veght, type (integers).
inline constexpr std::string_view InsertString
    = "insert into OrvaniaNewsStrings (date, string, veght, type) values(?, ?, ?, ?)";
// Parameters: date (time stamp), pname, pval (integers).
inline constexpr std::string_view InsertNews
    = "insert into orvanianews (date, param_name, param_value) values(?, ?, ?)";
} // namespace PreviewSql

} // namespace qb
