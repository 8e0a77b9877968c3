#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct OdbcAttribute {
    std::string key;
    std::string value;
};

// Splits "KEY=value;KEY={va;lue};" into its attributes; a braced value loses its braces and
// reads "}}" as "}". Spaces around keys are dropped, values are kept as written.
std::vector<OdbcAttribute> parseConnectionString(std::string_view text);

// The value as it is written after "KEY=": in braces, with every "}" doubled, when it holds
// ';', '{' or '}' or begins or ends with a space.
std::string odbcValue(std::string_view value);

// The password values of a connection string (keys PWD and Password, any case), both as
// written and as the driver reads them.
std::vector<std::string> connectionSecrets(std::string_view connectionString);

// The attributes other than passwords, written back as "KEY=value;...": what an error may
// show of the connection that failed.
std::string withoutSecrets(std::string_view connectionString);

// The text with the value of every "PWD=" or "Password=" segment and every occurrence of
// one of the secrets replaced by "***", so no error text can carry a password.
std::string redactSecrets(std::string_view text, const std::vector<std::string>& secrets);

} // namespace qb
