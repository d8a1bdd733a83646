#pragma once

#include <cstdint>
#include <vector>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace norvane::testing {

// A KISS server inside the test, on 127.0.0.1 and a free port: it sends
// chosen bytes, cut into writes at chosen places, drops its client, goes
// away and comes back on the same port. Unlike a blocking server it shares
// the test's event loop with the window, so every wait lets the window read:
// each piece reaches it in a read of its own before the next is written.
class EventLoopKissServer {
public:
    EventLoopKissServer() { Listen(0); }

    bool Listen(quint16 port)
    {
        const bool ok = server_.listen(QHostAddress::LocalHost, port);
        if (ok)
            port_ = server_.serverPort();
        return ok;
    }
    // Stops listening: a new connection is refused. The client stays connected.
    void StopListening() { server_.close(); }
    quint16 port() const { return port_; }

    // Waits for the next client to connect.
    bool AcceptClient(int timeoutMs = 5000)
    {
        if (!QTest::qWaitFor([this] { return server_.hasPendingConnections(); }, timeoutMs))
            return false;
        delete client_;
        client_ = server_.nextPendingConnection();
        return client_ != nullptr;
    }
    QTcpSocket* client() const { return client_; }

    // Writes `bytes` as pieces cut before each of `cuts`, letting each piece
    // reach the reader before the next is written.
    void Send(const std::vector<std::uint8_t>& bytes, const std::vector<std::size_t>& cuts = {})
    {
        std::size_t start = 0;
        std::vector<std::size_t> ends = cuts;
        ends.push_back(bytes.size());
        for (const std::size_t end : ends) {
            if (end <= start)
                continue;
            client_->write(reinterpret_cast<const char*>(bytes.data() + start), static_cast<qint64>(end - start));
            client_->flush();
            client_->waitForBytesWritten(1000);
            QTest::qWait(2);
            start = end;
        }
    }

    // Closes the connection from the server's side.
    void DropClient()
    {
        if (!client_)
            return;
        client_->flush();
        client_->disconnectFromHost();
        if (client_->state() != QAbstractSocket::UnconnectedState)
            client_->waitForDisconnected(1000);
        client_->deleteLater();
        client_ = nullptr;
    }

    // Whether the client closed its end.
    bool ClientGone(int timeoutMs = 5000)
    {
        return QTest::qWaitFor(
            [this] {
                return !client_ || client_->state() == QAbstractSocket::UnconnectedState ||
                       (client_->waitForReadyRead(1), client_->state() == QAbstractSocket::UnconnectedState);
            },
            timeoutMs);
    }

private:
    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    quint16 port_ = 0;
};

}  // namespace norvane::testing
