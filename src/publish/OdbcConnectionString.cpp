/*
 * Splits ODBC connection strings into attributes, quotes values for them, and keeps passwords out
 * of text meant for people. Masking works in two ways: by shape, finding a password key with its
 * '=' in any text, and by value, replacing passwords collected earlier by connectionSecrets. The
 * parser and the shape search both use valueEnd, so they agree on where a braced or plain value
 * stops.
 */
#include "publish/OdbcConnectionString.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qb {

namespace {

constexpr std::string_view mask = "***";
// Kept in lower case, though the comparison ignores case on both sides.
constexpr std::array<std::string_view, 2> passwordKeys { "pwd", "password" };

char lower(char c)
{
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool isPasswordKey(std::string_view key)
{
    return std::any_of(passwordKeys.begin(), passwordKeys.end(),
        [key](std::string_view candidate) { return equalsNoCase(key, candidate); });
}

std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The end of a value starting at `pos` (just after '='): past the closing brace of a braced
// value, else at the next ';' or line break.
std::size_t valueEnd(std::string_view text, std::size_t pos, std::string* decoded = nullptr)
{
    // Inside braces a ';' is ordinary text and "}}" stands for one '}': "{a}}b}" decodes to "a}b".
    if (pos < text.size() && text[pos] == '{') {
        for (std::size_t i = pos + 1; i < text.size(); ++i) {
            if (text[i] != '}') {
                if (decoded)
                    decoded->push_back(text[i]);
            } else if (i + 1 < text.size() && text[i + 1] == '}') {
                if (decoded)
                    decoded->push_back('}');
                ++i;
            } else {
                return i + 1;
            }
        }
        // Without a closing brace the value takes the rest of the text, so masking hides all of
        // it.
        return text.size();
    }
    // npos is the largest size, so the minimum picks whichever end exists; when neither does, the
    // result is limited to the text's size. `decoded` receives the value just as it stands, spaces
    // included.
    const std::size_t end = std::min(text.find(';', pos), text.find_first_of("\r\n", pos));
    if (decoded)
        decoded->assign(text.substr(pos, std::min(end, text.size()) - pos));
    return std::min(end, text.size());
}

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Where a password key followed by '=' starts at `pos`; the position after '=' or npos.
std::size_t passwordValueStart(std::string_view text, std::size_t pos)
{
    // A word character before the key makes it the tail of a longer name, so "mypwd=" is not taken
    // for "pwd=".
    if (pos > 0 && isWordChar(text[pos - 1]))
        return std::string_view::npos;
    for (std::string_view key : passwordKeys) {
        std::size_t after = pos + key.size();
        if (after > text.size() || !equalsNoCase(text.substr(pos, key.size()), key))
            continue;
        // Spaces may stand between key and '=': "PWD =x" still matches.
        while (after < text.size() && text[after] == ' ')
            ++after;
        if (after < text.size() && text[after] == '=')
            return after + 1;
    }
    return std::string_view::npos;
}

// Copies the text character by character until a password key begins, then keeps the key and masks
// the value: "UID=a;Pwd=b;X=1" becomes "UID=a;Pwd=***;X=1".
std::string maskPasswordSegments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = passwordValueStart(text, pos);
        if (start == std::string_view::npos) {
            out.push_back(text[pos++]);
            continue;
        }
        out.append(text.substr(pos, start - pos)).append(mask);
        pos = valueEnd(text, start);
    }
    return out;
}

void replaceAll(std::string& text, std::string_view what)
{
    // An empty string is found at every position, so it would put masks throughout the text.
    if (what.empty())
        return;
    // The search goes on after the inserted mask; otherwise a secret of "*" would match the mask
    // itself and never end.
    for (std::size_t pos = text.find(what); pos != std::string::npos;
         pos = text.find(what, pos + mask.size()))
        text.replace(pos, what.size(), mask);
}

} // namespace

std::vector<OdbcAttribute> parseConnectionString(std::string_view text)
{
    std::vector<OdbcAttribute> attributes;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t equals = text.find('=', pos);
        const std::size_t semicolon = text.find(';', pos);
        // A piece without '=' is skipped: in "A;B=1" the ';' comes before the '=', so reading
        // resumes at "B". With no ';' left, npos is not below `equals` and the last attribute is
        // still read.
        if (equals == std::string_view::npos || semicolon < equals) {
            pos = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
            continue;
        }
        OdbcAttribute attribute { std::string(trimSpaces(text.substr(pos, equals - pos))), {} };
        pos = valueEnd(text, equals + 1, &attribute.value);
        // Moves to the next ';', dropping whatever stands between a closing brace and it.
        pos = text.find(';', pos);
        pos = pos == std::string_view::npos ? text.size() : pos + 1;
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

std::string odbcValue(std::string_view value)
{
    // Braces are needed where a character would end or open a value, or where outer spaces could
    // be lost. "a;b" becomes "{a;b}" and "a}b" becomes "{a}}b}".
    const bool plain = value.find_first_of(";{}") == std::string_view::npos
        && (value.empty() || (value.front() != ' ' && value.back() != ' '));
    if (plain)
        return std::string(value);
    std::string quoted = "{";
    for (char c : value) {
        quoted.push_back(c);
        if (c == '}')
            quoted.push_back('}');
    }
    return quoted + "}";
}

std::vector<std::string> connectionSecrets(std::string_view connectionString)
{
    std::vector<std::string> secrets;
    for (const OdbcAttribute& attribute : parseConnectionString(connectionString)) {
        if (!isPasswordKey(attribute.key) || attribute.value.empty())
            continue;
        secrets.push_back(attribute.value);
        // The quoted form is kept as well, because a message may repeat the password as it stood
        // in the connection string. For a plain value the two are equal and the second replacement
        // finds nothing new.
        secrets.push_back(odbcValue(attribute.value));
    }
    return secrets;
}

// Password attributes are dropped whole rather than masked, and the others are quoted afresh:
// "DSN=x;PWD=y" gives "DSN=x;".
std::string withoutSecrets(std::string_view connectionString)
{
    std::string text;
    for (const OdbcAttribute& attribute : parseConnectionString(connectionString))
        if (!isPasswordKey(attribute.key))
            text += attribute.key + "=" + odbcValue(attribute.value) + ";";
    return text;
}

std::string redactSecrets(std::string_view text, const std::vector<std::string>& secrets)
{
    // Searching by shape first also catches a password that is not among `secrets`, such as one
    // from another connection string.
    std::string out = maskPasswordSegments(text);
    // Longest first, so a secret that contains another is masked whole.
    std::vector<std::string> ordered = secrets;
    // With "ab" and "abc" as secrets, replacing "ab" first would turn "abc" into "***c" and show
    // its last letter.
    std::sort(
        ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& secret : ordered)
        replaceAll(out, secret);
    return out;
}

} // namespace qb
