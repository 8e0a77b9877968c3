#include "widgets/Cp1252.h"

#include <array>

namespace qb {

namespace {

// Code points of bytes 0x80-0x9F; the five bytes Windows-1252 leaves undefined pass through as C1 controls.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t codePointOf(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

} // namespace

QString Cp1252::toQString(const std::string& bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char byte : bytes)
        text.append(QChar(codePointOf(static_cast<unsigned char>(byte))));
    return text;
}

std::optional<unsigned char> Cp1252::byteOf(QChar c)
{
    const char16_t unicode = c.unicode();
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF))
        return static_cast<unsigned char>(unicode);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unicode)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::optional<std::string> Cp1252::fromQString(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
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
    : QValidator(parent), m_maxLength(maxLength)
{
}

QValidator::State Cp1252Validator::validate(QString& input, int& /*pos*/) const
{
    if (m_maxLength >= 0 && input.size() > m_maxLength)
        return Invalid;
    return Cp1252::canEncode(input) ? Acceptable : Invalid;
}

} // namespace qb
