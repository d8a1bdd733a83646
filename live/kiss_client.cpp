/*
 * Connects to a KISS server and passes every byte it reads to the feed, until the server closes, a
 * read fails, a stop signal comes or an event callback returns false. Each end becomes a
 * ClientResult. With retry, a failed connect or a lost connection instead leads to a wait from
 * RetryDelay and a new attempt. The delay is reset after each connection, so the next loss starts
 * again from the shortest wait.
 */
#include "kiss_client.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "decoder/live_status.h"
#include "decoder/retry_delay.h"
#include "stop_signal.h"
#include "tcp_connect.h"

namespace norvane {

ClientResult RunKissClient(const HostPort& server, bool retry, LiveFeed& feed, KissClientEvents& events)
{
    RetryDelay delay;
    std::vector<std::uint8_t> buffer(64 * 1024);
    // The wait is slept in slices of at most kQuietTick, so quiet() keeps running during long
    // waits: a 2 s wait is eight 250 ms sleeps. It returns false as soon as a stop cuts a slice
    // short.
    const auto waitBeforeRetry = [&](const std::string& why) {
        const auto seconds = delay.next();
        events.status(RetryingStatus(why, seconds.count()));
        const auto until = std::chrono::steady_clock::now() + seconds;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return true;
            if (!StopSignal::Sleep(std::min(left, KissClientEvents::kQuietTick)))
                return false;
            events.quiet();
        }
    };

    for (;;) {
        events.status(ConnectingStatus(server.text()));
        TcpConnection connection = ConnectTcp(server);
        // ConnectTcp may have been cut short by a stop, and a stop may also come just after it, so
        // both are checked before anything is retried.
        if (connection.stopped || StopSignal::stopped())
            return {ClientEnd::Stopped, {}};
        if (!connection.source) {
            if (!retry)
                return {ClientEnd::NotConnected, connection.problem};
            if (!waitBeforeRetry(connection.problem))
                return {ClientEnd::Stopped, {}};
            continue;
        }
        events.status(ConnectedStatus(server.text()));
        // Silent connections still produce quiet() calls, so work that waits for more input can go
        // on between reads.
        connection.source->setQuietCall(KissClientEvents::kQuietTick, [&events] { events.quiet(); });
        delay.reset();
        if (!events.connected())
            return {ClientEnd::Ended, {}};

        std::error_code error;
        for (;;) {
            const std::size_t got = connection.source->read(buffer.data(), buffer.size(), error);
            // A read returns 0 both when the server closes and when it fails; `error` tells the
            // two apart after the loop.
            if (got == 0)
                break;
            if (!feed.receive(buffer.data(), got, std::chrono::system_clock::now()))
                return {ClientEnd::RecordingFailed, {}};
            if (!events.received())
                return {ClientEnd::Ended, {}};
        }
        // operation_canceled is what the source reports when a stop signal ends a read.
        if (error == std::errc::operation_canceled)
            return {ClientEnd::Stopped, {}};
        // The feed is told of the loss before the client returns or retries.
        feed.connectionLost();
        const std::string problem = error ? error.message() : "closed by the server";
        if (!retry)
            return {error ? ClientEnd::ConnectionLost : ClientEnd::ServerClosed, problem};
        if (!waitBeforeRetry(ConnectionLostStatus(server.text())))
            return {ClientEnd::Stopped, {}};
    }
}

}  // namespace norvane
