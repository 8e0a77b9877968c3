#pragma once

// A preview database of its own for one test, reached through a data source of a temporary
// odbc.ini (ODBCINI), so the machine's ODBC files are never read or changed: a fresh SQLite
// file, a fresh schema of the test PostgreSQL server (scripts/pg-test-server), or a fresh
// database of the test MariaDB server (scripts/mariadb-test-server).

#include "publish/OdbcConnection.h"
#include "publish/OdbcConnectionString.h"
#include "publish/OdbcEnvironment.h"
#include "publish/OdbcStatement.h"
#include "publish/PreviewConnection.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace qb::test {

enum class Backend { SQLite, PostgreSQL, MariaDB };

inline const char* backendName(Backend backend)
{
    switch (backend) {
    case Backend::SQLite:
        return "SQLite";
    case Backend::PostgreSQL:
        return "PostgreSQL";
    case Backend::MariaDB:
        return "MariaDB";
    }
    return "?";
}

inline std::string uniqueTestSuffix()
{
    static std::atomic<int> counter { 0 };
    std::random_device random;
    return std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_"
        + std::to_string(random() % 100000);
}

// The statements of a schema script: comment lines dropped, split at semicolons.
inline std::vector<std::string> schemaStatements(const std::filesystem::path& script)
{
    std::ifstream in(script);
    if (!in)
        throw std::runtime_error("cannot read " + script.string());
    std::string code;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("--", 0) != 0)
            code += line + "\n";
    std::vector<std::string> statements;
    std::istringstream parts(code);
    for (std::string part; std::getline(parts, part, ';');)
        if (part.find_first_not_of(" \n") != std::string::npos)
            statements.push_back(part);
    return statements;
}

