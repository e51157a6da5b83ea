/*
 * Answers Last.fm calls on a loopback server for the scrobbling tests. A request is decoded, its
 * signature recomputed, the call recorded, and then the next reply scripted for its method is
 * returned. Tests fill `script` before the service calls and read `calls` afterwards. The handler
 * refers to this object, so it must not move or be destroyed while requests can still arrive.
 */
#pragma once

#include "scrobbling/LastFMPolicy.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingOpener.h"

#include <QList>
#include <QMap>
#include <QUrl>

#include <deque>
#include <map>

namespace larkspin::test {

// Last.fm as far as these tests need it: every call's api_sig recomputed
// with the test secret, answers taken from a script per method.
class FakeLastFM {
public:
    static inline const QString key = QStringLiteral("test-api-key");
    static inline const QString secret = QStringLiteral("test-shared-secret");

    struct Call {
        QMap<QString, QString> params;
        QByteArray method;
        QByteArray userAgent;
        bool signatureValid = false;
    };
    explicit FakeLastFM(LoopbackHttpServer& server)
    {
        server.on(QStringLiteral("/2.0/"), [this](const LoopbackHttpServer::Request& request) {
            // The query is taken fully encoded, so an escaped & or = inside a value cannot be
            // mistaken for a separator when the form is split below.
            const QByteArray form = request.method == "POST" ? request.body : request.url.query(QUrl::FullyEncoded).toUtf8();
            QMap<QString, QString> params;
            for (const QByteArray& pair : form.split('&')) {
                // Splits at the first = of the still encoded pair. Percent decoding leaves a + as
                // it is, so a client that wrote spaces as + would fail the signature check.
                const qsizetype eq = pair.indexOf('=');
                params.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq))),
                              QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
            }
            QMap<QString, QString> signedParams = params;
            // The signature cannot cover itself, and format is sent but not signed. Leaving either
            // in would make correctly signed calls look wrong.
            signedParams.remove(QStringLiteral("api_sig"));
            signedParams.remove(QStringLiteral("format"));
            Call call{params, request.method, request.headers.value("user-agent"),
                      LastFMPolicy::signature(signedParams, secret) == params.value(QStringLiteral("api_sig"))};
            // Recorded before the signature is judged, so a test can also inspect a refused call.
            calls.push_back(call);
            const QString method = params.value(QStringLiteral("method"));
            // A bad signature is refused in the body under status 200 and uses up no scripted
            // reply.
            if (!call.signatureValid) {
                return LoopbackHttpServer::Reply{200, "OK", {}, R"({"error":13,"message":"Invalid method signature supplied"})"};
            }
            // operator[] creates an empty queue for an unscripted method, which then answers with
            // an empty object.
            std::deque<LoopbackHttpServer::Reply>& queue = script[method];
            if (queue.empty()) {
                return LoopbackHttpServer::Reply{200, "OK", {}, "{}"};
            }
            LoopbackHttpServer::Reply reply = queue.front();
            // The last reply stays and repeats: a script of A and B answers A, B, B and so on.
            if (queue.size() > 1) {
                queue.pop_front();
            }
            return reply;
        });
    }
    QList<Call> callsOf(const QString& method) const
    {
        QList<Call> out;
        for (const Call& c : calls) {
            if (c.params.value(QStringLiteral("method")) == method) {
                out << c;
            }
        }
        return out;
    }
    // The reason phrase stays "OK" whatever the status; build a Reply directly where the phrase
    // matters.
    static LoopbackHttpServer::Reply json(const QByteArray& body, int status = 200)
    {
        return LoopbackHttpServer::Reply{status, "OK", {}, body};
    }
    QList<Call> calls;
    std::map<QString, std::deque<LoopbackHttpServer::Reply>> script;
};

} // namespace larkspin::test
