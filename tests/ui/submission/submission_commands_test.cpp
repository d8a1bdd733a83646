// Submitting live frames from the window: the station's settings, the menu
// item that turns it on, beacons reaching a SiDS server of the test's own
// once each, and what the status line says.
#include <gtest/gtest.h>

#include <chrono>

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>

#include "sinks/submission/submission_form.h"
#include "tests/sinks/submission/submission_test_server.h"
#include "tests/ui/live/event_loop_kiss_server.h"
#include "tests/ui/window_fixture.h"
#include "ui/live/live_connection.h"
#include "ui/submission/submission_commands.h"

namespace norvane {
namespace {

using testing::EventLoopKissServer;
using testing::SubmissionTestServer;
using testing::WindowUnderTest;

// The frames of `count` beacons, KISS command byte first.
std::vector<std::vector<std::uint8_t>> BeaconFrames(int count)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = 0; i < count; ++i) {
        samples::BeaconContent b;
        b.reboots = 7;
        // Only the second counter changes (100, 101, ...), so every beacon's frame is different
        // and the server's records can be matched to frames by position.
        b.counters[1] = static_cast<std::uint16_t>(100 + i);
        frames.push_back(samples::BeaconFrame(b));
    }
    return frames;
}

// The AX.25 frame as the database takes it: upper-case hex without the KISS command byte.
std::string FrameHex(const std::vector<std::uint8_t>& frame)
{
    // Starting at index 1 skips the KISS command byte. Each remaining byte gives two digits, high
    // nibble first, e.g. 0xA5 gives "A5". A frame of one byte or none gives an empty string.
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t i = 1; i < frame.size(); ++i) {
        hex += digits[frame[i] >> 4];
        hex += digits[frame[i] & 15];
    }
    return hex;
}

std::int64_t NowMs()
{
    using namespace std::chrono;
    // Milliseconds since the epoch on the system clock. Two readings bracket the moment the frames
    // arrive.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class StationWindow : public ::testing::Test {
protected:
    StationWindow()
    {
        // Saves the current XDG_STATE_HOME for the destructor and points it at the temporary
        // folder, so windows built from here on share that folder instead of the user's.
        savedState_ = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", stateDir.path().toLocal8Bit());
        // Starts recording the fixture window's status texts as soon as the fixture exists.
        Watch(w);
    }
    ~StationWindow() override { qputenv("XDG_STATE_HOME", savedState_); }

    void Watch(WindowUnderTest& window)
    {
        // Every text Text4 takes is kept in order, even one replaced before a check looks at it.
        // StatusSeen searches this history, while Status reads only the current text.
        QObject::connect(window.window->findChild<QLineEdit*>("Text4"), &QLineEdit::textChanged,
                         [this](const QString& text) { statuses.push_back(text); });
    }
    static SubmissionCommands& Station(WindowUnderTest& window)
    {
        // The window must hold a SubmissionCommands child. findChild returns the first one it
        // finds, and a null result would be dereferenced here.
        return *window.window->findChild<SubmissionCommands*>();
    }
    static QAction* Action(WindowUnderTest& window, const char* name)
    {
        return window.window->findChild<QAction*>(name);
    }
    QString Status() { return w.window->findChild<QLineEdit*>("Text4")->text(); }
    bool StatusSeen(const QString& part) const
    {
        // True when any recorded text contains part as a substring, so a check can name just the
        // tail of a longer status line.
        return std::any_of(statuses.begin(), statuses.end(), [&](const QString& s) { return s.contains(part); });
    }

    // The settings dialog answered with `station`; counts the times it was asked.
    void AnswerStation(WindowUnderTest& window, const std::optional<SubmissionStation>& station)
    {
        // lastProposed keeps the settings the window offered the dialog, which is how the restart
        // test reads back what was saved. A std::nullopt answer plays the user cancelling.
        Station(window).setAskStation([this, station](const SubmissionStation& proposed) {
            ++asked;
            lastProposed = proposed;
            return station;
        });
    }
    SubmissionStation Complete() const
    {
        SubmissionStation station;
        station.callsign = "DL1ABC";
        station.latitude = 49.73145;
        // The longitude is west, so the test can see the sign turned into a W. The URL points at
        // the test's own SiDS server.
        station.longitude = -8.95564;
        station.noradId = 99123;
        station.url = sids.url();
        return station;
    }
    void ConnectAndAccept()
    {
        LiveConnection& live = *w.window->findChild<LiveConnection*>();
        // Every connect is answered with the local KISS server's port, so no dialog opens.
        live.setAskTarget([this](const LiveTarget&) { return LiveTarget{"127.0.0.1", kiss.port(), QString()}; });
        Action(w, "MenuFileConnect")->trigger();
        // A failed ASSERT in this void helper only returns from the helper, not from the calling
        // test.
        ASSERT_TRUE(kiss.AcceptClient());
        ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() == LiveConnection::State::Connected; }, 5000));
    }
    void Send(const std::vector<std::vector<std::uint8_t>>& frames)
    {
        // All frames go out KISS-wrapped in one write, so the window has to split one burst into
        // separate frames.
        std::vector<std::uint8_t> bytes;
        for (const auto& frame : frames)
            samples::AppendKiss(bytes, frame);
        kiss.Send(bytes);
    }

    // Members are destroyed in reverse order, so the window goes before the two servers and the
    // temporary state folder.
    QByteArray savedState_;
    QTemporaryDir stateDir;
    SubmissionTestServer sids;
    EventLoopKissServer kiss;
    WindowUnderTest w;
    std::vector<QString> statuses;
    int asked = 0;
    SubmissionStation lastProposed;
};

