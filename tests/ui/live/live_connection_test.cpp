// The window connected to a KISS server: frames cut anywhere by the network,
// a connection lost and regained, servers that refuse, recordings that cannot
// be written or already exist, and the navigator following new records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "decoder/kiss_reader.h"
#include "event_loop_kiss_server.h"
#include "tests/ui/window_fixture.h"
#include "ui/chart/history_chart.h"
#include "ui/live/live_connection.h"

namespace norvane {
namespace {

using testing::EventLoopKissServer;
using testing::kPacketsSentField;
using testing::List3Entries;
using testing::StoreTags;
using testing::WindowUnderTest;
using testing::WriteTaggedLog;

// KISS bytes of `count` beacons tagged `tag` whose Packets sent field counts
// on from `first`; a live server sends no stamps of its own.
std::vector<std::uint8_t> Beacons(int count, int tag, int first = 1)
{
    // Each beacon carries `tag` in its reboots field and its own Packets sent value, so tests can
    // tell the beacons of one call from another's and see which of them reached the store.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        samples::BeaconContent b;
        b.reboots = static_cast<std::uint16_t>(tag);
        b.counters[1] = static_cast<std::uint16_t>(first + i);
        samples::AppendKiss(bytes, samples::BeaconFrame(b));
    }
    return bytes;
}

// A file that cannot be opened gives an empty vector, since the stream iterator starts at its end.
std::vector<std::uint8_t> FileBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Compares the decoded values, link path and receive time; AuxText is left out, and tests that
// need it compare it on its own.
bool SameRecord(const TelemetryRecord& a, const TelemetryRecord& b)
{
    return std::equal(a.Values.begin(), a.Values.end(), b.Values.begin()) &&
           std::string_view(a.LinkPath) == std::string_view(b.LinkPath) &&
           std::string_view(a.RxTime) == std::string_view(b.RxTime);
}

class LiveWindow : public ::testing::Test {
protected:
    // The fixture's members are built before this body runs, so the window and its LiveConnection
    // already exist here.
    LiveWindow()
    {
        // Shortens the unit the retry delays are counted in, so the 1, 2 and 4 s delays the status
        // names pass within the 5 s waits of the tests.
        live().setRetrySecond(std::chrono::milliseconds(20));
        // Every status text is kept, because the line changes faster than a test can look at it;
        // StatusSeen searches this history, not the current text.
        QObject::connect(status(), &QLineEdit::textChanged, [this](const QString& text) { statuses.push_back(text); });
    }

    // Dereferenced without a check: the window must own a LiveConnection.
    LiveConnection& live() { return *w.window->findChild<LiveConnection*>(); }
    QLineEdit* status() { return w.window->findChild<QLineEdit*>("Text4"); }
    QScrollBar* navigator() { return w.window->findChild<QScrollBar*>("HScroll1"); }
    QAction* action(const char* name) { return w.window->findChild<QAction*>(name); }
    // The default name matters: it is the name the counting test expects in AuxText.
    QString Recording(const QString& name = "pass.kss") const { return dir.filePath(name); }
    // Built from the server's port, so it matches the address the window puts into its status
    // texts.
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }

    // Connects through the menu with the dialog answered by `target`.
    void Connect(const LiveTarget& target)
    {
        // The dialog is replaced by a function that ignores the target it is offered and returns
        // `target`.
        live().setAskTarget([target](const LiveTarget&) { return target; });
        action("MenuFileConnect")->trigger();
    }
    void ConnectAndAccept(const QString& recording)
    {
        // The empty recording name some tests pass makes a connection that records nothing.
        Connect({"127.0.0.1", server.port(), recording});
        ASSERT_TRUE(server.AcceptClient());
        ASSERT_TRUE(QTest::qWaitFor([this] { return live().state() == LiveConnection::State::Connected; }, 5000));
    }
    bool WaitForRecords(int count)
    {
        // Both conditions are awaited, since the navigator's range can follow the record count a
        // moment later. Its maximum is never below 1: for 0 records the wait is for a maximum of
        // 1.
        return QTest::qWaitFor([&] { return w.state.RecordCount == count; }, 5000) &&
               QTest::qWaitFor([&] { return navigator()->maximum() == std::max(1, count); }, 5000);
    }
    bool StatusSeen(const QString& text) const { return std::count(statuses.begin(), statuses.end(), text) > 0; }

