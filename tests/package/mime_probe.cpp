// Names the file type that the shared MIME database gives each file:
//   mime_probe FILE EXPECTED_TYPE [FILE EXPECTED_TYPE ...]
// Fails when a type differs from the expected one.
#include <cstdio>

#include <QCoreApplication>
#include <QMimeDatabase>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() % 2 != 0) {
        std::fprintf(stderr, "usage: mime_probe FILE EXPECTED_TYPE...\n");
        return 2;
    }
    int failed = 0;
    const QMimeDatabase types;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString found = types.mimeTypeForFile(args[i]).name();
        const bool ok = found == args[i + 1];
        std::printf("%s %s: %s%s\n", ok ? "ok" : "FAILED", qPrintable(args[i]), qPrintable(found),
                    ok ? "" : qPrintable(", expected " + args[i + 1]));
        failed += ok ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
}
