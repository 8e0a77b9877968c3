#pragma once

#include "data/Error.h"
#include "find/FindOptions.h"
#include "ports/TextMatcher.h"

#include <memory>
#include <string>
#include <string_view>

namespace qb {

// A pattern the editor typed that is no regular expression; what() says where and why.
class PatternError : public Error {
public:
    using Error::Error;
};

// The find options compiled once by PCRE2 (UTF mode, Unicode properties, JIT when available).
class Pcre2Matcher : public TextMatcher {
public:
    // Throws PatternError for a regular expression PCRE2 refuses.
    explicit Pcre2Matcher(const FindOptions& options);
    ~Pcre2Matcher() override;
    Pcre2Matcher(const Pcre2Matcher&) = delete;
    Pcre2Matcher& operator=(const Pcre2Matcher&) = delete;

    bool matches(std::string_view text) const override;
    std::string replaced(
        std::string_view text, std::string_view replacement, std::size_t& count) const override;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
    bool groupsInReplacement_ = false;
};

} // namespace qb
