#include <QApplication>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

#include "app_icon.h"
#include "decoder/huge_pages.h"
#include "decoder/telemetry_state.h"
#include "decoder/version.h"
#include "main_window.h"
#include "window_arguments.h"
#include "window_style.h"

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("norvane-decoder"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(norvane::kVersion));
    norvane::AnswerWithoutWindow(argc, argv);
    QApplication app(argc, argv);
    const QStringList logFiles = norvane::ParseWindowArguments(app);
    // One style everywhere, so that the fixed layout looks the same on every desktop.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(norvane::AppIcon());
    QApplication::setFont(norvane::WindowFont());

    norvane::TelemetryState state;
    state.Records.setBlockHint(norvane::AdviseHugePages);
    state.Copies.setTableHint(norvane::AdviseHugePages);
    norvane::Form1 window(state);
    window.adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    // Once the window is up, as if the files had been chosen in "Open Kissfile".
    if (!logFiles.isEmpty())
        QTimer::singleShot(0, &window, [&window, &logFiles] { window.OpenLogFiles(logFiles); });
    return QApplication::exec();
}
