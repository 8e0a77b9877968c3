#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qb {

// What a drag from the message grid carries: the program's process and the keys of the messages
// dragged, as "4711:3,7,12". Keys name messages of one program's tables only.
inline const QString MessageKeysMime = QStringLiteral("application/x-quillbox-message-keys");

inline QByteArray encodeMessageKeys(const std::vector<std::int32_t>& keys)
{
    QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + ":";
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += (i == 0 ? "" : ",") + QByteArray::number(keys[i]);
    return text;
}

// None from another program (another folder's Quillbox, or anything else that names the format);
// keys that do not read as numbers are left out.
inline std::vector<std::int32_t> decodeMessageKeys(const QByteArray& text)
{
    std::vector<std::int32_t> keys;
    const qsizetype colon = text.indexOf(':');
    if (colon < 0 || text.left(colon) != QByteArray::number(QCoreApplication::applicationPid()))
        return keys;
    for (const QByteArray& part : text.mid(colon + 1).split(',')) {
        bool ok = false;
        const int key = part.trimmed().toInt(&ok);
        if (ok)
            keys.push_back(key);
    }
    return keys;
}

} // namespace qb
