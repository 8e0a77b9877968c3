#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace qb {

// What a drag from the message grid carries: the keys of the messages dragged, as "3,7,12".
inline const QString MessageKeysMime = QStringLiteral("application/x-quillbox-message-keys");

inline QByteArray encodeMessageKeys(const std::vector<std::int32_t>& keys)
{
    QByteArray text;
    for (const std::int32_t key : keys)
        text += (text.isEmpty() ? "" : ",") + QByteArray::number(key);
    return text;
}

// Keys that do not read as numbers are left out: the drop may come from another program.
inline std::vector<std::int32_t> decodeMessageKeys(const QByteArray& text)
{
    std::vector<std::int32_t> keys;
    for (const QByteArray& part : text.split(',')) {
        bool ok = false;
        const int key = part.trimmed().toInt(&ok);
        if (ok)
            keys.push_back(key);
    }
    return keys;
}

} // namespace qb