TEST_F(StationWindow, LiveBeaconsReachTheServerOnceEachAndTheStatusLineCounts)
{
    AnswerStation(w, Complete());
    // Settings are given first, so turning the item on at the next step finds them complete and
    // does not ask.
    Action(w, "MenuFileStation")->trigger();
    Action(w, "MenuFileSubmit")->trigger();
    ASSERT_TRUE(Action(w, "MenuFileSubmit")->isChecked());
    ConnectAndAccept();

    const auto frames = BeaconFrames(3);
    // Placed between frames 1 and 2, this copy must be recognised: four frames go out and only
    // three may reach the server.
    std::vector<std::uint8_t> otherChannel = frames[1];
    otherChannel[0] = 0x10;  // the same beacon heard on the second channel
    // before and after bracket the arrival, so each timestamp the server receives must lie between
    // them.
    const std::int64_t before = NowMs();
    Send({frames[0], frames[1], otherChannel, frames[2]});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sids.takenCount() >= 3; }, 10000));
    const std::int64_t after = NowMs();
    // The copy still counts as a record when decoding, so the store holds 4 while the server holds
    // 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.state.RecordCount == 4; }, 5000)) << "decoding is unchanged";

    Action(w, "MenuFileDisconnect")->trigger();
    // The summary appears after the disconnect. The check below shows it is added after the
    // disconnect notice in the same status line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusSeen("SatNOGS DB: 3 frames sent, 0 waiting"); }, 10000));
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Disconnected from 127.0.0.1:%1; ").arg(kiss.port())))
        << Status().toStdString();
    // Gives any late duplicate time to arrive before the server's list is counted.
    QTest::qWait(300);

    const auto taken = sids.taken();
    ASSERT_EQ(taken.size(), 3U) << "the copy on the other channel goes once";
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].at("frame"), FrameHex(frames[i]));
        EXPECT_EQ(taken[i].at("source"), "DL1ABC");
        EXPECT_EQ(taken[i].at("noradID"), "99123");
        // 49.73145 becomes "49.73145N" and -8.95564 becomes "8.95564W": the magnitude plus a
        // hemisphere letter.
        EXPECT_EQ(taken[i].at("latitude"), "49.73145N");
        EXPECT_EQ(taken[i].at("longitude"), "8.95564W");
        const std::string& stamp = taken[i].at("timestamp");
        // The stamps are compared as strings, so this relies on SubmissionTimestamp text sorting
        // in time order.
        EXPECT_GE(stamp, SubmissionTimestamp(before)) << "the arrival time";
        EXPECT_LE(stamp, SubmissionTimestamp(after));
    }
    EXPECT_TRUE(sids.badRequests().empty());
}

