#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>

namespace quendral::test {

// A scripted HTTP/1.1 server on 127.0.0.1: the n-th request gets the n-th response (the last
// one again when the script runs out), each on its own connection, so a test controls every
// header, cut body and stall.
class TestHttpServer : public QTcpServer {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers; // Content-Length is added unless noLength
        QByteArray body;
        bool noLength = false;
        qsizetype cutAfter = -1;  // send only this many body bytes, then close
        qsizetype stallAfter = -1; // send only this many body bytes, then stay silent
    };

    TestHttpServer();
    QList<Response> script;
    QList<QByteArray> requests; // the head of every request received

    QByteArray url(const QByteArray &pathAndQuery = "/model.gguf") const;
    // The value of a header of the n-th request, or a null array.
    QByteArray requestHeader(int n, const QByteArray &name) const;

private:
    void onConnection();
};

} // namespace quendral::test