    QTemporaryDir dir;
    EventLoopKissServer server;
    WindowUnderTest w;
    std::vector<QString> statuses;
};

TEST_F(LiveWindow, FramesCutAnywhereDecodeAsTheSameBytesReadFromAFile)
{
    // Bytes before the first FEND, an empty frame, escapes inside a beacon
    // (Packets sent 0xC0DB holds a FEND and a FESC) and a frame on the
    // second radio channel, as a soundmodem hands them on.
    std::vector<std::uint8_t> stream = {'x', 'y'};
    // Packets sent 0xC0DB puts a FEND and a FESC byte into the frame, so AppendKiss has to escape
    // both.
    samples::BeaconContent escaped;
    escaped.reboots = 2;
    escaped.counters[1] = 0xC0DB;
    samples::AppendKiss(stream, samples::BeaconFrame(escaped));
    // Two FENDs in a row make an empty frame, which must not count as a frame.
    stream.push_back(kFend);
    stream.push_back(kFend);
    const std::vector<std::uint8_t> more = Beacons(3, 1);
    stream.insert(stream.end(), more.begin(), more.end());
    std::vector<std::uint8_t> channel2 = samples::BeaconFrame(escaped);
    // In the KISS type byte the high nibble is the port, so 0x10 sends this data frame on port 1;
    // it still decodes as a beacon, making 1 + 3 + 1 = 5 records.
    channel2[0] = 0x10;
    samples::AppendKiss(stream, channel2);

    WriteTaggedLog(dir.filePath("unused.kss"), 1, 9);
    std::ofstream(dir.filePath("same.kss").toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    // A second window reads the same bytes from a file; its records are what every live case must
    // match.
    WindowUnderTest file;
    file.Open({dir.filePath("same.kss")});
    ASSERT_EQ(file.state.RecordCount, 5);

    // Cutting before every index from 1 on gives one write per byte.
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < stream.size(); ++i)
        everyByte.push_back(i);
    // A cut right after each FESC puts the escape byte and its partner into different reads.
    std::vector<std::size_t> insideEscapes;
    for (std::size_t i = 1; i < stream.size(); ++i)
        if (stream[i - 1] == kFesc)
            insideEscapes.push_back(i);
    const struct {
        const char* name;
        std::vector<std::size_t> cuts;
    } cases[] = {
        {"all frames in one write", {}},
        {"one byte per write", everyByte},
        {"cut between FESC and its partner", insideEscapes},
        {"cut just before and after FENDs", {2, 3, 61, 62, 63, 64}},
    };
    for (const auto& c : cases) {
        // Each case records to its own file, such as "one-byte-per-write.kss", because connecting
        // to an existing recording appends to it.
        ConnectAndAccept(Recording(QString::fromLatin1(c.name).replace(' ', '-') + ".kss"));
        server.Send(stream, c.cuts);
        ASSERT_TRUE(WaitForRecords(5)) << c.name;
        for (int n = 1; n <= 5; ++n) {
            const TelemetryRecord& got = w.state.record(n);
            const TelemetryRecord& want = file.state.record(n);
            EXPECT_TRUE(std::equal(got.Values.begin(), got.Values.end(), want.Values.begin()))
                << c.name << ": record " << n;
            EXPECT_EQ(std::string_view(got.LinkPath), std::string_view(want.LinkPath)) << c.name;
            // The stream carries no stamps, so each live record must get a receive time of full
            // length from the window.
            EXPECT_EQ(std::string_view(got.RxTime).size(), kRxTimeLength) << c.name << ": every live beacon has a time";
        }
        EXPECT_EQ(status()->text(), QStringLiteral("Connected to %1: 5 frames, 5 beacons").arg(Address()))
            << c.name << ": the empty frame is no frame";
        // The window disconnects first, then the server side is closed, so the next case's
        // AcceptClient waits for a fresh client.
        action("MenuFileDisconnect")->trigger();
        server.DropClient();
    }
}

