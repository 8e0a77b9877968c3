#pragma once

#include <QString>
#include <QValidator>

#include <optional>
#include <string>

namespace qb {

// The tables hold single-byte Windows-1252 text; the window works in QString.
class Cp1252 {
public:
    static QString toQString(const std::string& bytes);
    // The text composed (NFC) first; nullopt when a character has no Windows-1252 byte, so nothing is
    // silently replaced.
    static std::optional<std::string> fromQString(const QString& text);
    static bool canEncode(QChar c);
    static bool canEncode(const QString& text);
    // The byte for one character, or nullopt.
    static std::optional<unsigned char> byteOf(QChar c);
};

// Refuses typing that Windows-1252 cannot hold, and text past an optional length.
class Cp1252Validator : public QValidator {
    Q_OBJECT
public:
    explicit Cp1252Validator(QObject* parent = nullptr, int maxLength = -1);

    void setMaxLength(int maxLength) { m_maxLength = maxLength; }
    int maxLength() const { return m_maxLength; }

    State validate(QString& input, int& pos) const override;

private:
    int m_maxLength;
};

} // namespace qb
