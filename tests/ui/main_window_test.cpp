/*
 * Tests of the main window Form1 and of its start-up settings. The MainWindow tests check the
 * caption and client size, the pixel place of each named control (given in twips and divided by
 * 15), the field grid returned by PanelPlaces, the starting captions and colours, the exact menu
 * bar, and keyboard access through mnemonics and the two standard shortcuts. The StartUp tests
 * build a Form1 from a fresh TelemetryState and a StartupPlaces of program, configuration and
 * pictures folders. They check how conf.ini and the program's settings file set the image path,
 * show or hide the snapshot button, and report what they reject in the Text4 status line. Each
 * test makes its own window and temporary folders.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "ui/panel_layout.h"
#include "window_fixture.h"

namespace norvane {
namespace {

using testing::Caption;
using testing::MnemonicsUnique;
using testing::WindowUnderTest;

// Each argument is divided by 15 with integer truncation, so 10095 twips give 673 pixels and 255
// give 17.
QRect Twips(int left, int top, int width, int height) { return {left / 15, top / 15, width / 15, height / 15}; }

TEST(MainWindow, StartsAtItsSmallestSizeWithItsCaptionAndClientArea)
{
    WindowUnderTest w;
    Form1& f = *w.window;
    EXPECT_EQ(f.objectName(), "Form1");
    EXPECT_EQ(f.windowTitle(), "Norvane COM Telemetry Beacon Decoder (Tamrel) ");
    // The client area starts at 689 by 487 pixels, the smallest size.
    EXPECT_EQ(f.findChild<QWidget*>("clientArea")->size(), QSize(689, 487));
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    // A maximum of at least 1920 pixels wide shows the window is not fixed at its starting size.
    EXPECT_GE(f.maximumSize().width(), 1920) << "it may grow";
    EXPECT_EQ(f.windowIcon().pixmap(64, 64).size(), QSize(64, 64));
    EXPECT_EQ(f.findChild<QWidget*>("clientArea")->palette().color(QPalette::Window), QColor(240, 240, 240));
}

// One expected control: its object name and its geometry in pixels, relative to the control's
// parent.
struct Place {
    const char* name;
    QRect rect;
};

TEST(MainWindow, EveryControlStandsAtItsPlace)
{
    WindowUnderTest w;
    // Controls inside Frame1 and Frame2 are placed relative to their frame. That is why Option1_0
    // sits at 240 twips from the top, while the status row sits at 6840 in the client area.
    const Place places[] = {
        {"Frame2", Twips(120, 0, 10095, 2295)},     {"Label4", Twips(2160, 2400, 3015, 255)},
        {"Label7", Twips(5400, 2400, 1815, 255)},   {"Label5", Twips(7440, 2400, 735, 255)},
        {"Label3", Twips(8280, 2400, 1935, 255)},   {"Frame1", Twips(120, 2640, 10095, 4095)},
        {"MSChart1", Twips(120, 240, 9855, 3735)},  {"Check1", Twips(9600, 3720, 375, 255)},
        {"Command1", Twips(120, 6840, 495, 315)},   {"Text4", Twips(720, 6840, 6855, 285)},
        {"Text2", Twips(7590, 6840, 1275, 285)},    {"HScroll1", Twips(8880, 6840, 1335, 375)},
        {"Option1_0", Twips(120, 240, 1815, 255)},  {"Text1_0", Twips(2040, 240, 735, 285)},
        {"Label2_0", Twips(2880, 240, 375, 255)},   {"Option1_1", Twips(6840, 240, 1215, 255)},
        {"Text1_1", Twips(8160, 240, 1695, 285)},   {"Option1_2", Twips(3480, 240, 1815, 255)},
        {"Option1_22", Twips(6840, 1920, 1815, 255)}, {"Text1_22", Twips(8760, 1920, 735, 285)},
        {"Label2_22", Twips(9600, 1920, 375, 255)},
        // Field 23 takes the empty cell of row 2, column 3.
        {"Option1_23", Twips(6840, 480, 1815, 255)}, {"Text1_23", Twips(8760, 480, 735, 285)},
        {"Label2_23", Twips(9600, 480, 375, 255)},
    };
    // ASSERT_NE stops the test at the first missing control, before geometry() would be called on
    // a null pointer.
    for (const Place& p : places) {
        const QWidget* widget = w.window->findChild<QWidget*>(p.name);
        ASSERT_NE(widget, nullptr) << p.name;
        EXPECT_EQ(widget->geometry(), p.rect) << p.name;
    }
    EXPECT_EQ(w.window->findChild<QLabel*>("Label2_1"), nullptr) << "the timestamp has no unit label";
    EXPECT_TRUE(w.window->findChild<QListWidget*>("List3")->isHidden());
    EXPECT_TRUE(w.window->findChild<QListView*>("List4")->isHidden());
}

TEST(MainWindow, SnapshotFrameCoversTheClientAreaAfterEveryResize)
{
    WindowUnderTest w;
    w.window->show();
    // Picture2 is hidden at start yet already sized to cover the whole client area.
    const QWidget* frame = w.window->findChild<QWidget*>("Picture2");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 689, 487));

    // Minimizing and then restoring the window triggers a resize, after which the frame must still
    // cover the client area.
    w.window->showMinimized();
    w.window->showNormal();
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 689, 487)) << "restoring the window runs the resize step again";
}

TEST(MainWindow, TheGridHoldsEachFieldOnceInItsCell)
{
    // Row r of the panel stands at 240 * r twips, i.e. 16 * r pixels.
    const int grid[8][3] = {{0, 2, 1},    {3, 4, 23},   {6, 7, 5},    {9, 10, 8},
                            {12, 13, 11}, {15, 16, 14}, {17, 18, 19}, {20, 21, 22}};
    // These are the column lefts 120, 3480 and 6840 twips, divided by 15.
    const int selectorLefts[3] = {8, 232, 456};
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 3; ++col) {
            const FieldPlaces p = PanelPlaces(grid[row][col]);
            // The rows are counted from 0 here, so row + 1 puts the first row at 16 pixels. For
            // example, field 23 in row 1, column 2 is expected at (456, 32), matching Option1_23's
            // 6840 by 480 twips above.
            EXPECT_EQ(p.selector.topLeft(), QPoint(selectorLefts[col], 16 * (row + 1))) << "field " << grid[row][col];
        }
}

TEST(MainWindow, StartUpWritesCaptionsUnitsAndStartingLooks)
{
    WindowUnderTest w;
    Form1& f = *w.window;
    EXPECT_EQ(f.fieldCaption(0), "COM identifier");
    EXPECT_EQ(f.fieldCaption(6), "TX Power refl");
    EXPECT_EQ(f.fieldCaption(22), "Timeslot Start");
    EXPECT_EQ(f.fieldCaption(23), "Timeslot End");
    EXPECT_EQ(f.fieldUnit(6), "dBm");
    EXPECT_EQ(f.fieldUnit(12), "C");
    EXPECT_EQ(f.fieldUnit(5), "");
    EXPECT_EQ(f.fieldUnit(1), "");
    // Every one of the kBeaconFields value boxes starts empty, read-only and grey, and no field's
    // selector is checked.
    for (int i = 0; i < kBeaconFields; ++i) {
        const auto* box = f.findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
        EXPECT_TRUE(box->text().isEmpty() && box->isReadOnly()) << "value box " << i;
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(240, 240, 240)) << "value box " << i;
        EXPECT_FALSE(f.findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(i))->isChecked());
    }
    EXPECT_EQ(f.findChild<QLabel*>("Label5")->text(), "RX Time:");
    EXPECT_EQ(f.findChild<QLabel*>("Label4")->palette().color(QPalette::WindowText), QColor(128, 0, 128));
    EXPECT_EQ(f.findChild<QLabel*>("Label7")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(f.findChild<QLabel*>("Label3")->font().bold());
    EXPECT_EQ(f.findChild<QLineEdit*>("Text4")->palette().color(QPalette::Text), QColor(128, 128, 128));
    EXPECT_TRUE(f.findChild<QCheckBox*>("Check1")->isChecked());
    EXPECT_EQ(f.findChild<QCheckBox*>("Check1")->text(), "B");
    EXPECT_EQ(f.findChild<QPushButton*>("Command1")->text(), "S");
    // The one-letter captions say little: the tooltips say what they do.
    EXPECT_EQ(f.findChild<QCheckBox*>("Check1")->toolTip(), "Draw the history as bars; off, as a line");
    EXPECT_EQ(f.findChild<QPushButton*>("Command1")->toolTip(),
              "Save a snapshot of the window as a PNG picture in the image folder");
    // The scroll bar starts at 1 even though the store is empty.
    const auto* nav = f.findChild<QScrollBar*>("HScroll1");
    EXPECT_EQ(nav->minimum(), 1);
    EXPECT_EQ(nav->value(), 1);
    EXPECT_EQ(w.state.RecordCount, 0);
}

TEST(MainWindow, MenuBarIsExactlyAsTabled)
{
    WindowUnderTest w;
    const QList<QAction*> top = w.window->menuBar()->actions();
    // The menu bar holds exactly three entries. The third is a plain action with no menu.
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(Caption(top[0]), "File");
    EXPECT_EQ(top[0]->menu()->objectName(), "MnuFile");
    EXPECT_EQ(Caption(top[1]), "TLM File");
    EXPECT_EQ(top[1]->menu()->objectName(), "MnuSettings");
    EXPECT_EQ(Caption(top[2]), "Info");
    EXPECT_EQ(top[2]->objectName(), "MnuInfo");
    EXPECT_EQ(top[2]->menu(), nullptr) << "Info is itself the command";

    // Each menu's captions and object names are matched by position, so the order of items is part
    // of what is checked.
    const std::pair<int, QStringList> items[] = {
        {0,
         {"Open Kissfile", "Connect to KISS Server...", "Disconnect", "Count Each Beacon Once",
          "Send Live Records to InfluxDB", "Station Settings...", "Submit Frames to SatNOGS DB", "Exit"}},
        {1, {"Write CSV File", "Write CSV File with Times", "Write TLM File", "Send to InfluxDB..."}}};
    const QStringList names[] = {{"MenuFileOpen", "MenuFileConnect", "MenuFileDisconnect", "MenuFileCountOnce",
                                  "MenuFileSendLive", "MenuFileStation", "MenuFileSubmit", "MenuFileExit"},
                                 {"WriteCSVFile", "WriteCSVFileWithTimes", "WriteTLMFile", "SendToInflux"}};
    for (const auto& [menu, texts] : items) {
        const QList<QAction*> actions = top[menu]->menu()->actions();
        ASSERT_EQ(actions.size(), texts.size());
        for (int i = 0; i < actions.size(); ++i) {
            EXPECT_EQ(Caption(actions[i]), texts[i]);
            EXPECT_EQ(actions[i]->objectName(), names[menu][i]);
        }
    }
    // Item 2 of File is "Disconnect".
    EXPECT_FALSE(top[0]->menu()->actions()[2]->isEnabled()) << "nothing to disconnect before a connection";
    // Items 4 and 6 of File are the two send options, "Send Live Records to InfluxDB" and "Submit
    // Frames to SatNOGS DB".
    for (const int checkable : {4, 6}) {
        EXPECT_TRUE(top[0]->menu()->actions()[checkable]->isCheckable());
        EXPECT_FALSE(top[0]->menu()->actions()[checkable]->isChecked()) << "nothing is sent until the user turns it on";
    }
}

TEST(MainWindow, TheKeyboardReachesEveryMenuItem)
{
    WindowUnderTest w;
    const QList<QAction*> top = w.window->menuBar()->actions();
    EXPECT_TRUE(MnemonicsUnique(top)) << "the menu bar";
    for (QAction* title : top) {
        if (title->menu()) {
            EXPECT_TRUE(MnemonicsUnique(title->menu()->actions())) << Caption(title).toStdString();
        }
    }

    // The desktop's own keys where it has one (Ctrl+Q for Quit on X11
    // desktops; the offscreen platform follows a scheme without one), and no
    // other.
    const std::pair<const char*, QKeySequence::StandardKey> shortcuts[] = {
        {"MenuFileOpen", QKeySequence::Open}, {"MenuFileExit", QKeySequence::Quit}};
    for (const auto& [name, key] : shortcuts)
        EXPECT_EQ(w.window->findChild<QAction*>(name)->shortcuts(), QKeySequence::keyBindings(key)) << name;
    // Open must have a binding on this platform, or the Ctrl+O key press below would prove
    // nothing.
    ASSERT_FALSE(QKeySequence::keyBindings(QKeySequence::Open).isEmpty());
    for (QAction* title : top) {
        // "Info" has no menu, so the title action itself is checked for a stray shortcut.
        const QList<QAction*> items = title->menu() ? title->menu()->actions() : QList<QAction*>{title};
        for (const QAction* action : items) {
            if (action->objectName() != "MenuFileOpen" && action->objectName() != "MenuFileExit") {
                EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
            }
        }
    }

    // As a person presses the keys.
    w.window->show();
    // Window shortcuts and Alt mnemonics only fire in the active window, so the window is
    // activated before each key press.
    QApplication::setActiveWindow(w.window.get());
    QTest::keyClick(w.window.get(), Qt::Key_F, Qt::AltModifier);
    QMenu* file = w.window->findChild<QMenu*>("MnuFile");
    EXPECT_TRUE(file->isVisible()) << "Alt+F opens the File menu";
    // The open menu is closed first so that the Ctrl+O press reaches the window rather than the
    // menu.
    file->hide();
    QApplication::setActiveWindow(w.window.get());
    // The queued empty answer makes the open dialog behave as cancelled. Its start folder is still
    // recorded, which counts the dialog as shown.
    w.prompts->answers.push_back(std::nullopt);
    QTest::keyClick(w.window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w.prompts->startFolders.size(), 1) << "Ctrl+O asks for a log";
}

void WriteConf(const QString& dir, const std::string& text)
{
    // Binary mode keeps the "\r\n" line ends of each case exactly as written.
    std::ofstream((dir + "/conf.ini").toStdString(), std::ios::binary) << text;
}

TEST(StartUp, WithoutConfIniTheDefaultsStand)
{
    WindowUnderTest w;
    // With no conf.ini, the image path is the program folder with a trailing '/', and the snapshot
    // button is shown.
    EXPECT_EQ(w.window->imagePath(), w.programDir.path() + "/");
    EXPECT_FALSE(w.window->findChild<QPushButton*>("Command1")->isHidden());
}

TEST(StartUp, AnInstalledProgramTakesThePicturesFolderWhoeverRunsIt)
{
    QTemporaryDir config, home;
    const QString pictures = home.filePath("Pictures");
    TelemetryState state;
    // The program folder here is "/usr/bin", so the image path falls back to the third place, the
    // pictures folder.
    Form1 f(state, {"/usr/bin", config.path(), pictures});
    EXPECT_EQ(f.imagePath(), pictures + "/") << "never among the system's programs, not even for root";
}

TEST(StartUp, ConfIniBesideTheProgramSetsImagePathAndHidesTheButton)
{
    QTemporaryDir program, config;
    // This checks several rules at once: the key is matched regardless of case, spaces around '='
    // are dropped, '#' lines are skipped, and "no" hides the button. conf.ini in the configuration
    // folder is ignored when the program folder has one.
    WriteConf(program.path(), "# snapshots\r\nimage_path = /srv/Shots/\r\nSCREENSHOT=no\r\n");
    WriteConf(config.path(), "IMAGE_PATH=/elsewhere/\r\n");
    TelemetryState state;
    Form1 f(state, {program.path(), config.path(), QString()});
    EXPECT_EQ(f.imagePath(), "/srv/Shots/") << "beside the program wins; the value keeps its case";
    EXPECT_EQ(state.ImagePath, "/srv/Shots/");
    EXPECT_TRUE(f.findChild<QPushButton*>("Command1")->isHidden());
}

TEST(StartUp, WhatConfIniCannotSetIsLeftAtTheDefaultAndNamedInTheStatusLine)
{
    // At 70000 characters, the line alone is longer than 64 KiB (65536 bytes).
    const std::string longLine(70000, 'x');
    const struct {
        const char* name;
        std::string text;
        const char* imagePath;  // nullptr: the default, the program's directory
        const char* status;
    } cases[] = {
        {"a control character", "IMAGE_PATH=/x\x01/\r\n", nullptr,
         "conf.ini's IMAGE_PATH holds a control character and was ignored"},
        {"lines past 64 KiB", "SCREENSHOT=NO\r\n" + longLine + "\r\nIMAGE_PATH=/late/\r\n", nullptr,
         "conf.ini was read only up to its first 64 KiB"},
        {"a byte-order mark", "\xEF\xBB\xBFIMAGE_PATH=/bom/\r\n", "/bom/", ""},
        {"an empty IMAGE_PATH", "IMAGE_PATH=\r\n", nullptr, ""},
    };
    for (const auto& c : cases) {
        // Each case gets fresh folders, so no conf.ini carries over from the case before.
        QTemporaryDir program, config;
        WriteConf(program.path(), c.text);
        TelemetryState state;
        Form1 f(state, {program.path(), config.path(), QString()});
        EXPECT_EQ(f.imagePath(), c.imagePath ? QString(c.imagePath) : program.path() + "/") << c.name;
        EXPECT_EQ(f.findChild<QLineEdit*>("Text4")->text().toStdString(), c.status) << c.name;
    }
}

// A settings file that cannot be read safely holds nothing up: the window
// starts with the defaults, says so, and saves nothing into it.
TEST(StartUp, AProgramSettingsFileOver64KiBIsLeftAloneAndNamedInTheStatusLine)
{
    QTemporaryDir program, config;
    const QString path = config.filePath("norvane-decoder.conf");
    // The CountEachBeaconOnce=true line is at the start, but the file as a whole is over 64 KiB,
    // so none of it is applied.
    const std::string text = "[General]\nCountEachBeaconOnce=true\n#" + std::string(70000, 'x') + "\n";
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    TelemetryState state;
    Form1 f(state, {program.path(), config.path(), QString()});

    EXPECT_EQ(f.findChild<QLineEdit*>("Text4")->text(),
              path + " was not read: not a regular file of at most 64 KiB");
    QAction* countOnce = f.findChild<QAction*>("MenuFileCountOnce");
    EXPECT_FALSE(countOnce->isChecked()) << "the default stands";
    // Turning the option on still reaches the state for this run, even though the settings file
    // was not read.
    countOnce->trigger();
    EXPECT_TRUE(state.CountEachBeaconOnce) << "the choice still works for this run";
    std::ifstream in(path.toStdString(), std::ios::binary);
    // The file's bytes must still equal what was written, so nothing was saved into it.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == text) << "the file was written";
}

TEST(StartUp, ConfIniInTheConfigurationFolderWhenNoneIsBesideTheProgram)
{
    QTemporaryDir program, config;
    // Bare "\n" line ends and "Yes" in mixed case are accepted, and "Yes" keeps the snapshot
    // button shown.
    WriteConf(config.path(), "SCREENSHOT = Yes\nIMAGE_PATH=/home/ann/Bilder/\n");
    TelemetryState state;
    Form1 f(state, {program.path(), config.path(), QString()});
    EXPECT_EQ(f.imagePath(), "/home/ann/Bilder/");
    EXPECT_FALSE(f.findChild<QPushButton*>("Command1")->isHidden());
}

}  // namespace
}  // namespace norvane