TEST_F(LiveWindow, ALostConnectionDropsItsPartFrameKeepsTheStoreAndComesBack)
{
    ConnectAndAccept(Recording());
    const std::vector<std::uint8_t> first = Beacons(2, 1);
    const std::vector<std::uint8_t> cutOff = Beacons(1, 2);
    std::vector<std::uint8_t> bytes = first;
    // Only the first 40 bytes of the third beacon are sent: a frame with no closing FEND when the
    // connection goes.
    bytes.insert(bytes.end(), cutOff.begin(), cutOff.begin() + 40);
    server.Send(bytes);
    ASSERT_TRUE(WaitForRecords(2));
    server.DropClient();

    // Losing a working connection does not end it: the window waits and tries again on its own.
    ASSERT_TRUE(QTest::qWaitFor([this] { return live().state() == LiveConnection::State::WaitingToRetry; }, 5000));
    EXPECT_TRUE(StatusSeen(QStringLiteral("Connection to %1 lost, retrying in 1 s").arg(Address())));
    EXPECT_EQ(w.state.RecordCount, 2) << "a lost connection keeps the store";
    EXPECT_TRUE(action("MenuFileDisconnect")->isEnabled()) << "waiting to retry is trying to connect";

    // The server still listens, so the window's retry is accepted here.
    ASSERT_TRUE(server.AcceptClient());
    ASSERT_TRUE(QTest::qWaitFor([this] { return live().state() == LiveConnection::State::Connected; }, 5000));
    // The rest of the cut-off beacon arrives on the new connection: it is no beacon.
    std::vector<std::uint8_t> rest(cutOff.begin() + 40, cutOff.end());
    const std::vector<std::uint8_t> next = Beacons(1, 3);
    rest.insert(rest.end(), next.begin(), next.end());
    server.Send(rest);
    ASSERT_TRUE(WaitForRecords(3));
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({1, 1, 3}));

    action("MenuFileDisconnect")->trigger();
    // A separate window reads the recording back, so the file is checked apart from what the live
    // window shows.
    WindowUnderTest reopened;
    reopened.Open({Recording()});
    EXPECT_EQ(StoreTags(reopened.state), std::vector<int>({1, 1, 3})) << "the recording holds no part frame either";
}

TEST_F(LiveWindow, RetriesWaitLongerEachTimeUntilTheServerIsBack)
{
    ConnectAndAccept(Recording());
    // Kept so the server can listen again on the same port and Address() stays valid.
    const quint16 port = server.port();
    // Listening stops before the client is dropped, so the window's retries meet a refused
    // connection instead of being accepted.
    server.StopListening();
    server.DropClient();

    const QString refused = QStringLiteral("Connection to %1 refused: no KISS server is listening there").arg(Address());
    // After a loss the first delay is 1 s, and each refusal doubles it: 1, then 2, then 4 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusSeen(refused + ", retrying in 4 s"); }, 5000));
    EXPECT_TRUE(StatusSeen(QStringLiteral("Connection to %1 lost, retrying in 1 s").arg(Address())));
    EXPECT_TRUE(StatusSeen(refused + ", retrying in 2 s"));
    EXPECT_TRUE(StatusSeen(QStringLiteral("Connecting to %1").arg(Address())));

    // Back on the same port, the next retry connects.
    ASSERT_TRUE(server.Listen(port));
    ASSERT_TRUE(server.AcceptClient());
    ASSERT_TRUE(QTest::qWaitFor([this] { return live().state() == LiveConnection::State::Connected; }, 5000));
    // Cleared so that only statuses after the reconnect are searched.
    statuses.clear();
    server.DropClient();
    ASSERT_TRUE(QTest::qWaitFor([this] { return live().state() == LiveConnection::State::WaitingToRetry; }, 5000));
    EXPECT_TRUE(StatusSeen(QStringLiteral("Connection to %1 lost, retrying in 1 s").arg(Address())))
        << "a connection that worked starts the delays afresh";

    // Disconnecting while waiting to retry ends in Idle, and Disconnect is disabled again.
    action("MenuFileDisconnect")->trigger();
    EXPECT_EQ(live().state(), LiveConnection::State::Idle);
    EXPECT_EQ(status()->text(), QStringLiteral("Disconnected from %1").arg(Address()));
    EXPECT_FALSE(action("MenuFileDisconnect")->isEnabled());
}

