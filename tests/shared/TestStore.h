#pragma once

// A shared store of its own for one test: a fresh schema of the test PostgreSQL server
// (scripts/pg-test-server), reached with the password in a ~/.pgpass-style file of the test's own,
// so the address never holds one, as an editor's would not.

#include "shared/PgConnection.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

namespace qb::test {

class TestStore {
public:
    TestStore()
    {
        const char* port = std::getenv("QB_TEST_PG_PORT");
        const char* password = std::getenv("QB_TEST_PG_PASSWORD");
        if (!port || !password) {
            skipReason_ = "no PostgreSQL test server (start one with scripts/pg-test-server)";
            return;
        }
        port_ = port;
        password_ = password;
        std::ofstream(folder_ / "pgpass") << "127.0.0.1:" << port_ << ":*:orvan:" << password_ << "\n";
        std::filesystem::permissions(folder_ / "pgpass", std::filesystem::perms::owner_read);
        ::setenv("PGPASSFILE", (folder_ / "pgpass").c_str(), 1);
        std::random_device random;
        schema_ = "qb_shared_" + std::to_string(::getpid()) + "_" + std::to_string(random() % 1000000);
        PgConnection admin { StoreAddress(serverAddress()) };
        admin.run("create schema " + schema_);
        address_ = serverAddress() + " options='-c search_path=" + schema_ + "'";
    }

    ~TestStore()
    {
        if (schema_.empty())
            return;
        try {
            PgConnection admin { StoreAddress(serverAddress()) };
            admin.run("drop schema " + schema_ + " cascade");
        } catch (const SharedStoreError&) {
        }
    }

    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    const std::string& skipReason() const { return skipReason_; }
    // The server's address without a schema, and the store's own.
    std::string serverAddress() const
    {
        return "host=127.0.0.1 port=" + port_ + " dbname=quillbox_test user=orvan";
    }
    StoreAddress address() const { return StoreAddress(address_); }
    const std::string& password() const { return password_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    std::unique_ptr<PgConnection> connect() const { return std::make_unique<PgConnection>(address()); }

private:
    TempFolder folder_ { "quillbox-store" };
    std::string skipReason_;
    std::string port_;
    std::string password_;
    std::string schema_;
    std::string address_;
};

} // namespace qb::test
