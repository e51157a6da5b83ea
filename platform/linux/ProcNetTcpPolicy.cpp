/*
 * Finds the user id of one TCP connection by scanning the table's text row by row. Each row is
 * split into fields, its two ends are parsed from hexadecimal and compared with the wanted ones,
 * and the first match with a readable user id is returned. Rows that do not parse, the heading
 * among them, are skipped without ending the search.
 */
#include "platform/linux/ProcNetTcpPolicy.h"

#include <QList>
#include <QtEndian>

#include <cstring>

namespace larkspin::ProcNetTcpPolicy {

namespace {

struct End {
    QHostAddress address;
    quint16 port = 0;
};

// The kernel prints each 32-bit word of the address as the number its bytes
// make in the machine's own order; the bytes in memory are network order.
std::optional<QHostAddress> parseAddress(QByteArrayView hex)
{
    if (hex.size() != 8 && hex.size() != 32) {
        return std::nullopt;
    }
    uchar bytes[16];
    for (qsizetype word = 0; word < hex.size() / 8; ++word) {
        bool ok = false;
        const quint32 value = hex.sliced(word * 8, 8).toUInt(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
        // On a little-endian machine "0100007F" becomes 0x0100007F, stored as the bytes 7F 00 00
        // 01: 127.0.0.1.
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (hex.size() == 8) {
        // This constructor takes the address in host order, unlike the 16-byte one below.
        return QHostAddress(qFromBigEndian<quint32>(bytes));
    }
    return QHostAddress(bytes);
}

std::optional<End> parseEnd(QByteArrayView text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon < 0) {
        return std::nullopt;
    }
    bool ok = false;
    // The port is printed as a plain number, with no bytes to reorder: "1F90" is 8080.
    const uint port = text.sliced(colon + 1).toUInt(&ok, 16);
    const std::optional<QHostAddress> address = parseAddress(text.first(colon));
    if (!ok || port > 0xFFFF || !address) {
        return std::nullopt;
    }
    return End{*address, static_cast<quint16>(port)};
}

bool same(const End& end, const QHostAddress& address, quint16 port)
{
    return end.port == port && end.address.isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
}

// The views point into the caller's text, which must outlive them. A run of blanks counts as one
// separator, so padding does not shift the column numbers.
QList<QByteArrayView> fields(QByteArrayView line)
{
    QList<QByteArrayView> out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > start) {
            out.append(line.sliced(start, i - start));
        }
    }
    return out;
}

} // namespace

std::optional<uint> ownerOf(QByteArrayView table, const QHostAddress& local, quint16 localPort,
                            const QHostAddress& remote, quint16 remotePort)
{
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ..."
    constexpr qsizetype kLocal = 1;
    constexpr qsizetype kRemote = 2;
    constexpr qsizetype kUid = 7;
    qsizetype start = 0;
    while (start < table.size()) {
        qsizetype end = table.indexOf('\n', start);
        // The last row counts even without a newline after it.
        if (end < 0) {
            end = table.size();
        }
        const QList<QByteArrayView> row = fields(table.sliced(start, end - start));
        // Moved on before the checks, since each `continue` below relies on it to reach the next
        // row.
        start = end + 1;
        if (row.size() <= kUid) {
            continue;
        }
        const std::optional<End> own = parseEnd(row[kLocal]);
        const std::optional<End> other = parseEnd(row[kRemote]);
        if (!own || !other || !same(*own, local, localPort) || !same(*other, remote, remotePort)) {
            continue;
        }
        bool ok = false;
        const uint uid = row[kUid].toUInt(&ok, 10);
        if (ok) {
            return uid;
        }
    }
    return std::nullopt;
}

} // namespace larkspin::ProcNetTcpPolicy