TEST_F(LiveWindow, AServerThatCannotBeReachedIsSaidPlainlyAndLeavesNoRecordingAndTheLogShown)
{
    WriteTaggedLog(dir.filePath("earlier.kss"), 2, 4);
    w.Open({dir.filePath("earlier.kss")});
    // The title shown for the loaded log, compared after each failed connection.
    const QString title = w.window->findChild<QLabel*>("Label4")->text();
    ASSERT_FALSE(title.isEmpty());
    const quint16 port = server.port();
    server.StopListening();
    const struct {
        QString host;
        QString status;
    } cases[] = {
        {"127.0.0.1",
         QStringLiteral("Connection to 127.0.0.1:%1 refused: no KISS server is listening there").arg(port)},
        // Not a valid name: it fails without asking any name server.
        {"bad..host", "Host bad..host could not be found"},
    };
    for (const auto& c : cases) {
        Connect({c.host, port, Recording()});
        // A first connection that never came up is given up: the expected status carries no retry
        // delay.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !live().active(); }, 5000)) << c.host.toStdString();
        EXPECT_EQ(status()->text(), c.status);
        // The recording is never made, because it is created only with the first frame.
        EXPECT_FALSE(QFileInfo::exists(Recording())) << "no empty recording is left behind";
        EXPECT_FALSE(action("MenuFileDisconnect")->isEnabled());
        EXPECT_EQ(StoreTags(w.state), std::vector<int>({4, 4})) << c.host.toStdString() << ": the log shown stays";
        EXPECT_EQ(List3Entries(*w.window), QStringList({dir.filePath("earlier.kss")}));
        EXPECT_EQ(navigator()->maximum(), 2);
        EXPECT_EQ(w.window->findChild<QLabel*>("Label4")->text(), title);
    }
}

