#pragma once

#include "shared/StoreAddress.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace qb {

// The rows a statement answered. Values come as libpq's text forms.
class PgResult {
public:
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&&) = delete;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    std::string_view text(int row, int column) const;

private:
    pg_result* result_;
};

// One connection to the server of a shared schedule. The password, when ~/.pgpass gives none, is
// asked of `askPassword` and lives only in the connection.
class PgConnection {
public:
    // Answers the password for the text it is given, or nullopt when the editor gives up.
    using PasswordPrompt = std::function<std::optional<std::string>(const std::string& prompt)>;

    // Throws SharedStoreError naming the server when it cannot be reached or refuses the login.
    PgConnection(const StoreAddress& address, const PasswordPrompt& askPassword = {});
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement, `parameters` as $1, $2, ... (no value: SQL null), never spliced into its
    // text. Throws SharedStoreError with the server's reason and what was being done.
    PgResult run(const std::string& statement, const std::vector<std::optional<std::string>>& parameters = {},
        const std::string& doing = {});
    // Runs a script of several statements without parameters, in one round trip.
    void runScript(const std::string& script, const std::string& doing);
    // Sends `data` to a COPY ... FROM STDIN statement.
    void copyIn(const std::string& statement, std::string_view data, const std::string& doing);

    const StoreAddress& address() const { return address_; }

private:
    PgResult checked(pg_result* result, const std::string& doing) const;
    [[noreturn]] void fail(const std::string& doing, const std::string& reason) const;
    std::string serverReason() const;

    StoreAddress address_;
    pg_conn* connection_ = nullptr;
};

} // namespace qb
