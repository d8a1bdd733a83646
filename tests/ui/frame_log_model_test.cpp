#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include <QSignalSpy>

#include "ui/frame_log_model.h"

namespace norvane {
namespace {

TEST(FrameLogModel, AnnouncesPendingLinesInOneInsertion)
{
    FrameLogModel log;
    QSignalSpy inserted(&log, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 1000; ++i)
        log.append("058 | " + std::to_string(i));

    EXPECT_EQ(log.rowCount(), 0) << "views learn of lines at the flush";
    EXPECT_EQ(log.lineCount(), 1000);
    log.flush();
    EXPECT_EQ(log.rowCount(), 1000);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 999);

    log.flush();
    EXPECT_EQ(inserted.size(), 1) << "nothing new, no signal";
    EXPECT_EQ(log.data(log.index(0)).toString(), "058 | 0");
    EXPECT_EQ(log.data(log.index(999)).toString(), "058 | 999");
    EXPECT_FALSE(log.data(log.index(0), Qt::EditRole).isValid());
}

TEST(FrameLogModel, KeepsLinesAcrossBlocksAndReadsBytesAsLatin1)
{
    FrameLogModel log;
    const std::string longLine(100000, 'A');
    for (int i = 0; i < 30; ++i)  // 3 MB: several blocks
        log.append(longLine + std::to_string(i));
    log.append(std::string("\xE4\xF6", 2));
    log.append("");
    log.flush();

    ASSERT_EQ(log.rowCount(), 32);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(log.line(i), longLine + std::to_string(i)) << "line " << i;
    EXPECT_EQ(log.data(log.index(30)).toString(), QString::fromUtf8("äö"));
    EXPECT_EQ(log.data(log.index(31)).toString(), "");
}

TEST(FrameLogModel, GivesBackEveryLineExactlyAsAppended)
{
    // Beacon lines are kept packed; every other form stays text.
    const std::string lines[] = {
        "058 | 0086A2404040406082846286888A6103F003",
        "058 | C0DB",
        "058 | c0db",         // lower-case digits
        "058 | C0D",          // odd number of digits
        "058 | ",             // no digits
        "058 | C0 DB",        // a blank among them
        "58| C0DB",           // another separator
        " | C0DB",            // no count
        "no separator at all",
        "1234567 | 00FF",
    };
    FrameLogModel log;
    for (const std::string& line : lines)
        log.append(line);
    log.flush();
    ASSERT_EQ(log.rowCount(), static_cast<int>(std::size(lines)));
    for (int i = 0; i < log.rowCount(); ++i) {
        EXPECT_EQ(log.line(i), lines[i]) << "line " << i;
        EXPECT_EQ(log.data(log.index(i)).toString().toStdString(), lines[i]) << "line " << i;
    }
}

TEST(FrameLogModel, FlushesOnItsOwnDuringALongLoad)
{
    FrameLogModel log;
    for (int i = 0; i < 70000; ++i)
        log.append("x");
    EXPECT_GT(log.rowCount(), 0) << "a shown list sees the log grow before the load ends";
    EXPECT_LT(log.rowCount(), 70000);
}

}  // namespace
}  // namespace norvane