TEST_F(LiveWindow, ARecordingThatCannotBeWrittenStopsOrNeverStartsTheConnection)
{
    WriteTaggedLog(dir.filePath("earlier.kss"), 2, 4);
    w.Open({dir.filePath("earlier.kss")});

    // A file where a folder should be: not even root can create the
    // recording. A FIFO or a device is no log: refused at once, without
    // waiting for a reader.
    const QString fifo = dir.filePath("radio.fifo");
    // The FIFO has no reader or writer; the window must refuse it at once rather than block
    // opening it.
    ASSERT_EQ(::mkfifo(fifo.toStdString().c_str(), 0600), 0);
    // A path below a regular file, a FIFO and /dev/full, a device on which writes fail.
    for (const QString& impossible : {dir.filePath("earlier.kss/pass.kss"), fifo, QStringLiteral("/dev/full")}) {
        Connect({"127.0.0.1", server.port(), impossible});
        // The status is checked right after the trigger, without waiting: the recording is refused
        // before any connection is tried.
        EXPECT_EQ(status()->text(), impossible + " could not be written");
        EXPECT_FALSE(live().active());
        // A short wait is enough, since no client is expected at all.
        EXPECT_FALSE(server.AcceptClient(200)) << "no connection is made";
        EXPECT_EQ(StoreTags(w.state), std::vector<int>({4, 4})) << "the loaded log stays";
    }

    // A recording that fails while frames arrive (its folder went away
    // before the first one): nothing is decoded unrecorded.
    QDir folder(dir.filePath("gone"));
    ASSERT_TRUE(folder.mkpath("."));
    ConnectAndAccept(folder.filePath("pass.kss"));
    // The folder goes away after connecting but before the first frame, so creating the recording
    // fails when that frame arrives.
    ASSERT_TRUE(folder.removeRecursively());
    server.Send(Beacons(2, 1));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !live().active(); }, 5000));
    EXPECT_EQ(status()->text(), folder.filePath("pass.kss") + " could not be written");
    // The failing recording stops the connection before either beacon reaches the store.
    EXPECT_EQ(w.state.RecordCount, 0);
    // The window closes its socket, which the server side sees as the client gone.
    EXPECT_TRUE(server.ClientGone());
}

// The window removes nothing it did not write: another program may append to
// the file named for the recording while the connection is being tried.
TEST_F(LiveWindow, AConnectionThatNeverComesUpRemovesNothing)
{
    const quint16 port = server.port();
    server.StopListening();
    Connect({"127.0.0.1", port, Recording()});
    // The server is not listening, so the window keeps trying until it gives up.
    ASSERT_TRUE(live().active());
    EXPECT_FALSE(QFileInfo::exists(Recording())) << "made only with the first frame";
    // Written while the connection is still being tried, as another program might.
    WriteTaggedLog(Recording(), 2, 9);  // another program, meanwhile
    const std::vector<std::uint8_t> written = FileBytes(Recording());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !live().active(); }, 5000));
    // Giving up leaves the file byte for byte as the other program left it.
    EXPECT_EQ(FileBytes(Recording()), written) << "the other program's beacons stay";
}

TEST_F(LiveWindow, AnExistingRecordingIsAppendedToAndReopensAsTheLiveRecords)
{
    // Two earlier beacons tagged 7, which must stay in front of the new frames.
    WriteTaggedLog(Recording(), 2, 7);
    const std::vector<std::uint8_t> before = FileBytes(Recording());

    ConnectAndAccept(Recording());
    EXPECT_EQ(List3Entries(*w.window), QStringList({Recording()}));
    EXPECT_EQ(w.state.InputPath, Recording().toStdString());
    // Connecting empties the store, though the file already holds beacons.
    EXPECT_EQ(w.state.RecordCount, 0) << "connecting is a new load";
    server.Send(Beacons(3, 1));
    ASSERT_TRUE(WaitForRecords(3));
    // The live records are copied into a window of their own, because `w` is reused to open the
    // recording.
    WindowUnderTest shown;  // what the live window showed, kept apart
    shown.state.Records = w.state.Records;
    shown.state.RecordCount = w.state.RecordCount;

    action("MenuFileDisconnect")->trigger();
    const std::vector<std::uint8_t> after = FileBytes(Recording());
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the old frames stay in front";

    w.Open({Recording()});
    // Live record n is file record n + 2, behind the two older beacons.
    ASSERT_EQ(StoreTags(w.state), std::vector<int>({7, 7, 1, 1, 1}));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(SameRecord(w.state.record(n + 2), shown.state.record(n))) << "record " << n;
}

