// The window sending to a real database server (Debian's influxd, started by
// the test on the loopback address) through the queue on disk the command
// line uses: a load gives the command line's points, live records arrive
// once each, a refusal is told with its remedy and leaves the points
// queued, a server that cannot be reached is told with the points waiting
// for it, and Esc stops a send.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

#include "tests/live/influx_test_server.h"
#include "tests/tools/program_run.h"
#include "tests/ui/live/event_loop_kiss_server.h"
#include "tests/ui/window_fixture.h"
#include "ui/influx/influx_commands.h"
#include "ui/influx/influx_dialog.h"
#include "ui/live/live_connection.h"

namespace norvane {
namespace {

using testing::EventLoopKissServer;
using testing::InfluxTestServer;
using testing::WindowUnderTest;

const QString kSample = QStringLiteral(NORVANE_SOURCE_DIR "/samples/pass.kss");

// No message bus, so no keyring: a developer's own keyring never gets the
// tests' passwords, and passwords are held for the session only.
[[maybe_unused]] const bool kNoKeyring = qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");

// A password in the URL would go into the settings file and the status line:
// Send stays off, and the dialog says where the user and password go.
TEST(InfluxDialogTest, AUserInTheUrlKeepsSendOffAndSaysWhereItGoes)
{
    InfluxDialog dialog({QStringLiteral("http://127.0.0.1:8086"), QStringLiteral("norvane"), {}, {}});
    QPushButton* send = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    auto* url = dialog.findChild<QLineEdit*>(QStringLiteral("influxUrl"));
    const auto note = [&] { return dialog.findChild<QLabel*>(QStringLiteral("influxPasswordNote"))->text(); };
    EXPECT_TRUE(send->isEnabled());
    url->setText(QStringLiteral("http://admin:s3cret@127.0.0.1:8086"));
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(note(), QStringLiteral("Put the user and the password in their fields, not in the URL."));
    url->setText(QStringLiteral("http://127.0.0.1:8086"));
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(note().startsWith(QStringLiteral("The password is kept in the desktop's keyring")));
}

class InfluxWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::InfluxdInstalled())
            GTEST_SKIP() << "influxd is not installed: apt-get install influxdb (scripts/install-deps.sh does)";
        // The queues of the test's own, for the window and the command line alike.
        qputenv("XDG_STATE_HOME", dir.filePath("state").toUtf8());
        ASSERT_TRUE(server.start()) << server.log();
        QObject::connect(w.window->findChild<QLineEdit*>("Text4"), &QLineEdit::textChanged,
                         [this](const QString& text) { statuses << text; });
    }

    InfluxCommands& influx() { return *w.window->findChild<InfluxCommands*>(); }
    // The dialog answers with `choice` and notes what it proposed.
    void Answer(const InfluxChoice& choice)
    {
        influx().setAsk([this, choice](const InfluxChoice& proposed) {
            proposals.push_back(proposed);
            return std::optional<InfluxChoice>(choice);
        });
    }
    InfluxChoice Target(const QString& database) const
    {
        return {QString::fromStdString(server.url()), database, QString(), QString()};
    }
    bool WaitForStatus(const QString& text, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return statuses.contains(text); }, timeoutMs);
    }

    InfluxTestServer server;
    QTemporaryDir dir;
    WindowUnderTest w;
    QStringList statuses;
    std::vector<InfluxChoice> proposals;
};

// Every row of a database's points, tags and time included.
std::vector<nlohmann::json> AllPoints(InfluxTestServer& server, const std::string& database)
{
    return server.select(database, "SELECT * FROM norvane_com ORDER BY time");
}

// Two files, the second with records received in the same second, counted
// as they came and with each beacon once: the same points as the command
// line's from the same files, and the choice is remembered without its
// password.
TEST_F(InfluxWindow, ALoadSentGivesTheCommandLinesPoints)
{
    // 50 stamps for 6000 beacons; the copy's beacons were heard by another
    // station (counted once: the same beacons, heard twice). More than two
    // batches in all, so that the window hands them over in turns.
    const QString tagged = dir.filePath("tagged.kss");
    testing::WriteTaggedLog(tagged, 6000, 7);
    ASSERT_TRUE(QFile::copy(tagged, dir.filePath("tagged copy.kss")));
    ASSERT_TRUE(QFile::copy(kSample, dir.filePath("pass.kss")));
    const QStringList load{dir.filePath("pass.kss"), tagged, dir.filePath("tagged copy.kss")};

    struct Case {
        bool countOnce;
        const char* database;
    };
    for (const Case c : {Case{false, "each"}, Case{true, "once"}}) {
        SCOPED_TRACE(c.database);
        ASSERT_EQ(server.execute(std::string("CREATE DATABASE ") + c.database).status, 200);
        ASSERT_EQ(server.execute(std::string("CREATE DATABASE cli_") + c.database).status, 200);
        if (w.window->findChild<QAction*>("MenuFileCountOnce")->isChecked() != c.countOnce)
            testing::Trigger(*w.window, "MenuFileCountOnce");
        w.Open(load);
        const int records = w.state.RecordCount;
        ASSERT_GT(records, 0);

        InfluxChoice choice = Target(c.database);
        choice.user = "station";
        choice.password = "secret";  // the server asks for none and takes any
        Answer(choice);
        statuses.clear();
        testing::Trigger(*w.window, "SendToInflux");
        ASSERT_TRUE(WaitForStatus(QStringLiteral("InfluxDB: %1 points sent").arg(records))) << statuses.join("\n").toStdString();

        std::vector<std::string> args{"--influx-url", server.url(), "--influx-db", std::string("cli_") + c.database};
        if (c.countOnce)
            args.push_back("--unique");
        for (const QString& path : load)
            args.push_back(path.toStdString());
        const testing::ProgramRun run = testing::RunProgram(
            NORVANE_DECODE_PATH, args, {{"LC_ALL", "C"}, {"XDG_STATE_HOME", dir.filePath("state").toStdString()}});
        ASSERT_EQ(run.status, 0) << run.err;

        const std::vector<nlohmann::json> sent = AllPoints(server, c.database);
        EXPECT_EQ(sent.size(), static_cast<std::size_t>(records));
        EXPECT_EQ(sent, AllPoints(server, std::string("cli_") + c.database));
    }

    // Proposed again as chosen, the password from this session's memory (the
    // tests have no keyring); the settings file holds no password.
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[1].url, QString::fromStdString(server.url()));
    EXPECT_EQ(proposals[1].user, "station");
    EXPECT_EQ(proposals[1].password, "secret");
    QFile settings(ProgramSettings(w.configDir.path()).path());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray saved = settings.readAll();
    EXPECT_TRUE(saved.contains("station"));
    EXPECT_FALSE(saved.contains("secret"));
}

