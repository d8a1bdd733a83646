// The connect dialog, what it proposes and what is remembered across runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "tests/ui/window_fixture.h"
#include "ui/live/connect_dialog.h"
#include "ui/live/connection_settings.h"
#include "ui/live/live_connection.h"

namespace norvane {
namespace {

using testing::WindowUnderTest;

// Tests what the live connect dialog proposes and what is kept between runs. ProposedTarget builds
// a LiveTarget from the remembered host and port, the last log folder (or a documents folder) and
// a recording name taken from the moment in UTC. ConnectDialog shows that proposal, and target()
// gives back the edited values. The MenuFileConnect action asks through LiveConnection's
// replaceable callback, and the choice is then found in the config folder by a second window.
// kMoment fixes the time the name is built from.
const QDateTime kMoment(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

TEST(ConnectProposal, ANewRecordingNamedForTheMomentInTheLastFolderUsed)
{
    const RememberedConnection fresh;
    const RememberedConnection used{"10.0.0.2", 8100};
    const struct {
        const char* name;
        RememberedConnection remembered;
        QString lastLogFolder;
        LiveTarget want;
    } cases[] = {
        {"first run", fresh, "", {"127.0.0.1", 8001, "/home/op/Documents/norvane-20260304-050607.kss"}},
        {"a log opened or recorded before", used, "/logs", {"10.0.0.2", 8100, "/logs/norvane-20260304-050607.kss"}},
    };
    for (const auto& c : cases) {
        // The documents folder is used only when no log folder is known.
        const LiveTarget got = ProposedTarget(c.remembered, c.lastLogFolder, "/home/op/Documents", kMoment);
        EXPECT_EQ(got.host, c.want.host) << c.name;
        EXPECT_EQ(got.port, c.want.port) << c.name;
        EXPECT_EQ(got.recordingPath, c.want.recordingPath) << c.name;
    }
    // 07:06:07 at an offset of 7200 seconds is 05:06:07 UTC, so this gives the same name as
    // kMoment.
    EXPECT_EQ(DefaultRecordingName(QDateTime(QDate(2026, 3, 4), QTime(7, 6, 7), Qt::OffsetFromUTC, 7200)),
              "norvane-20260304-050607.kss")
        << "the name is in UTC";
}

TEST(ConnectProposal, AddressesShowIpv6InBrackets)
{
    EXPECT_EQ((LiveTarget{"127.0.0.1", 8001, {}}.address()), "127.0.0.1:8001");
    // Brackets keep the IPv6 address's own colons apart from the port's colon.
    EXPECT_EQ((LiveTarget{"::1", 8001, {}}.address()), "[::1]:8001");
}

TEST(ConnectDialogFields, HoldTheProposalAndGiveBackWhatWasTyped)
{
    ConnectDialog dialog({"127.0.0.1", 8001, "/data/passes/norvane-20260304-050607.kss"});
    auto* host = dialog.findChild<QLineEdit*>("HostBox");
    auto* port = dialog.findChild<QSpinBox*>("PortBox");
    auto* recording = dialog.findChild<QLineEdit*>("RecordingBox");
    ASSERT_TRUE(host && port && recording && dialog.findChild<QPushButton*>("BrowseButton"));
    EXPECT_EQ(host->text(), "127.0.0.1");
    EXPECT_EQ(port->value(), 8001);
    EXPECT_EQ(recording->text(), "/data/passes/norvane-20260304-050607.kss");

    // The host is trimmed of spaces, and a bare recording name is placed in the folder of the
    // proposed path.
    host->setText(" ::1 ");
    port->setValue(8100);
    recording->setText("mine.kss");
    LiveTarget chosen = dialog.target();
    EXPECT_EQ(chosen.host, "::1");
    EXPECT_EQ(chosen.port, 8100);
    EXPECT_EQ(chosen.recordingPath, "/data/passes/mine.kss") << "a bare name lies in the proposed folder";

    host->setText("[::1]");
    EXPECT_EQ(dialog.target().host, "::1") << "brackets are how an IPv6 address is written beside a port";

    recording->clear();
    EXPECT_TRUE(dialog.target().recordingPath.isEmpty()) << "an empty field records nothing";

    // The Connect button is found by its text. With the host cleared it must be disabled.
    QPushButton* connect = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Connect")
            connect = button;
    ASSERT_TRUE(connect);
    host->clear();
    EXPECT_FALSE(connect->isEnabled()) << "no host, nothing to connect to";
}

TEST(RememberedConnection, HostPortAndFolderOutliveTheWindowAndConfIniIsLeftAlone)
{
    QTemporaryDir passes;
    WindowUnderTest first;
    auto& live = *first.window->findChild<LiveConnection*>();
    std::optional<LiveTarget> offered;
    // The callback stands in for the dialog: it records the proposal and returns the choice, while
    // returning nullopt acts as a cancel.
    live.setAskTarget([&](const LiveTarget& proposed) {
        offered = proposed;
        // Port 1 on this machine refuses at once; only the choice matters here.
        return LiveTarget{"127.0.0.1", 1, passes.filePath("x.kss")};
    });
    first.window->findChild<QAction*>("MenuFileConnect")->trigger();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->host, "127.0.0.1");
    EXPECT_EQ(offered->port, 8001);
    EXPECT_TRUE(QFileInfo(offered->recordingPath).fileName().startsWith("norvane-"));

    // A second run with the same configuration folder.
    TelemetryState state;
    // The second window reuses the first window's folders, so it must find what the first one
    // remembered.
    Form1 second(state, StartupPlaces{first.programDir.path(), first.configDir.path(), first.programDir.path()});
    auto& liveAgain = *second.findChild<LiveConnection*>();
    liveAgain.setAskTarget([&](const LiveTarget& proposed) {
        offered = proposed;
        return std::nullopt;
    });
    second.findChild<QAction*>("MenuFileConnect")->trigger();
    EXPECT_EQ(offered->host, "127.0.0.1");
    EXPECT_EQ(offered->port, 1);
    EXPECT_EQ(QFileInfo(offered->recordingPath).absolutePath(), passes.path());
    // The config folder holds only norvane-decoder.conf.
    EXPECT_EQ(QDir(first.configDir.path()).entryList(QDir::Files), QStringList({"norvane-decoder.conf"}))
        << "no conf.ini is written";
}

TEST(RememberedConnection, TheRecordingIsProposedBesideTheLastLogOpened)
{
    QTemporaryDir logs;
    testing::WriteTaggedLog(logs.filePath("a.kss"), 1, 1);
    WindowUnderTest w;
    // Opening a log sets the folder the next recording is proposed in.
    w.Open({logs.filePath("a.kss")});
    std::optional<LiveTarget> offered;
    w.window->findChild<LiveConnection*>()->setAskTarget([&](const LiveTarget& proposed) {
        offered = proposed;
        return std::nullopt;
    });
    w.window->findChild<QAction*>("MenuFileConnect")->trigger();
    ASSERT_TRUE(offered);
    EXPECT_EQ(QFileInfo(offered->recordingPath).absolutePath(), logs.path());
}

TEST(RememberedConnection, AWindowNeverConnectedWritesNoSettings)
{
    WindowUnderTest w;
    w.window->findChild<LiveConnection*>()->setAskTarget([](const LiveTarget&) { return std::nullopt; });
    // A cancelled connect writes nothing to either folder.
    w.window->findChild<QAction*>("MenuFileConnect")->trigger();
    EXPECT_TRUE(QDir(w.configDir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(w.programDir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace norvane
