// Batch decoder: reads log files (KISS logs, the frame exports and saved
// answers of a ground-station network) as one load and writes the CSV file's
// bytes (or JSON Lines) to standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <QLocale>

#include "decoder/field_table.h"
#include "decoder/file_order.h"
#include "decoder/log_file_reader.h"
#include "decoder/version.h"
#include "huge_pages.h"
#include "json_lines.h"
#include "output/csv_format.h"
#include "output/decimal_separator.h"

namespace {

constexpr const char* kUsage =
    "usage: norvane-decode [--json] [--unique] FILE...\n"
    "Decodes the COM beacons in log files, read as one load in name order,\n"
    "and writes them to standard output. KISS logs, frame exports (lines of\n"
    "time|hex) and saved JSON answers of the network are told apart by content.\n"
    "\n"
    "  --json     one JSON object per record (JSON Lines) instead of CSV\n"
    "  --unique   count each beacon once: keep the first of equal beacons;\n"
    "             with --json, \"heard_by\" names who heard each copy\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

bool Write(const std::string& text) { return std::fwrite(text.data(), 1, text.size(), stdout) == text.size(); }

// Ends the program once standard output is complete: 0 when every byte got
// there, 1 with a message when not (a full disk, a closed pipe).
int FinishOutput(bool written)
{
    if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
        std::fprintf(stderr, "norvane-decode: writing to standard output failed: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    norvane::TelemetryState state;
    bool json = false;
    bool optionsDone = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "--help") {
            return FinishOutput(std::fputs(kUsage, stdout) >= 0);
        } else if (!optionsDone && arg == "--version") {
            return FinishOutput(std::printf("norvane-decode %s (%s)\n", norvane::kVersion, norvane::kReleaseDate) > 0);
        } else if (!optionsDone && arg == "--json") {
            json = true;
        } else if (!optionsDone && arg == "--unique") {
            state.CountEachBeaconOnce = true;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "norvane-decode: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    state.Records.setBlockHint(norvane::AdviseHugePages);
    norvane::WindowOps noWindow;
    norvane::InitFieldTable(state, noWindow);
    norvane::SortChoice(files);
    // A read that fails ends the load; what was read before it is still
    // written, and the exit status says that it is not all.
    std::string readFailure;
    for (const std::string& path : files) {
        state.InputPath = path;
        std::string skipped;
        const norvane::ReadResult read =
            norvane::ReadLogFile(state, path, noWindow, norvane::FileKinds::Any, nullptr, &skipped);
        if (read.end == norvane::ReadEnd::NotOpened) {
            std::fprintf(stderr, "norvane-decode: cannot open '%s': %s\n", path.c_str(), read.error.message().c_str());
            return 1;
        }
        if (!skipped.empty())
            std::fprintf(stderr, "norvane-decode: %s\n", skipped.c_str());
        if (read.end == norvane::ReadEnd::ReadFailed) {
            readFailure = "norvane-decode: reading '" + path + "' failed: " + read.error.message() + "\n";
            break;
        }
    }

    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    bool ok = true;
    if (json) {
        for (std::int32_t n = 1; n <= state.RecordCount && ok; ++n)
            ok = Write(norvane::RecordJsonLine(state, n));
    } else {
        const char separator = norvane::DecimalSeparatorByte(QLocale::system());
        norvane::WriteCsv(state, separator, [&](const std::string& line) { ok = ok && Write(line); });
    }
    if (const int status = FinishOutput(ok); status != 0)
        return status;
    if (!readFailure.empty()) {
        std::fputs(readFailure.c_str(), stderr);
        return 1;
    }
    return 0;
}