// A live session with "Send Live Records to InfluxDB" on: each record is
// stored once, named by the recording, while frames come in pieces.
TEST_F(InfluxWindow, LiveRecordsArriveOncePerRecord)
{
    ASSERT_EQ(server.execute("CREATE DATABASE norvane").status, 200);
    Answer(Target("norvane"));
    QAction* sendLive = w.window->findChild<QAction*>("MenuFileSendLive");
    sendLive->trigger();
    ASSERT_TRUE(sendLive->isChecked());

    EventLoopKissServer kiss;
    LiveConnection& live = *w.window->findChild<LiveConnection*>();
    const QString recording = dir.filePath("live.kss");
    live.setAskTarget([&](const LiveTarget&) { return LiveTarget{"127.0.0.1", kiss.port(), recording}; });
    testing::Trigger(*w.window, "MenuFileConnect");
    ASSERT_TRUE(kiss.AcceptClient());

    const auto beacons = [](int from, int to) {
        std::vector<std::uint8_t> bytes;
        for (int id = from; id <= to; ++id) {
            samples::BeaconContent b;
            b.counters[1] = static_cast<std::uint16_t>(id);
            samples::AppendKiss(bytes, samples::BeaconFrame(b));
        }
        return bytes;
    };
    kiss.Send(beacons(1, 30), {100, 1000, 2500});
    ASSERT_TRUE(WaitForStatus("InfluxDB: 30 points sent")) << statuses.join("\n").toStdString();
    kiss.Send(beacons(31, 45));
    kiss.DropClient();
    ASSERT_TRUE(WaitForStatus("InfluxDB: 45 points sent")) << statuses.join("\n").toStdString();
    live.Stop();

    std::vector<int> ids;
    for (const nlohmann::json& row : server.select("norvane", "SELECT packets_sent, heard_by FROM norvane_com")) {
        ids.push_back(static_cast<int>(row["packets_sent"].get<double>()));
        EXPECT_EQ(row["heard_by"], "live.kss");
    }
    std::sort(ids.begin(), ids.end());
    std::vector<int> expected(45);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(ids, expected);
}

// A refusal says what the command line says, and the load's points wait in
// the queue; a server that cannot be reached is told with the points
// waiting; Esc stops a send that waits for a server, away or silent.
TEST_F(InfluxWindow, RefusalsAreToldAndEscStopsASendThatWaits)
{
    w.Open({kSample});
    ASSERT_EQ(w.state.RecordCount, 48);

    Answer(Target("missing"));
    testing::Trigger(*w.window, "SendToInflux");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !influx().sendingLoad(); }, 10000));
    const QString refused = testing::StatusText(*w.window);
    EXPECT_TRUE(refused.contains("has no database \"missing\": create it with: influx -execute")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("0 points sent, 48 wait in ")) << refused.toStdString();

    // Nothing listens on the one port; the other takes the request and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1").arg(testing::FreeLoopbackPort());
    const QString silentUrl = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    const std::pair<QString, QString> cases[] = {
        {refusedUrl, QStringLiteral("InfluxDB at %1 unreachable, 48 points waiting").arg(refusedUrl)},
        {silentUrl, QStringLiteral("InfluxDB: 0 points sent, 48 waiting")},
    };
    w.window->show();  // the Esc shortcut is the shown window's
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    for (const auto& [url, waiting] : cases) {
        SCOPED_TRACE(url.toStdString());
        statuses.clear();
        Answer({url, "norvane", QString(), QString()});
        testing::Trigger(*w.window, "SendToInflux");
        ASSERT_TRUE(WaitForStatus(waiting, 5000)) << statuses.join("\n").toStdString();
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        // Stopped at once: not after the tries that are left (1 + 2 + 4 + 8 s),
        // nor after the answer that does not come.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return testing::StatusText(*w.window).startsWith("InfluxDB: sending stopped, 0 points sent, 48 wait in "); },
            2500))
            << statuses.join("\n").toStdString();
        EXPECT_FALSE(influx().sendingLoad());
    }
}

}  // namespace
}  // namespace norvane
