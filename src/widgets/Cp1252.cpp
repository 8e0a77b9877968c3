#include "widgets/Cp1252.h"

#include "data/Cp1252Text.h"

namespace qb {

namespace {

// The code points of bytes 0x80-0x9F, the only ones that differ from Latin-1, taken from the
// decoder so that both directions share one table.
const std::u16string& highCodePoints()
{
    // Built once, on first use. The position is the byte minus 0x80, which byteOf relies on.
    static const std::u16string table = [] {
        std::string bytes;
        for (int byte = 0x80; byte <= 0x9F; ++byte)
            bytes.push_back(static_cast<char>(byte));
        return cp1252ToUtf16(bytes);
    }();
    return table;
}

} // namespace

QString Cp1252::toQString(const std::string& bytes)
{
    return QString::fromStdU16String(cp1252ToUtf16(bytes));
}

std::optional<unsigned char> Cp1252::byteOf(QChar c)
{
    const char16_t unicode = c.unicode();
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
        return static_cast<unsigned char>(unicode);
    const std::size_t index = highCodePoints().find(unicode);
    if (index == std::u16string::npos)
        return std::nullopt;
    // The euro sign, for example, is found at index 0 and becomes 0x80.
    return static_cast<unsigned char>(0x80 + index);
}

std::optional<std::string> Cp1252::fromQString(const QString& text)
{
    // A letter written as base and combining mark (e + U+0301) is the one byte of its composed form.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(composed.size()));
    for (QChar c : composed) {
        const auto byte = byteOf(c);
        if (!byte)
            return std::nullopt;
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

bool Cp1252::canEncode(QChar c)
{
    return byteOf(c).has_value();
}

bool Cp1252::canEncode(const QString& text)
{
    for (QChar c : text) {
        if (!canEncode(c))
            return false;
    }
    return true;
}

Cp1252Validator::Cp1252Validator(QObject* parent, int maxLength)
    : QValidator(parent)
    , m_maxLength(maxLength)
{
}

// Never answers Intermediate, as a text cannot become valid by further typing. A negative maximum
// means no length limit.
QValidator::State Cp1252Validator::validate(QString& input, int& /*pos*/) const
{
    if (m_maxLength >= 0 && input.size() > m_maxLength)
        return Invalid;
    return Cp1252::canEncode(input) ? Acceptable : Invalid;
}

} // namespace qb