// A modem decoding on two channels hands over each beacon twice. Counting
// each beacon once, the live window keeps the first and names who heard both,
// exactly as the recording opened afterwards does.
TEST_F(LiveWindow, CountingEachBeaconOnceKeepsOneOfTheCopiesAsTheRecordingWill)
{
    QAction* countOnce = action("MenuFileCountOnce");
    // trigger() toggles the action, so it is triggered only when the option is off.
    if (!countOnce->isChecked())
        countOnce->trigger();
    ConnectAndAccept(Recording());
    std::vector<std::uint8_t> bytes = Beacons(1, 4);
    // Built like Beacons(1, 4): reboots 4 and Packets sent 1, the same beacon as the first.
    std::vector<std::uint8_t> secondChannel = samples::BeaconFrame([] {
        samples::BeaconContent b;
        b.reboots = 4;
        b.counters[1] = 1;
        return b;
    }());
    // The copy arrives on port 1, as a modem decoding on two channels hands it over.
    secondChannel[0] = 0x10;
    samples::AppendKiss(bytes, secondChannel);
    const std::vector<std::uint8_t> other = Beacons(1, 5);
    bytes.insert(bytes.end(), other.begin(), other.end());
    server.Send(bytes);
    // The copy counts as a frame but not as a beacon: 3 frames, 2 beacons.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return status()->text() == QStringLiteral("Connected to %1: 3 frames, 2 beacons").arg(Address()); },
        5000))
        << status()->text().toStdString();
    ASSERT_TRUE(WaitForRecords(2));
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({4, 5}));
    // The kept record names the recording once for each copy heard.
    EXPECT_EQ(w.state.record(1).AuxText, "pass.kss, pass.kss");
    WindowUnderTest shown;
    shown.state.Records = w.state.Records;
    shown.state.RecordCount = w.state.RecordCount;

    action("MenuFileDisconnect")->trigger();
    w.Open({Recording()});
    ASSERT_EQ(w.state.RecordCount, 2);
    for (int n = 1; n <= 2; ++n) {
        EXPECT_TRUE(SameRecord(w.state.record(n), shown.state.record(n))) << "record " << n;
        EXPECT_EQ(w.state.record(n).AuxText, shown.state.record(n).AuxText) << "record " << n;
    }
}

// Turned on while connected, "Count Each Beacon Once" keeps the records
// shown (there is nothing to read them again from) and counts from the next
// frame on.
TEST_F(LiveWindow, CountingEachBeaconOnceTurnedOnWhileConnectedCountsFromTheNextFrame)
{
    QAction* countOnce = action("MenuFileCountOnce");
    ASSERT_FALSE(countOnce->isChecked());
    // No recording, so the test rests on the store alone.
    ConnectAndAccept(QString());
    // Two separate writes of the same tag-4 beacon; with the option off both copies are kept.
    server.Send(Beacons(1, 4));
    server.Send(Beacons(1, 4));
    ASSERT_TRUE(WaitForRecords(2));

    countOnce->trigger();
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({4, 4})) << "the records shown stay";
    EXPECT_EQ(live().state(), LiveConnection::State::Connected);
    // Two copies of the tag-5 beacon after the option was turned on add one record, for 3 in all.
    server.Send(Beacons(1, 5));
    server.Send(Beacons(1, 5));
    ASSERT_TRUE(WaitForRecords(3));
    // Four frames arrived, 2 before the switch and 2 after, though the store holds 3 records.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return status()->text().startsWith(QStringLiteral("Connected to %1: 4 frames").arg(Address())); },
        5000));
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({4, 4, 5})) << "the next copies count once";
}

TEST_F(LiveWindow, WithoutARecordingFileFramesAreDecodedAndTheStatusSaysNothingIsRecorded)
{
    ConnectAndAccept(QString());
    // Without a recording, no file is listed for the load.
    EXPECT_TRUE(List3Entries(*w.window).isEmpty());
    server.Send(Beacons(2, 1));
    ASSERT_TRUE(WaitForRecords(2));
    EXPECT_EQ(status()->text(),
              QStringLiteral("Connected to %1: 2 frames, 2 beacons (nothing is recorded)").arg(Address()));
}