TEST_F(StationWindow, AServerAwayIsToldAndGetsTheFramesWhenBack)
{
    AnswerStation(w, Complete());
    Action(w, "MenuFileStation")->trigger();
    Action(w, "MenuFileSubmit")->trigger();
    // The server is down before any frame arrives, so both frames have to wait.
    sids.setDown(true);
    ConnectAndAccept();
    Send(BeaconFrames(2));
    const QString away = QString::fromStdString("SatNOGS DB at " + sids.url() + " unreachable, 2 frames waiting");
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusSeen(away); }, 10000));
    EXPECT_TRUE(Status().contains(away)) << Status().toStdString();
    sids.setDown(false);
    // Exactly two once the server is back: the waiting frames are sent, and none of them twice.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sids.takenCount() == 2; }, 10000));
}

// Closing the window while the server is away neither drops the frames that
// wait nor sends them twice: they stay in the queue on disk and reach the
// server once it is back, whether the closed window's last tries or the next
// window send them.
TEST_F(StationWindow, FramesWaitingWhenTheWindowClosesReachTheServerOnceEach)
{
    AnswerStation(w, Complete());
    Action(w, "MenuFileStation")->trigger();
    Action(w, "MenuFileSubmit")->trigger();
    sids.setDown(true);
    ConnectAndAccept();
    const auto frames = BeaconFrames(3);
    Send(frames);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusSeen("unreachable, 3 frames waiting"); }, 10000));
    // Closing and destroying the window while three frames wait. The queue must survive this on
    // disk under the temporary XDG_STATE_HOME.
    w.window->close();
    w.window.reset();
    // Drops the old connection so the next window's connect can be accepted fresh.
    kiss.DropClient();

    sids.setDown(false);
    TelemetryState state;
    // The new window uses the same program and config folders as the old one, and the environment
    // still points at the same state folder.
    Form1 again(state, StartupPlaces{w.programDir.path(), w.configDir.path(), w.programDir.path() + "/pictures"});
    LiveConnection& live = *again.findChild<LiveConnection*>();
    live.setAskTarget([this](const LiveTarget&) { return LiveTarget{"127.0.0.1", kiss.port(), QString()}; });
    again.findChild<QAction*>("MenuFileConnect")->trigger();
    ASSERT_TRUE(kiss.AcceptClient());
    // The longer limit leaves time for retries, whichever window ends up making them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sids.takenCount() >= 3; }, 20000));
    QTest::qWait(300);
    const auto taken = sids.taken();
    ASSERT_EQ(taken.size(), 3U) << "each waiting frame once";
    for (std::size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ(taken[i].at("frame"), FrameHex(frames[i])) << "oldest first";
}

