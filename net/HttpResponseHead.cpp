/*
 * Collects a status and headers through chainable calls and joins them into a response head on
 * request. Headers are checked as they are added, so bytes() writes what it holds without looking
 * again and leaves the object unchanged.
 */
#include "net/HttpResponseHead.h"

namespace larkspin {

namespace {

bool breaksTheLine(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

// The reason phrase of a status these servers answer with.
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}

} // namespace

HttpResponseHead::HttpResponseHead(int status) : status_(status) {}

HttpResponseHead& HttpResponseHead::header(const QByteArray& name, const QByteArray& value)
{
    // A colon inside a name would move the point where the peer splits name from value. The object
    // is returned either way, so a caller gets no sign that its header was left out.
    if (!name.isEmpty() && !name.contains(':') && !breaksTheLine(name) && !breaksTheLine(value)) {
        headers_.append({name, value});
    }
    return *this;
}

HttpResponseHead& HttpResponseHead::contentLength(qint64 bytes)
{
    return header("Content-Length", QByteArray::number(bytes));
}

QByteArray HttpResponseHead::bytes() const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status_) + ' ' + reasonFor(status_) + "\r\n";
    for (const auto& [name, value] : headers_) {
        head += name + ": " + value + "\r\n";
    }
    head += "Connection: Close\r\n\r\n";
    return head;
}

} // namespace larkspin
