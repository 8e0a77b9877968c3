#include "publish/FolderDataSources.h"

#include "data/Error.h"
#include "publish/OdbcConnection.h"
#include "publish/OdbcConnectionString.h"
#include "publish/OdbcEnvironment.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace qb {

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool sameKey(const std::string& key, std::string_view name)
{
    return std::equal(key.begin(), key.end(), name.begin(), name.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

std::optional<FolderDataSource> folderDataSource(const std::filesystem::path& file, const std::string& name)
{
    std::ifstream stream(file);
    if (!stream)
        return std::nullopt;
    std::optional<FolderDataSource> found;
    bool inSection = false;
    for (std::string line; std::getline(stream, line);) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            if (found)
                break;
            inSection = trimmed(line.substr(1, line.size() - 2)) == name;
            if (inSection)
                found.emplace();
            continue;
        }
        const auto equals = line.find('=');
        // A control character (a NUL, a stray carriage return) cannot go into a connection string.
        const bool control = std::any_of(line.begin(), line.end(),
            [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
        if (!inSection || equals == std::string::npos || control)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        // ODBC keys are not braced: one holding what separates or braces values cannot be passed on.
        if (key.empty() || key.find_first_of(";{}") != std::string::npos || sameKey(key, "Description"))
            continue;
        if (sameKey(key, "Driver"))
            found->driver = value;
        found->attributes += key + "=" + odbcValue(value) + ";";
    }
    if (found && found->driver.empty())
        return std::nullopt;
    return found;
}

void makeFolderPreview(
    const std::filesystem::path& folder, const std::string& name, const std::string& schema)
{
    const std::filesystem::path database = folder / FolderPreviewDatabase;
    const std::filesystem::path sources = folder / FolderDataSourcesFile;
    std::error_code error;
    if (!std::filesystem::exists(sources, error)) {
        std::ofstream file(sources);
        file << "[" << name
             << "]\nDescription=Quillbox local preview\nDriver=SQLite3\nDatabase=" << database.string()
             << "\n";
        if (!file.flush())
            throw Error("Cannot write " + sources.string());
    }
    if (std::filesystem::exists(database, error))
        return;
    // Made beside, then renamed: a half-made database is never taken for the preview.
    std::filesystem::path partial = database;
    partial += ".partial";
    std::filesystem::remove(partial, error);
    try {
        OdbcEnvironment environment;
        OdbcConnection connection(
            environment, "DRIVER={SQLite3};Database=" + odbcValue(partial.string()) + ";");
        std::istringstream statements(schema);
        for (std::string statement; std::getline(statements, statement, ';');) {
            std::string code;
            std::istringstream lines(statement);
            for (std::string line; std::getline(lines, line);)
                if (trimmed(line).rfind("--", 0) != 0)
                    code += line + "\n";
            if (!trimmed(code).empty())
                connection.execute(code);
        }
        connection.close();
    } catch (const Error& failure) {
        std::filesystem::remove(partial, error);
        throw Error("Cannot make the preview database " + database.string() + ": " + failure.what());
    } catch (...) {
        std::filesystem::remove(partial, error);
        throw;
    }
    std::filesystem::rename(partial, database, error);
    if (error)
        throw Error("Cannot make the preview database " + database.string() + ": " + error.message());
}

} // namespace qb
