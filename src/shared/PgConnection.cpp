/*
 * Wraps one libpq connection and the results it yields, turning failed calls into
 * SharedStoreError. The constructor connects, asking for a password where the server wants one,
 * and sets up the session before another method can run. Statements then go out through run,
 * runScript or copyIn, whose results pass through checked, which takes ownership of the raw result
 * and throws through fail on a bad status. These methods share one connection handle, and copyIn
 * holds it in copy mode until its results are read, so calls must not overlap.
 */
#include "shared/PgConnection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <utility>

namespace qb {

namespace {

// libpq ends its messages with a line break, which would split the sentences they are put into.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A password asked for is overwritten once the connection has it.
void forget(std::optional<std::string>& password)
{
    if (password)
        std::fill(password->begin(), password->end(), '\0');
    password.reset();
}

// With the last argument of PQconnectdbParams at 1, the address passed as dbname is parsed as a
// full connection address. Later keywords override what it sets, so the encoding is UTF8 even if
// the address names another. A null keyword ends the list, so without a password it stops after
// three entries.
PGconn* connectWith(const std::string& address, const std::optional<std::string>& password)
{
    // The rows' texts travel as UTF-8 whatever the server's default for clients is.
    const char* keywords[] = { "dbname", "fallback_application_name", "client_encoding",
        password ? "password" : nullptr, nullptr };
    const char* values[]
        = { address.c_str(), "quillbox", "UTF8", password ? password->c_str() : nullptr, nullptr };
    return PQconnectdbParams(keywords, values, 1);
}

} // namespace

PgResult::PgResult(pg_result* result)
    : result_(result)
{
}

PgResult::~PgResult()
{
    PQclear(result_);
}

// The source is left with a null pointer, so only one of the two clears the result; PQclear does
// nothing on null.
PgResult::PgResult(PgResult&& other) noexcept
    : result_(std::exchange(other.result_, nullptr))
{
}

int PgResult::rows() const
{
    return PQntuples(result_);
}

int PgResult::columns() const
{
    return PQnfields(result_);
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(result_, row, column) != 0;
}

// The view points into the result and is valid only while this PgResult lives. An SQL null gives
// an empty text too, so isNull must be asked where the difference counts.
std::string_view PgResult::text(int row, int column) const
{
    return { PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)) };
}

PgConnection::PgConnection(const StoreAddress& address, const PasswordPrompt& askPassword)
    : address_(address)
{
    std::optional<std::string> password;
    // Three tries, as psql's users expect of a prompt; ~/.pgpass is read by libpq on the first.
    for (int attempt = 0; attempt < 3; ++attempt) {
        connection_ = connectWith(address_.text(), password);
        // Noted before forget empties the password; it is read only once the attempt has failed.
        const bool refusedPassword = password.has_value();
        forget(password);
        if (PQstatus(connection_) == CONNECTION_OK) {
            // The server's notices ("drop cascades to ...") are no news for an editor.
            PQsetNoticeProcessor(
                connection_, [](void*, const char*) {}, nullptr);
            // Day numbers come back as the doubles they were, also from servers before 12.
            try {
                run("set extra_float_digits = 3", {}, "Setting up the connection");
            } catch (const SharedStoreError&) {
                // A constructor that throws gets no destructor call, so the connection is closed
                // here.
                PQfinish(std::exchange(connection_, nullptr));
                throw;
            }
            return;
        }
        // True when the server asked and no password was found, and also when one was used and the
        // login failed, such as a stale entry of ~/.pgpass.
        const bool wantsPassword
            = PQconnectionNeedsPassword(connection_) || PQconnectionUsedPassword(connection_);
        if (!askPassword || !wantsPassword)
            break;
        // Copied before PQfinish, which frees the message along with the connection.
        const std::string reason = serverReason();
        PQfinish(std::exchange(connection_, nullptr));
        password = askPassword((refusedPassword ? "The password was not accepted. " : std::string())
            + "Password for the shared schedule, " + address_.shown() + ":");
        if (!password)
            throw SharedStoreError(
                "The shared schedule (" + address_.shown() + ") was not opened: " + reason);
    }
    const std::string reason = serverReason();
    PQfinish(std::exchange(connection_, nullptr));
    throw SharedStoreError("The shared schedule (" + address_.shown() + ") cannot be reached: " + reason);
}

PgConnection::~PgConnection()
{
    PQfinish(connection_);
}

std::string PgConnection::serverReason() const
{
    return connection_ ? trimmed(PQerrorMessage(connection_)) : std::string("no connection");
}

void PgConnection::fail(const std::string& doing, const std::string& reason) const
{
    throw SharedStoreError((doing.empty() ? std::string("A statement") : doing) + " failed on "
        + address_.shown() + ": " + reason);
}

// Owns the result from its first line, so it is cleared on the throwing path as well.
// PGRES_COPY_IN counts as success for the statement that opens copyIn. Without a result, the
// reason is taken from the connection.
PgResult PgConnection::checked(pg_result* result, const std::string& doing) const
{
    PgResult answer(result);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN)
        fail(doing, result ? trimmed(PQresultErrorMessage(result)) : serverReason());
    return answer;
}

PgResult PgConnection::run(const std::string& statement,
    const std::vector<std::optional<std::string>>& parameters, const std::string& doing)
{
    // These pointers borrow the texts of `parameters`, which outlive the call. A null pointer
    // becomes SQL null, while an empty string stays an empty text.
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const auto& parameter : parameters)
        values.push_back(parameter ? parameter->c_str() : nullptr);
    return checked(PQexecParams(connection_, statement.c_str(), static_cast<int>(values.size()), nullptr,
                       values.data(), nullptr, nullptr, 0),
        doing);
}

void PgConnection::runScript(const std::string& script, const std::string& doing)
{
    // PQexec runs every statement of the text; only the last result is kept, and the first error ends it.
    checked(PQexec(connection_, script.c_str()), doing);
}

void PgConnection::copyIn(const std::string& statement, std::string_view data, const std::string& doing)
{
    checked(PQexec(connection_, statement.c_str()), doing);
    constexpr std::size_t chunk = 1 << 20;
    // For example, 2,500,000 bytes go as two pieces of 1,048,576 and one of 402,848. A piece need
    // not end where a row ends. Empty data sends no piece, and the copy is still ended below.
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        const std::size_t size = std::min(chunk, data.size() - at);
        if (PQputCopyData(connection_, data.data() + at, static_cast<int>(size)) != 1)
            fail(doing, serverReason());
    }
    if (PQputCopyEnd(connection_, nullptr) != 1)
        fail(doing, serverReason());
    // Every result is read before a failure is told, so the connection is ready for the rollback.
    std::string failure;
    for (PGresult* result; (result = PQgetResult(connection_)) != nullptr;) {
        const PgResult answer(result);
        if (PQresultStatus(result) != PGRES_COMMAND_OK && failure.empty())
            failure = trimmed(PQresultErrorMessage(result));
    }
    if (!failure.empty())
        fail(doing, failure);
}

} // namespace qb
