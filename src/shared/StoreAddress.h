#pragma once

#include "data/Error.h"

#include <string>

namespace qb {

// A shared store that cannot be reached or used: what was asked, of which server and database,
// and the server's reason. Never holds a password.
class SharedStoreError : public Error {
public:
    using Error::Error;
};

// Where a shared schedule lives: a libpq connection address ("postgresql://host/db", or
// "host=... dbname=..."), which never carries a password: that comes from ~/.pgpass or a prompt,
// so it shows in no command line, file or log.
class StoreAddress {
public:
    // Throws SharedStoreError when the text is no connection address, or names a password.
    explicit StoreAddress(std::string text);

    // What libpq is given.
    const std::string& text() const { return text_; }
    // For messages: "database news on host 127.0.0.1, port 5432" as far as the address says.
    const std::string& shown() const { return shown_; }

private:
    std::string text_;
    std::string shown_;
};

} // namespace qb
