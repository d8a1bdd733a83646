/*
 * Checks the two path builders of the output commands against tables of cases. ReportPath replaces
 * only the extension after the last dot of the file name with the one given, or appends it when
 * the name has none, so dots in folder names, blanks and shell characters pass through unchanged.
 * SnapshotPath joins the image folder prefix as plain text with the log's base name and .bmp, and
 * a .kss extension is dropped whatever its case. The last test checks that a snapshot name never
 * equals the log path it is built from.
 */
#include <gtest/gtest.h>

#include "output/output_paths.h"

namespace norvane {
namespace {

// One row of the table: name labels a failing expectation, input is the log path and expected is
// the report path.
struct PathCase {
    const char* name;
    const char* input;
    const char* expected;
};

// The upper-case row shows that the match ignores case: .KSS is replaced by lower-case .tlm, while
// the stem keeps its own case.
TEST(ReportPath, ReplacesTheExtensionOfTheFileNameOnly)
{
    const PathCase cases[] = {
        {"plain log", "/home/u/logs/pass1.kss", "/home/u/logs/pass1.tlm"},
        {"dot in a folder name", "/data/sat.v2/pass1.kss", "/data/sat.v2/pass1.tlm"},
        {"hidden folder", "/home/u/.local/pass1.kss", "/home/u/.local/pass1.tlm"},
        {"several dots in the name", "/logs/pass.2017.07.11.kss", "/logs/pass.2017.07.11.tlm"},
        {"upper-case extension", "/logs/PASS1.KSS", "/logs/PASS1.tlm"},
        {"other extension", "/logs/pass1.log", "/logs/pass1.tlm"},
        {"no dot in the name", "/logs/pass1", "/logs/pass1.tlm"},
        {"no dot, dotted folder", "/data/sat.v2/pass1", "/data/sat.v2/pass1.tlm"},
        {"bare file name", "pass1.kss", "pass1.tlm"},
        {"name ending in a dot", "/logs/pass1.", "/logs/pass1.tlm"},
        {"blanks and shell characters", "/tmp/a b;$(x).kss", "/tmp/a b;$(x).tlm"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(ReportPath(c.input, ".tlm"), c.expected) << c.name;
}

// The extension is used exactly as passed, so a CSV path differs from the report path only in its
// last four characters.
TEST(ReportPath, TheCsvFileLandsBesideTheReport)
{
    EXPECT_EQ(ReportPath("/data/sat.v2/pass1.kss", ".csv"), "/data/sat.v2/pass1.csv");
    EXPECT_EQ(ReportPath("/logs/pass1", ".csv"), "/logs/pass1.csv");
}

struct SnapshotCase {
    const char* name;
    const char* imagePath;
    const char* input;
    const char* expected;
};

TEST(SnapshotPath, IsTheImageFolderPrefixAndTheLogNameAsBmp)
{
    // The row without a slash shows that the prefix is joined as plain text: /shots and pass1 give
    // /shotspass1.bmp.
    const SnapshotCase cases[] = {
        {"plain", "/shots/", "/logs/pass1.kss", "/shots/pass1.bmp"},
        {"upper-case extension", "/shots/", "/logs/PASS1.KSS", "/shots/PASS1.bmp"},
        {"mixed-case extension", "/shots/", "/logs/pass1.Kss", "/shots/pass1.bmp"},
        {"kss inside the name stays", "/shots/", "/logs/kss_pass.kss", "/shots/kss_pass.bmp"},
        {"kss in folder names stays", "/kss/shots/", "/kss/logs/pass1.kss", "/kss/shots/pass1.bmp"},
        {"log folder as image folder", "/logs/", "/logs/pass1.kss", "/logs/pass1.bmp"},
        {"prefix without a slash", "/shots", "/logs/pass1.kss", "/shotspass1.bmp"},
        {"no extension", "/shots/", "/logs/pass1", "/shots/pass1.bmp"},
        {"dotted log folder", "/shots/", "/data/sat.v2/pass1", "/shots/pass1.bmp"},
        {"blanks and shell characters", "/tmp/my shots/", "/tmp/a b;$(x).kss", "/tmp/my shots/a b;$(x).bmp"},
    };
    for (const SnapshotCase& c : cases)
        EXPECT_EQ(SnapshotPath(c.imagePath, c.input), c.expected) << c.name;
}

// The log folder is also the image folder here, so keeping the name unchanged would name the log
// itself; each variant, including one with no extension, must give a different path.
TEST(SnapshotPath, NeverNamesTheLogItself)
{
    for (const char* log : {"/logs/pass1.kss", "/logs/PASS1.KSS", "/logs/pass1", "/logs/pass1.txt"})
        EXPECT_NE(SnapshotPath("/logs/", log), log) << log;
}

}  // namespace
}  // namespace norvane
