#include "shared/StoreAddress.h"

#include <libpq-fe.h>

#include <map>
#include <memory>

namespace qb {

namespace {

using ParsedOptions = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// The options the address sets, by keyword.
std::map<std::string, std::string> optionsOf(const std::string& text)
{
    char* reason = nullptr;
    ParsedOptions options(PQconninfoParse(text.c_str(), &reason), &PQconninfoFree);
    if (!options) {
        std::string why = reason ? reason : "libpq could not read it";
        PQfreemem(reason);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        // The text is not repeated: a mistyped address may still hold a password.
        throw SharedStoreError(
            "The address of the shared schedule is no PostgreSQL connection address: " + why);
    }
    std::map<std::string, std::string> set;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option)
        if (option->val && *option->val)
            set.emplace(option->keyword, option->val);
    return set;
}

std::string shownFrom(const std::map<std::string, std::string>& options)
{
    const auto value = [&options](const char* keyword) {
        const auto found = options.find(keyword);
        return found == options.end() ? std::string() : found->second;
    };
    std::string shown
        = "database " + (value("dbname").empty() ? std::string("(the default)") : value("dbname"));
    if (!value("host").empty())
        shown += " on " + value("host");
    if (!value("port").empty())
        shown += ", port " + value("port");
    return shown;
}

} // namespace

StoreAddress::StoreAddress(std::string text)
    : text_(std::move(text))
{
    const auto options = optionsOf(text_);
    if (options.count("password") != 0)
        // Anything holding the address (the folder's "shared" file, a shell's history, ps) would
        // hold the password with it.
        throw SharedStoreError("The address of the shared schedule names a password. Leave it out: "
                               "Quillbox reads it from ~/.pgpass, as psql does, or asks for it.");
    shown_ = shownFrom(options);
}

} // namespace qb
