/*
 * Accepts local connections and answers each request from a script, closing the connection
 * afterwards unless the response stalls. Requests are numbered across all connections in the order
 * their heads are complete, and that number picks the response. Only the head is kept; a request
 * body is not read as such.
 */
#include "test_http_server.h"

#include <QTcpSocket>

#include <memory>

namespace quendral::test {

TestHttpServer::TestHttpServer()
{
    // Port 0 lets the system choose a free port, which url then reads back.
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, &TestHttpServer::onConnection);
}

QByteArray TestHttpServer::url(const QByteArray &pathAndQuery) const
{
    return "http://127.0.0.1:" + QByteArray::number(serverPort()) + pathAndQuery;
}

QByteArray TestHttpServer::requestHeader(int n, const QByteArray &name) const
{
    if (n >= requests.size())
        return {};
    // The request line counts as a header only if it has a colon; trimming drops the carriage
    // return left by the split. The first match wins.
    for (const QByteArray &line : requests.at(n).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

void TestHttpServer::onConnection()
{
    // One signal can stand for several waiting connections, so all are taken.
    while (QTcpSocket *socket = nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A head may arrive in pieces, so nothing is answered until its closing blank line is
            // in the buffer.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || buffer->isEmpty())
                return;
            const QByteArray head = buffer->left(end);
            buffer->clear();
            const int index = int(requests.size());
            requests << head;
            if (script.isEmpty()) {
                socket->disconnectFromHost();
                return;
            }
            // With two responses, the request at index 5 gets the one at index 1.
            const Response r = script.at(qMin<qsizetype>(index, script.size() - 1));
            QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
            for (const auto &[name, value] : r.headers)
                out += name + ": " + value + "\r\n";
            // States the full body size even when fewer bytes follow, which lets the client notice
            // a cut body.
            if (!r.noLength)
                out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n";
            qsizetype bodyBytes = r.body.size();
            if (r.cutAfter >= 0)
                bodyBytes = r.cutAfter;
            // A stall takes precedence over a cut when both are set.
            if (r.stallAfter >= 0)
                bodyBytes = r.stallAfter;
            out += r.body.left(bodyBytes);
            socket->write(out);
            // The socket closes once the written bytes are sent; a stalled one stays open until
            // the client leaves.
            if (r.stallAfter < 0)
                socket->disconnectFromHost();
        });
    }
}

} // namespace quendral::test