class PreviewTestDatabase {
public:
    // `dataSourceLines` adds driver settings to the data source, a "Key=value" line each.
    explicit PreviewTestDatabase(Backend backend, std::string dataSourceLines = {})
        : backend_(backend)
        , dataSourceLines_(std::move(dataSourceLines))
    {
        const std::string suffix = uniqueTestSuffix();
        folder_ = std::filesystem::temp_directory_path() / ("qb-preview-db-" + suffix);
        // A name of its own: the driver manager remembers data sources it has read.
        dataSource_ = "QbPreview_" + suffix; // at most 32 characters, as ODBC allows
        std::filesystem::create_directories(folder_);
        if (const char* previous = std::getenv("ODBCINI"))
            previousIni_ = previous;
        ::setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);
        if (backend == Backend::SQLite)
            setUpSQLite();
        else if (!(backend == Backend::PostgreSQL ? setUpPostgres() : setUpMariaDB()))
            return;
        auto connection = connect();
        for (const std::string& statement : schemaStatements(schemaFile()))
            connection->execute(statement);
    }

    ~PreviewTestDatabase()
    {
        try {
            if (!schema_.empty()) {
                OdbcConnection admin(environment_, adminConnection_);
                admin.execute(
                    isMariaDB() ? "drop database " + schema_ : "drop schema " + schema_ + " cascade");
            }
        } catch (const std::exception&) {
        }
        if (previousIni_)
            ::setenv("ODBCINI", previousIni_->c_str(), 1);
        else
            ::unsetenv("ODBCINI");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    PreviewTestDatabase(const PreviewTestDatabase&) = delete;
    PreviewTestDatabase& operator=(const PreviewTestDatabase&) = delete;

    // Not empty when the backend cannot be reached: the test is then skipped with it.
    const std::string& skipReason() const { return skipReason_; }
    Backend backend() const { return backend_; }
    bool isPostgres() const { return backend_ == Backend::PostgreSQL; }
    bool isMariaDB() const { return backend_ == Backend::MariaDB; }
    bool isSQLite() const { return backend_ == Backend::SQLite; }
    // A server the run reaches over the network, with users, passwords and sessions.
    bool isServer() const { return backend_ != Backend::SQLite; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& schema() const { return schema_; }

    // What the editor would set in "Preview Database...". SQLite ignores the password, yet
    // one is set so that tests can prove it never shows.
    PreviewSettings settings() const { return settings_; }

    // A direct connection for setting up and checking, outside the run.
    std::unique_ptr<OdbcConnection> connect()
    {
        return std::make_unique<OdbcConnection>(environment_, previewConnectionString(settings_, isSQLite()));
    }

    // A connection of the server's owner, beside the run's own (servers only).
    std::unique_ptr<OdbcConnection> connectAdmin()
    {
        return std::make_unique<OdbcConnection>(environment_, adminConnection_);
    }

private:
    void setUpSQLite()
    {
        std::ofstream ini(folder_ / "odbc.ini");
        ini << "[" << dataSource_ << "]\nDriver=SQLite3\nDatabase=" << (folder_ / "preview.db").string()
            << "\n"
            << dataSourceLines_;
        // The catalog as it stands by default: the run must leave it out for this driver.
        settings_ = { dataSource_, PreviewSettings {}.catalog, "orvan", "Quill7boxSecret", {} };
    }

    bool setUpPostgres()
    {
        const char* connect = std::getenv("QB_TEST_PG_CONNECT");
        const char* port = std::getenv("QB_TEST_PG_PORT");
        const char* password = std::getenv("QB_TEST_PG_PASSWORD");
        if (!connect || !*connect || !port || !password) {
            skipReason_ = "QB_TEST_PG_CONNECT is not set: start a server with scripts/pg-test-server";
            return false;
        }
        adminConnection_ = connect;
        std::string database;
        for (const OdbcAttribute& attribute : parseConnectionString(adminConnection_))
            if (attribute.key == "Database")
                database = attribute.value;
        schema_ = "qb_preview_" + uniqueTestSuffix();
        OdbcConnection admin(environment_, adminConnection_);
        admin.execute("create schema " + schema_);
        std::ofstream ini(folder_ / "odbc.ini");
        ini << "[" << dataSource_ << "]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" << port
            << "\nConnSettings=set search_path to " << schema_ << "\n"
            << dataSourceLines_;
        settings_ = { dataSource_, database, "orvan", password, {} };
        return true;
    }

    // Each test's own database of the server, reached as the editor would, by its catalog.
    bool setUpMariaDB()
    {
        const char* connect = std::getenv("QB_TEST_MARIADB_CONNECT");
        const char* port = std::getenv("QB_TEST_MARIADB_PORT");
        const char* password = std::getenv("QB_TEST_MARIADB_PASSWORD");
        if (!connect || !*connect || !port || !password) {
            skipReason_
                = "QB_TEST_MARIADB_CONNECT is not set: start a server with scripts/mariadb-test-server";
            return false;
        }
        adminConnection_ = connect;
        schema_ = "qb_preview_" + uniqueTestSuffix();
        OdbcConnection admin(environment_, adminConnection_);
        admin.execute("create database " + schema_);
        std::ofstream ini(folder_ / "odbc.ini");
        ini << "[" << dataSource_ << "]\nDriver=MariaDB Unicode\nServer=127.0.0.1\nPort=" << port << "\n"
            << dataSourceLines_;
        settings_ = { dataSource_, schema_, "orvan", password, {} };
        return true;
    }

    std::filesystem::path schemaFile() const
    {
        const char* file = isPostgres() ? "postgresql.sql" : isMariaDB() ? "mariadb.sql" : "sqlite.sql";
        return std::filesystem::path(QB_SOURCE_DIR) / "sql" / file;
    }

    Backend backend_;
    std::string dataSourceLines_;
    OdbcEnvironment environment_;
    std::filesystem::path folder_;
    std::optional<std::string> previousIni_;
    std::string dataSource_;
    std::string adminConnection_;
    std::string schema_;
    std::string skipReason_;
    PreviewSettings settings_;
};

} // namespace qb::test
