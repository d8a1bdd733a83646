// The window program's answers to --help and --version, given where no
// display is to be had (a terminal over ssh, a package build).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "decoder/version.h"

namespace norvane {
namespace {

TEST(WindowCommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    const struct {
        const char* argument;
        QString answer;  // a line the answer holds
    } cases[] = {
        {"--help", QStringLiteral("Usage: ")},
        {"-h", QStringLiteral("Usage: ")},
        {"--version", QStringLiteral("norvane-decoder %1").arg(QString::fromLatin1(kVersion))},
    };
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QString::fromLatin1(name));
    for (const auto& c : cases) {
        QProcess program;
        program.setProcessEnvironment(noDisplay);
        program.start(QStringLiteral(NORVANE_DECODER_PATH), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(program.waitForFinished(30000)) << c.argument;
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.argument;
        EXPECT_EQ(program.exitCode(), 0) << c.argument << ": " << program.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(c.answer)) << c.argument << ": " << out.toStdString();
    }
}

}  // namespace
}  // namespace norvane