TEST_F(StationWindow, AnIncompleteStationKeepsSubmissionOffAndSaysWhatIsMissing)
{
    // A position of exactly 0,0 counts as no position.
    SubmissionStation nowhere = Complete();
    nowhere.latitude = 0.0;
    nowhere.longitude = 0.0;
    SubmissionStation noCall = Complete();
    noCall.callsign.clear();
    noCall.noradId.reset();
    const struct {
        const char* name;
        std::optional<SubmissionStation> answer;
        const char* missing;
    } cases[] = {
        {"dialog cancelled", std::nullopt, "callsign, position, NORAD ID"},
        {"position 0,0", nowhere, "position"},
        {"no callsign or NORAD ID", noCall, "callsign, NORAD ID"},
    };
    for (const auto& c : cases) {
        // A fresh window per case, with its own folders, so one case's answer cannot carry over to
        // the next.
        WindowUnderTest window;
        Watch(window);
        asked = 0;
        AnswerStation(window, c.answer);
        Action(window, "MenuFileSubmit")->trigger();
        // With no settings given beforehand, turning the item on opens the settings dialog exactly
        // once.
        EXPECT_EQ(asked, 1) << c.name << ": turning it on asks for the settings";
        EXPECT_FALSE(Action(window, "MenuFileSubmit")->isChecked()) << c.name;
        EXPECT_FALSE(Station(window).submitting()) << c.name;
        EXPECT_EQ(window.window->findChild<QLineEdit*>("Text4")->text(),
                  QStringLiteral("SatNOGS DB off: Station Settings lack ") + c.missing)
            << c.name;
    }

    // Decoding goes on; nothing is submitted.
    AnswerStation(w, nowhere);
    Action(w, "MenuFileSubmit")->trigger();
    // The submit item stays off, yet live decoding still runs normally.
    ConnectAndAccept();
    Send(BeaconFrames(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.state.RecordCount == 2; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(sids.takenCount(), 0U);
    // No connection at all: with the item off, the server is never contacted, not even once.
    EXPECT_EQ(sids.connections(), 0);
}

TEST_F(StationWindow, SettingsAndTheItemAreRememberedAcrossARestart)
{
    AnswerStation(w, Complete());
    Action(w, "MenuFileStation")->trigger();
    Action(w, "MenuFileSubmit")->trigger();
    ASSERT_TRUE(Action(w, "MenuFileSubmit")->isChecked());

    TelemetryState state;
    // A second window over the same folders plays a restart and must start with the item on.
    Form1 again(state, StartupPlaces{w.programDir.path(), w.configDir.path(), w.programDir.path() + "/pictures"});
    EXPECT_TRUE(again.findChild<QAction*>("MenuFileSubmit")->isChecked());
    SubmissionCommands& station = *again.findChild<SubmissionCommands*>();
    station.setAskStation([this](const SubmissionStation& proposed) {
        lastProposed = proposed;
        // Cancelling leaves the saved settings as they are. The dialog was only opened to read
        // what it proposed.
        return std::nullopt;
    });
    again.findChild<QAction*>("MenuFileStation")->trigger();
    const SubmissionStation want = Complete();
    EXPECT_EQ(lastProposed.callsign, want.callsign);
    EXPECT_EQ(lastProposed.latitude, want.latitude);
    EXPECT_EQ(lastProposed.longitude, want.longitude);
    EXPECT_EQ(lastProposed.noradId, want.noradId);
    EXPECT_EQ(lastProposed.url, want.url);

    // Settings emptied while it is on turn it off, saying why.
    AnswerStation(w, SubmissionStation{});
    // An empty station lacks all three parts, so the item that was on turns off.
    Action(w, "MenuFileStation")->trigger();
    EXPECT_FALSE(Action(w, "MenuFileSubmit")->isChecked());
    EXPECT_EQ(Status(), "SatNOGS DB off: Station Settings lack callsign, position, NORAD ID");
    TelemetryState state1;
    // The off state is saved too: a window started now begins off.
    Form1 emptied(state1, StartupPlaces{w.programDir.path(), w.configDir.path(), w.programDir.path() + "/pictures"});
    EXPECT_FALSE(emptied.findChild<QAction*>("MenuFileSubmit")->isChecked());

    // Turned off, it starts off.
    AnswerStation(w, Complete());
    Action(w, "MenuFileStation")->trigger();
    Action(w, "MenuFileSubmit")->trigger();
    ASSERT_TRUE(Action(w, "MenuFileSubmit")->isChecked());
    // A second trigger turns the item off by hand, and that choice survives a restart as well.
    Action(w, "MenuFileSubmit")->trigger();
    TelemetryState state2;
    Form1 third(state2, StartupPlaces{w.programDir.path(), w.configDir.path(), w.programDir.path() + "/pictures"});
    EXPECT_FALSE(third.findChild<QAction*>("MenuFileSubmit")->isChecked());
}

}  // namespace
}  // namespace norvane