TEST_F(LiveWindow, TheNavigatorFollowsTheLastRecordUntilTheUserMovesBack)
{
    ConnectAndAccept(Recording());
    // The panel's field boxes are named after their field number; this one shows Packets sent.
    QLineEdit* packetsSent = w.window->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(kPacketsSentField));
    QLineEdit* position = w.window->findChild<QLineEdit*>("Text2");

    // Packets sent counts 1 to 3, so the panel showing 3 means it is on the last record.
    server.Send(Beacons(3, 1, 1));
    ASSERT_TRUE(WaitForRecords(3));
    EXPECT_EQ(navigator()->value(), 3);
    EXPECT_EQ(packetsSent->text(), "3") << "the panel follows";

    // Moving back like a user stops the navigator from following.
    navigator()->setValue(1);
    // Packets sent 4 and 5 arrive while the user looks at record 1.
    server.Send(Beacons(2, 1, 4));
    ASSERT_TRUE(WaitForRecords(5));
    EXPECT_EQ(navigator()->value(), 1) << "moved back, the navigator stays";
    EXPECT_EQ(position->text(), "#1 / 5") << "and only its range grows";
    EXPECT_EQ(packetsSent->text(), "1");

    navigator()->setValue(5);
    QTest::qWait(50);  // a lone frame after a quiet spell is shown at once
    // Packets sent 6, the one beacon of this write.
    server.Send(Beacons(1, 1, 6));
    ASSERT_TRUE(WaitForRecords(6));
    EXPECT_EQ(navigator()->value(), 6) << "back on the last record, it follows again";
    EXPECT_EQ(packetsSent->text(), "6");

    // The chart catches up with the records within a moment, however they came.
    auto* chart = w.window->findChild<HistoryChart*>();
    // Either series may be the one shown, so a count of 6 in either one is accepted.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return chart->lineSeries()->dataCount() == 6 || chart->barSeries()->dataCount() == 6; }, 2000));
}

TEST_F(LiveWindow, OpeningALogWhileConnectedDisconnectsFirstAndSaysSo)
{
    WriteTaggedLog(dir.filePath("earlier.kss"), 2, 4);
    ConnectAndAccept(Recording());
    server.Send(Beacons(2, 1));
    ASSERT_TRUE(WaitForRecords(2));

    QString statusWhileChoosing;
    // Runs while the open dialog is up, before the log is read, capturing the status the window
    // set when it disconnected.
    w.prompts->whileChoosing = [&] { statusWhileChoosing = status()->text(); };
    w.Open({dir.filePath("earlier.kss")});
    EXPECT_EQ(statusWhileChoosing, QStringLiteral("Disconnected from %1 to open a log file").arg(Address()));
    EXPECT_FALSE(live().active());
    EXPECT_TRUE(server.ClientGone());
    // After the disconnect the window no longer reads the socket, so this beacon never reaches the
    // store.
    server.Send(Beacons(1, 1));  // too late: nobody listens
    QTest::qWait(50);
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({4, 4}));
}

TEST_F(LiveWindow, ClosingTheWindowDisconnectsAndClosesTheRecording)
{
    ConnectAndAccept(Recording());
    server.Send(Beacons(1, 1));
    ASSERT_TRUE(WaitForRecords(1));
    const auto recordingOpen = [this] {
        // Each entry in /proc/self/fd is a link to what that descriptor has open, so a link naming
        // the recording means the file is still open.
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            // The error_code overload keeps a descriptor that cannot be read from throwing; it
            // yields an empty path, which never matches the recording.
            std::error_code error;
            if (std::filesystem::read_symlink(fd.path(), error) == Recording().toStdString())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(recordingOpen());
    // Closing the window must end the connection and release the recording at once, without
    // waiting for the event loop.
    w.window->close();
    EXPECT_FALSE(live().active());
    EXPECT_FALSE(recordingOpen());
    EXPECT_TRUE(server.ClientGone());
}

}  // namespace
}  // namespace norvane
