#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Writes the head of the answer one of our loopback servers sends: the
// status line, the headers in the order they were added and the blank line.
// Every server here answers once per connection, so the head always ends
// with "Connection: Close". A header whose name or value holds CR, LF or NUL
// is left out, so nothing read from elsewhere can start a header of its own.
namespace larkspin {

class HttpResponseHead {
public:
    explicit HttpResponseHead(int status);

    HttpResponseHead& header(const QByteArray& name, const QByteArray& value);
    HttpResponseHead& contentLength(qint64 bytes);

    QByteArray bytes() const;

private:
    int status_;
    QList<QPair<QByteArray, QByteArray>> headers_;
};

} // namespace larkspin
