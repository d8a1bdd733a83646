/*
 * Builds and runs the decoder's main window: fixed controls placed in twips, the menus, and the
 * sinks that file loads and the live connection report their records to. Loads are told apart by
 * loadGeneration_: NewLoad, Exit and closing the window raise it, and each step that lets events
 * run checks it afterwards, so a newer load abandons an older one. ChartDeferral counts running
 * loads, and PlotChart only marks the chart outdated while any runs, so it is drawn once at the
 * end. The navigator scroll bar drives the shown record through HScroll1_Change and ShowRecord,
 * and the window also serves as the decoding core's window operations and as the LiveView.
 */
#include "main_window.h"

#include <utility>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>

#include "about_window.h"
#include "accessible_names.h"
#include "app_icon.h"
#include "client_layout.h"
#include "frame_log_model.h"
#include "limit_marks.h"
#include "load_progress.h"
#include "log_file_drop.h"
#include "panel_layout.h"
#include "panel_text.h"
#include "position_box.h"
#include "record_keys.h"
#include "settings_file.h"
#include "user_prompts.h"
#include "window_style.h"
#include "decoder/field_table.h"
#include "decoder/file_order.h"
#include "decoder/log_file_reader.h"
#include "decoder/process_frame.h"
#include "output/decimal_separator.h"
#include "output/native_path.h"
#include "output/window_snapshot.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/chart_series.h"
#include "ui/chart/history_chart.h"
#include "ui/chart/limit_lines.h"
#include "ui/chart/series_picker.h"
#include "ui/influx/influx_commands.h"
#include "ui/limits_file.h"
#include "ui/live/live_view_updates.h"
#include "ui/submission/submission_commands.h"

namespace norvane {
namespace {

const QColor kPlainBox(255, 255, 255);
// The background of the chosen field's value box; every other value box gets kPlainBox.
const QColor kSelectedBox(255, 255, 192);
const QColor kPacketTitleColour(128, 0, 128);
const QColor kLinkPathColour(0, 0, 255);
const QColor kStatusColour(128, 128, 128);

// Latin-1 turns each byte into one character, so the decoder's strings show byte for byte with no
// UTF-8 interpretation.
QString Latin1(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The palette is copied and set back, so only this one role changes and the widget keeps its other
// colours.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& place, const QString& text = QString())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

// Value and status boxes are read-only line edits; ClickFocus keeps Tab from stopping in them, and
// their base takes the window background.
QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QRect& place, bool framed)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(place);
    box->setReadOnly(true);
    box->setFrame(framed);
    box->setFocusPolicy(Qt::ClickFocus);
    SetColour(box, QPalette::Base, kWindowBackground);
    return box;
}

// For example, Indexed("Text1", 4) gives "Text1_4", the object name of one of the arrayed
// controls.
QString Indexed(const char* name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index); }

}  // namespace

// The program folder, the per-user configuration folder and the pictures folder, from which
// StartUp finds the settings and the default image path.
StartupPlaces StartupPlaces::ForThisProgram()
{
    return {QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)};
}

Form1::Form1(TelemetryState& state, const StartupPlaces& places, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      prompts_(std::make_unique<DialogPrompts>()),
      settings_(places.configDir)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Norvane COM Telemetry Beacon Decoder (Tamrel) "));
    setWindowIcon(AppIcon());
    // Only a title, the system menu and the minimise, maximise and close buttons are asked for.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kWindowBackground);
    palette.setColor(QPalette::Button, kWindowBackground);
    setPalette(palette);

    // The controls come first: the sinks, the commands and the menus below refer to them.
    BuildControls();
    // The panel and the chart follow a connection's records first, then the
    // commands' sinks take them. The counts in the status line keep step
    // with the panel.
    const auto showNewRecords = [this] {
        // live_ is created only further down; the lambda runs once records arrive, by which time
        // it exists.
        ShowNewRecords();
        live_->ShowCounts();
    };
    // The sink is created as a child of the window, which thus deletes it with itself.
    sinks_.add(*new LiveViewUpdates(showNewRecords, [this] { RedrawChart(); }, this));
    const auto showStatus = [this](const QString& text) { SetStatusText(text); };
    submission_ = new SubmissionCommands(sinks_, settings_, showStatus, this);
    connect(submission_, &SubmissionCommands::submitterText, this, &Form1::ShowSubmitterStatus);
    live_ = new LiveConnection(state_, *this, *this, sinks_, settings_, this);
    // Submission learns whether a connection is active from the same signal that enables
    // Disconnect.
    connect(live_, &LiveConnection::activeChanged, submission_, &SubmissionCommands::SetConnectionActive);
    influx_ = new InfluxCommands(state_, sinks_, settings_, showStatus, this);
    // BuildMenu connects to live_ and influx_, so both must exist before it runs.
    BuildMenu();
    // Escape stops a running file load and any sending to InfluxDB; see StopLoad.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &Form1::StopLoad);
    // The first size is the smallest; the window may grow from it.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
    // The minimum size follows from the client area's minimum of kFirstClientSize.
    resize(minimumSizeHint());
    // StartUp sets the checkable actions that BuildMenu stored, so it must come after it.
    StartUp(places);

    // Queued: the load runs after the drag has ended, not inside the file manager's drop.
    connect(new LogFileDrop(this), &LogFileDrop::logFilesDropped, this, &Form1::OpenLogFiles, Qt::QueuedConnection);
}

Form1::~Form1()
{
    // The override cursor belongs to the whole application, so a window that goes during a load
    // must not leave the busy pointer behind.
    SetNormalPointer();
    // They tell the window's sinks, which go with the window's members,
    // before its children would be deleted.
    delete live_;
    delete influx_;
    delete submission_;
}

void Form1::setPrompts(std::unique_ptr<UserPrompts> prompts) { prompts_ = std::move(prompts); }

void Form1::BuildControls()
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("clientArea"));
    client_->setMinimumSize(kFirstClientSize);
    client_->resize(kFirstClientSize);
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);

    Frame2 = new QGroupBox(client_);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(TwipsRect(120, 0, 10095, 2295));

    selectors_ = new QButtonGroup(this);
    selectors_->setExclusive(true);
    for (int i = 0; i < kBeaconFields; ++i) {
        const FieldPlaces places = PanelPlaces(i);
        Option1[i] = new QRadioButton(Frame2);
        Option1[i]->setObjectName(Indexed("Option1", i));
        Option1[i]->setGeometry(places.selector);
        // The button's id is its field index, which idToggled passes to Option1_Click.
        selectors_->addButton(Option1[i], i);
        Text1[i] = MakeTextBox(Frame2, Indexed("Text1", i), places.valueBox, true);
        // A field with no unit place gets no Label2, which fieldUnit and SetFieldUnit test before
        // use.
        if (!places.unitLabel.isNull())
            Label2[i] = MakeLabel(Frame2, Indexed("Label2", i), places.unitLabel);
    }
    connect(selectors_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // Only a switch-on starts a selection, so the button the same click switches off runs
        // nothing; selectingByProgram_ mutes the echo of SelectField.
        if (on && !selectingByProgram_)
            Option1_Click(id);
    });

    Label4 = MakeLabel(client_, QStringLiteral("Label4"), TwipsRect(2160, 2400, 3015, 255));
    SetColour(Label4, QPalette::WindowText, kPacketTitleColour);
    Label7 = MakeLabel(client_, QStringLiteral("Label7"), TwipsRect(5400, 2400, 1815, 255));
    SetColour(Label7, QPalette::WindowText, kLinkPathColour);
    Label5 = MakeLabel(client_, QStringLiteral("Label5"), TwipsRect(7440, 2400, 735, 255), QStringLiteral("RX Time:"));
    Label3 = MakeLabel(client_, QStringLiteral("Label3"), TwipsRect(8280, 2400, 1935, 255));
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The receive time is the one label drawn bold and right-aligned.
    Label3->setFont(WindowBoldFont());

    Frame1 = new QGroupBox(client_);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, 2640, 10095, 4095));
    MSChart1 = new HistoryChart(Frame1);  // names itself and carries its tooltip
    MSChart1->setGeometry(TwipsRect(120, 240, 9855, 3735));
    MSChart1->setFont(WindowFont());
    Check1 = new QCheckBox(QStringLiteral("B"), Frame1);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(TwipsRect(9600, 3720, 375, 255));
    Check1->setFont(WindowFont());
    Check1->setAutoFillBackground(true);  // it sits over the chart
    Check1->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));  // "B" beside the box within 25 px
    Check1->setChecked(true);
    Check1->setToolTip(QStringLiteral("Draw the history as bars; off, as a line"));
    // raise() puts the box above the chart, which was created before it in the same frame.
    Check1->raise();
    connect(Check1, &QCheckBox::clicked, this, &Form1::Check1_Click);
    // Only the caption takes the larger font; the children above keep theirs.
    Frame1->setFont(FrameTitleFont());

    Command1 = new QPushButton(QStringLiteral("S"), client_);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(120, 6840, 495, 315));
    Command1->setToolTip(QStringLiteral("Save a snapshot of the window as a PNG picture in the image folder"));
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);

    Text4 = MakeTextBox(client_, QStringLiteral("Text4"), TwipsRect(720, 6840, 6855, 285), false);
    SetColour(Text4, QPalette::Text, kStatusColour);
    // The position box reaches into the free room on both sides, from the
    // status box to the navigator, so that long positions fit; a short one
    // stands where it always did (see ShowPositionText).
    Text2 = MakeTextBox(client_, QStringLiteral("Text2"), TwipsRect(7590, 6840, 1275, 285), false);
    Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The position text takes the menus' text colour, unlike the grey status line.
    SetColour(Text2, QPalette::Text, QApplication::palette("QMenu").color(QPalette::WindowText));

    HScroll1 = new QScrollBar(Qt::Horizontal, client_);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(TwipsRect(8880, 6840, 1335, 375));
    // Range 1 to 1, stepping by one record: the bar starts on record 1 even with an empty store,
    // and HScroll1_Change widens it as records come.
    HScroll1->setRange(1, 1);
    HScroll1->setValue(1);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(1);
    HScroll1->setTracking(false);  // a dragged thumb shows its record on release
    // Every position change, by the user or the program, shows its record through HScroll1_Change.
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);

    // Exploring the chart and stepping from the keyboard both move the navigator.
    chartExplorer_ = new ChartExplorer(*MSChart1, state_, this);
    chartExplorer_->setStatusSink([this](const QString& text) { SetStatusText(text); });
    // A click on the chart sets the navigator, which in turn tells the explorer the record shown;
    // both directions pass through valueChanged.
    connect(chartExplorer_, &ChartExplorer::recordClicked, HScroll1, &QScrollBar::setValue);
    connect(HScroll1, &QScrollBar::valueChanged, chartExplorer_, &ChartExplorer::setShownRecord);
    chartExplorer_->setShownRecord(HScroll1->value());
    chartExplorer_->setLimits(&limits_);
    limitLines_ = new ChartLimitLines(*MSChart1, limits_, this);
    auto* seriesPicker = new SeriesPicker({Option1.begin(), Option1.end()}, this);
    connect(seriesPicker, &SeriesPicker::seriesToggled, this, &Form1::ToggleChartSeries);
    // Choosing the time axis stores it, mirrors it in the explorer's check mark and in the chart,
    // then draws the chart again.
    connect(chartExplorer_, &ChartExplorer::timeAxisChosen, this, [this](bool on) {
        settings_.setTimeAxis(on);
        chartExplorer_->setTimeAxisChecked(on);
        MSChart1->setTimeAxis(on);
        PlotChart();
    });
    auto* keys = new RecordKeys(this, HScroll1);
    // A step taken from the keyboard keeps the new record in the chart's view.
    connect(keys, &RecordKeys::moved, chartExplorer_, &ChartExplorer::keepInView);
    NameForScreenReaders({Text2, HScroll1, Check1, Command1, Text4, MSChart1});
    ExposeTopLevelWidgetsAsWindows();

    // Never seen: they stay hidden.
    List3 = new QListWidget(client_);
    List3->setObjectName(QStringLiteral("List3"));
    // List3 holds the paths of the files chosen, filled by the open command and StartLiveLoad.
    List3->setGeometry(TwipsRect(11760, 360, 2655, 2010));
    List3->hide();
    // The model behind the hidden List4, filled by AddFrameLogLine and flushed before the
    // navigator moves.
    frameLog_ = new FrameLogModel(this);
    List4 = new QListView(client_);
    List4->setObjectName(QStringLiteral("List4"));
    List4->setGeometry(TwipsRect(720, 8160, 10215, 2400));
    List4->setFont(FrameLogFont());
    // Uniform item sizes let the list lay out many equal lines without measuring each one.
    List4->setUniformItemSizes(true);
    List4->setModel(frameLog_);
    List4->hide();
    // The snapshot's frame: it covers the client area after every resize, so
    // its size is the size of the picture.
    Picture2 = new QWidget(client_);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(TwipsRect(11760, 2520, 1095, 615));
    Picture2->hide();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Only the controls that grow with the window are placed again; the field panel and the labels
    // above the chart keep their fixed places.
    const GrowingPlaces places = PlacesForClient(client_->size());
    Frame1->setGeometry(places.frame1);
    MSChart1->setGeometry(places.chart);
    Check1->setGeometry(places.check1);
    Command1->setGeometry(places.command1);
    Text4->setGeometry(places.text4);
    Text2->setGeometry(places.text2);
    HScroll1->setGeometry(places.hscroll1);
    Picture2->setGeometry(client_->rect());
}

void Form1::BuildMenu()
{
    // One menu entry: its caption, object name, the command it runs and, for a checkable entry,
    // the member that receives its action.
    struct Item {
        const char* caption;
        const char* name;
        void (Form1::*command)();
        QAction* Form1::*checkable = nullptr;  // where a checkable item is kept
        QKeySequence::StandardKey shortcut = QKeySequence::UnknownKey;  // the desktop's own key
    };
    struct Menu {
        const char* caption;
        const char* name;
        std::vector<Item> items;
    };
    // '&' marks the letter that Alt (in a menu: the letter alone) takes.
    const Menu menus[] = {
        {"&File", "MnuFile",
         {{"&Open Kissfile", "MenuFileOpen", &Form1::MenuFileOpen_Click, nullptr, QKeySequence::Open},
          {"&Connect to KISS Server...", "MenuFileConnect", &Form1::MenuFileConnect_Click},
          {"&Disconnect", "MenuFileDisconnect", &Form1::MenuFileDisconnect_Click},
          {"Count &Each Beacon Once", "MenuFileCountOnce", &Form1::MenuFileCountOnce_Click, &Form1::MenuFileCountOnce},
          {"Send &Live Records to InfluxDB", "MenuFileSendLive", &Form1::MenuFileSendLive_Click, &Form1::MenuFileSendLive},
          {"S&tation Settings...", "MenuFileStation", &Form1::MenuFileStation_Click},
          {"&Submit Frames to SatNOGS DB", "MenuFileSubmit", &Form1::MenuFileSubmit_Click, &Form1::MenuFileSubmit},
          {"E&xit", "MenuFileExit", &Form1::MenuFileExit_Click, nullptr, QKeySequence::Quit}}},
        {"&TLM File", "MnuSettings",
         {{"Write &CSV File", "WriteCSVFile", &Form1::WriteCSVFile_Click},
          {"Write CSV File with Ti&mes", "WriteCSVFileWithTimes", &Form1::WriteCSVFileWithTimes_Click},
          {"Write &TLM File", "WriteTLMFile", &Form1::WriteTLMFile_Click},
          {"Send to &InfluxDB...", "SendToInflux", &Form1::SendToInflux_Click}}},
    };

    QMenuBar* bar = menuBar();
    // The menu bar stays in the window, also on desktops that would otherwise move it to a global
    // menu bar.
    bar->setNativeMenuBar(false);  // part of the window, above the client area
    for (const Menu& entry : menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(entry.caption));
        menu->setObjectName(QString::fromLatin1(entry.name));
        for (const Item& item : entry.items) {
            QAction* action = menu->addAction(QString::fromLatin1(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
            // UnknownKey gives no key bindings, so entries without a desktop key get no shortcut.
            action->setShortcuts(item.shortcut);
            if (item.checkable) {
                action->setCheckable(true);
                // The action goes into the member named by the entry, for example
                // MenuFileCountOnce, which StartUp and the click handlers read back.
                this->*item.checkable = action;
            }
            connect(action, &QAction::triggered, this, item.command);
        }
    }
    // Disconnect starts disabled and then follows the connection's active state.
    QAction* disconnect = bar->findChild<QAction*>(QStringLiteral("MenuFileDisconnect"));
    disconnect->setEnabled(false);
    connect(live_, &LiveConnection::activeChanged, disconnect, &QAction::setEnabled);
    // The live sending entry follows the InfluxDB commands' own state, which may change without a
    // click.
    connect(influx_, &InfluxCommands::liveSendingChanged, MenuFileSendLive, &QAction::setChecked);
    // "Info" is a command of the menu bar itself, with no menu under it.
    QAction* info = bar->addAction(QStringLiteral("&Info"));
    info->setObjectName(QStringLiteral("MnuInfo"));
    connect(info, &QAction::triggered, this, &Form1::MnuInfo_Click);
}

void Form1::StartUp(const StartupPlaces& places)
{
    InitFieldTable(state_, *this);
    // A program folder that is empty or cannot be written is not used for the default image path.
    const bool writable = !places.programDir.isEmpty() && QFileInfo(places.programDir).isWritable();
    state_.ImagePath =
        DefaultImagePath(NativeBytes(places.programDir), writable, NativeBytes(places.picturesDir));
    // Kept only when the image path is the pictures folder itself; the snapshot is then allowed to
    // create that folder.
    if (!places.picturesDir.isEmpty() && QDir(NativePath(state_.ImagePath)) == QDir(places.picturesDir))
        picturesFolder_ = NativePath(state_.ImagePath);
    // Settings come before limits: ReadSettings replaces the status line with its notes, while
    // ReadLimits and the refusal note below append theirs.
    ReadSettings(places);
    ReadLimits(places);
    // For example, a status of "A" and a note of "B" read "A; B"; with an empty status only "B" is
    // shown.
    if (const QString note = settings_.refusalNote(); !note.isEmpty())
        SetStatusText(Text4->text().isEmpty() ? note : Text4->text() + QStringLiteral("; ") + note);
    MenuFileCountOnce->setChecked(settings_.countEachBeaconOnce());
    // The store's flag is taken from the checked entry, so menu and store agree from the start.
    state_.CountEachBeaconOnce = MenuFileCountOnce->isChecked();
    MSChart1->setTimeAxis(settings_.timeAxis());
    chartExplorer_->setTimeAxisChecked(MSChart1->timeAxis());
    MenuFileSubmit->setChecked(submission_->submitting());
}

void Form1::ReadSettings(const StartupPlaces& places)
{
    const std::string path = FindSettingsFile(NativeBytes(places.programDir), NativeBytes(places.configDir));
    // Without a settings file the defaults set so far stay.
    if (path.empty())
        return;
    const SettingsFile file = ReadSettingsFile(path);
    const StartupSettings& settings = file.settings;
    // Each setting overrides only when the file holds it.
    if (settings.imagePath)
        state_.ImagePath = *settings.imagePath;
    if (settings.showSnapshotButton)
        Command1->setVisible(*settings.showSnapshotButton);
    if (const std::string notes = SettingsFileNotes(file); !notes.empty())
        SetStatusText(Latin1(notes));
}

void Form1::ReadLimits(const StartupPlaces& places)
{
    const std::string path =
        FindSettingsFile(NativeBytes(places.programDir), NativeBytes(places.configDir), kLimitsFileName);
    if (path.empty())
        return;
    const LimitsFile file = ReadLimitsFile(path);
    // The limits replace the whole set, which ShowRecord and the chart's limit lines then use.
    limits_ = file.limits;
    if (const QString note = Latin1(LimitsFileNotes(file)); !note.isEmpty())
        SetStatusText(Text4->text().isEmpty() ? note : Text4->text() + QStringLiteral("; ") + note);
}

// ---------------------------------------------------------------------------
// The open command

void Form1::MenuFileOpen_Click()
{
    // Frames still arriving would join the log's records.
    live_->Stop(LiveConnection::StopCause::OpenLog);
    // The generation is taken before the dialog, whose event loop may let another command begin a
    // load; the check below then drops this one.
    const std::uint64_t generation = BeginFileLoad();

    if (const std::optional<QStringList> chosen = ChooseLogFiles()) {
        // Too many files: nothing is read, and choice_ keeps the previous choice.
        if (!ChoiceFits(*chosen)) {
            prompts_->ShowMessage(this, QStringLiteral("Es wurden zu viele Dateien ausgewählt!"),
                                  QMessageBox::NoIcon);
            return;
        }
        std::vector<std::string> paths;
        for (const QString& path : *chosen)
            paths.push_back(NativeBytes(path));
        // Sorting decides the order of reading; the last path after sorting becomes the remembered
        // log file.
        SortChoice(paths);
        choice_ = std::move(paths);
        settings_.rememberLogFile(NativePath(choice_.back()));
        List3->clear();
        for (const std::string& path : choice_)
            List3->addItem(NativePath(path));
    }
    // A cancelled dialog leaves choice_ as it was, so the previous choice is read again under this
    // generation; an empty choice reads nothing.
    if (generation != loadGeneration_)
        return;
    ReadChoice(generation);
}

std::uint64_t Form1::NewLoad(LoadKind kind)
{
    // Raising the generation makes any load still reading stop at its next check.
    const std::uint64_t generation = ++loadGeneration_;  // a running load stops
    liveIsShown_ = kind == LoadKind::Live;
    InitFieldTable(state_, *this);
    for (QLineEdit* box : Text1)
        box->clear();
    // With RecordCount at 0 the navigator and ShowRecord treat the store as empty.
    state_.RecordCount = 0;
    MSChart1->forgetStore();
    // Every sink hears of the new load, and its kind, before any record of it.
    sinks_.loadStarted(state_, kind);
    return generation;
}

void Form1::EndLoad(std::uint64_t generation)
{
    if (generation == loadGeneration_)
        sinks_.loadEnded(state_);
}

void Form1::ReadChoice(std::uint64_t generation)
{
    // A copy: a command run while events are processed may replace the choice.
    const std::vector<std::string> entries = choice_;
    // A stop asked of an earlier load must not stop this one.
    stopWanted_ = false;
    // Counts this load as running until the function returns by any path, so PlotChart only marks
    // the chart outdated meanwhile.
    ChartDeferral deferral(*this);
    LoadProgress progress(static_cast<int>(entries.size()), [this](const QString& text) { SetStatusText(text); },
                          [this, generation] { return stopWanted_ || generation != loadGeneration_; });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        state_.InputPath = entries[i];
        const QString path = NativePath(state_.InputPath);
        SetStatusText(path);
        progress.startFile(path, static_cast<int>(i + 1));
        // Lets the status line paint and pending events run before the file is read.
        QCoreApplication::processEvents();
        // A newer load (or Exit) ran meanwhile: its store must not receive this load's files.
        if (generation != loadGeneration_)
            return;
        const std::int32_t first = state_.RecordCount + 1;
        // The sinks learn where this file's records begin: with 120 records before it, the first
        // is 121.
        sinks_.inputStarted(state_, FileInputStart(state_.InputPath, first));
        std::string skipped;
        const ReadResult read = ReadLogFile(state_, state_.InputPath, DecodeTargets(*this, sinks_),
                                            FileKinds::RegularOnly, &progress, &skipped);
        // What was read stays shown, whatever stopped the read.
        if (generation == loadGeneration_ && state_.RecordCount >= first)
            sinks_.recordsFinal(state_, first, state_.RecordCount);
        // A file that cannot be opened or read completely ends the whole load; the later files of
        // the choice are not read.
        if (read.end == ReadEnd::NotOpened) {
            SetStatusText(path + QStringLiteral(" could not be opened"));
            EndLoad(generation);
            return;
        }
        if (read.end == ReadEnd::ReadFailed) {
            SetStatusText(path + QStringLiteral(" could not be read completely"));
            EndLoad(generation);
            return;
        }
        // The stopped state is shown only for this generation: a newer load owns the panel and the
        // status line.
        if (read.end == ReadEnd::Stopped) {
            if (generation == loadGeneration_)
                ShowStoppedLoad();
            EndLoad(generation);
            return;
        }
        // Adds the note of what this file skipped to the load's list of notes.
        ShowSkippedInput(generation, skipped);
    }
    // Sinks hear the end before the final status, as in each early return above.
    EndLoad(generation);
    if (generation == loadGeneration_)
        ShowFinishedLoad(generation, entries);
}

void Form1::ShowFinishedLoad(std::uint64_t generation, const std::vector<std::string>& entries)
{
    // An empty choice leaves the status line alone.
    if (entries.empty())
        return;
    // Whatever the progress said last, the status line reads as after a quick load.
    QStringList parts;
    // For example, two files without a beacon read "No beacon found in the files read", followed
    // by any skipped notes.
    if (state_.RecordCount == 0)
        parts << (entries.size() == 1 ? QStringLiteral("No beacon found in ") + NativePath(entries.front())
                                      : QStringLiteral("No beacon found in the files read"));
    if (skippedGeneration_ == generation)
        parts << skippedNotes_;
    // Without a note the status line names the last file read.
    SetStatusText(parts.isEmpty() ? NativePath(entries.back()) : parts.join(QStringLiteral("; ")));
}

void Form1::StopLoad()
{
    // Escape with no load running leaves no stop pending; ReadChoice also clears it as it begins.
    if (loadsRunning_ > 0)
        stopWanted_ = true;
    influx_->StopSending();
}

void Form1::ShowStoppedLoad()
{
    stopWanted_ = false;
    // Field 3 is selected, as StartLiveLoad does, and the navigator shows what was read.
    SelectField(3);
    RefreshNavigator();
    SetStatusText(QStringLiteral("Load stopped: %1 records read").arg(state_.RecordCount));
}

Form1::ChartDeferral::ChartDeferral(Form1& window) : window_(window) { ++window_.loadsRunning_; }

Form1::ChartDeferral::~ChartDeferral()
{
    // The chart is drawn once, when the last running load has ended.
    if (--window_.loadsRunning_ == 0 && window_.chartOutdated_)
        window_.PlotChart();
}

void Form1::OpenLogFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // The paths wait in outsideChoice_, which ChooseLogFiles hands out once instead of showing the
    // dialog.
    outsideChoice_ = paths;
    MenuFileOpen_Click();
}

std::optional<QStringList> Form1::ChooseLogFiles()
{
    // std::exchange hands the paths out and empties outsideChoice_, so the next open command asks
    // again.
    if (outsideChoice_)
        return std::exchange(outsideChoice_, std::nullopt);
    return prompts_->ChooseLogFiles(this, settings_.lastLogFolder());
}

void Form1::ShowSkippedInput(std::uint64_t generation, const std::string& note)
{
    // Notes belong to one generation: the first note of a new load replaces the previous load's
    // list.
    if (skippedGeneration_ != generation) {
        skippedNotes_.clear();
        skippedGeneration_ = generation;
    }
    if (!note.empty())
        skippedNotes_ << NativePath(note);
    if (!skippedNotes_.isEmpty())
        SetStatusText(skippedNotes_.join(QStringLiteral("; ")));
}

void Form1::StartLiveLoad(const std::string& recordingPath)
{
    // The generation it returns is not kept: the live load ends through the sinks, not through
    // EndLoad.
    NewLoad(LoadKind::Live);  // a running load stops, as for a newer "Open Kissfile"
    choice_.clear();
    List3->clear();
    // Without a recording choice_ stays empty, so MenuFileCountOnce_Click finds nothing to read
    // again.
    if (!recordingPath.empty()) {
        choice_.push_back(recordingPath);
        List3->addItem(NativePath(recordingPath));
    }
    state_.InputPath = recordingPath;
    SelectField(3);
    RefreshNavigator();
}

void Form1::ShowNewRecords()
{
    // Showing the last record, the navigator follows; moved back, it stays.
    const bool following = HScroll1->value() >= navigatorMaximum_;
    frameLog_->flush();
    if (following && state_.RecordCount > HScroll1->value()) {
        HScroll1->setMaximum(state_.RecordCount);
        HScroll1->setValue(state_.RecordCount);  // shown through HScroll1_Change
    } else {
        // Otherwise the range and the position text grow while the record shown stays.
        HScroll1_Change();
    }
}

void Form1::RedrawChart() { PlotChart(); }

// ---------------------------------------------------------------------------
// The field panel and the navigator

void Form1::ClearPanel()
{
    for (int i = 0; i < kBeaconFields; ++i) {
        Text1[i]->clear();
        // A box with limits loses its marking along with its value.
        if (limits_[static_cast<std::size_t>(i)].any())
            MarkValueBox(*Text1[i], std::nullopt, QString(), QLocale());
    }
    Label4->clear();
    Label7->clear();
    Label3->clear();
}

void Form1::ShowRecord()
{
    const int n = HScroll1->value();
    // An empty store, or a position beyond it, shows no record rather than
    // entries left over from an earlier load.
    if (n < 1 || n > state_.RecordCount) {
        ClearPanel();
        return;
    }
    // Reached only for 1 to RecordCount, the range the store holds.
    const TelemetryRecord& record = state_.record(n);
    const QLocale locale;
    for (int i = 0; i < kBeaconFields; ++i) {
        const double value = record.Values[static_cast<std::size_t>(i)];
        Text1[i]->setText(FieldValueText(i, value, locale));
        Text1[i]->setCursorPosition(0);  // a value wider than its box shows its start
        // Only fields with a limit are marked, from the limit that the value crosses, if any.
        if (const FieldLimits& limits = limits_[static_cast<std::size_t>(i)]; limits.any())
            MarkValueBox(*Text1[i], CrossedLimit(limits, value), fieldUnit(i), locale);
    }
    Label7->setText(Latin1(record.LinkPath));
    Label3->setText(Latin1(record.RxTime));
}

void Form1::Option1_Click(int index)
{
    // The selection is kept even for an index without a field; the title and the highlight need a
    // field.
    state_.SelectedField = index;
    if (HasField(index)) {
        Frame1->setTitle(ChartTitle(fieldCaption(index), fieldUnit(index)));
        MSChart1->setAccessibleName(ChartName(Frame1->title()));
    }

    selectors_->setExclusive(false);  // an exclusive group would keep its checked button on
    for (int i = 0; i < kBeaconFields; ++i) {
        if (i == index)
            continue;
        SetValueBoxBackground(i, kPlainBox);
        // Switched off while the group is not exclusive, so every other button ends up unchecked.
        Option1[i]->setChecked(false);
    }
    selectors_->setExclusive(true);
    if (HasField(index))
        SetValueBoxBackground(index, kSelectedBox);

    ShowRecord();
    // A plain selection leaves the chosen field as the chart's only series.
    chartExplorer_->series().keepOnlyChosen();
    PlotChart();
}

void Form1::ToggleChartSeries(int field)
{
    // Before any field is chosen there is nothing to add to: Ctrl chooses.
    if (!HasField(state_.SelectedField) || !Option1[state_.SelectedField]->isChecked()) {
        Option1[field]->setChecked(true);
        return;
    }
    ChartSeries& series = chartExplorer_->series();
    const ChartSeries::Toggle outcome = series.toggle(field);
    // A refused toggle leaves the chart as it is and says why in the status line.
    if (outcome == ChartSeries::Toggle::Added || outcome == ChartSeries::Toggle::Removed)
        PlotChart();
    else
        SetStatusText(series.refusal(outcome, field));
}

void Form1::PlotChart()
{
    // During a load only the flag is set; ChartDeferral draws once, when the last load has ended.
    if (loadsRunning_ > 0) {
        chartOutdated_ = true;
        return;
    }
    chartOutdated_ = false;
    // The chart draws the selected field's history, as bars while Check1 is checked, else as a
    // line.
    MSChart1->PlotFieldHistory(state_, state_.SelectedField, Check1->isChecked());
}

void Form1::HScroll1_Change()
{
    // The maximum is taken from the store before the range changes, so the nested run below sees
    // the same value.
    navigatorMaximum_ = state_.RecordCount;
    // The scroll bar cannot hold a maximum below its minimum of 1, so the
    // navigator's own maximum is kept apart; narrowing the range moves a position
    // beyond it to the maximum, which runs this again first.
    HScroll1->setRange(1, std::max(1, navigatorMaximum_));
    if (navigatorMaximum_ < 1) {
        // No record: the position box must not keep naming the previous store's.
        ShowPositionText(*Text2, PositionText(0, 0));
        ClearPanel();
        return;
    }
    const int position = HScroll1->value();
    // The nested run has already shown the moved position; this outer run stops here.
    if (position > navigatorMaximum_)
        return;
    ShowPositionText(*Text2, PositionText(position, navigatorMaximum_));
    ShowRecord();
}

void Form1::SetValueBoxBackground(int field, const QColor& colour) { SetColour(Text1[field], QPalette::Base, colour); }

void Form1::Check1_Click() { PlotChart(); }

// ---------------------------------------------------------------------------
// Accessors

QString Form1::fieldCaption(int i) const { return HasField(i) ? Option1[i]->text() : QString(); }

QString Form1::fieldValueText(int i) const { return HasField(i) ? Text1[i]->text() : QString(); }

QString Form1::fieldUnit(int i) const { return HasField(i) && Label2[i] ? Label2[i]->text() : QString(); }

void Form1::SetStatusText(const QString& text)
{
    Text4->setText(text);
    // Cursor at 0 shows the start of a status wider than the box.
    Text4->setCursorPosition(0);
}

void Form1::ShowConnectionStatus(const QString& text)
{
    // The connection and the submitter each keep their latest text; ShowLiveStatus joins the two.
    connectionStatus_ = text;
    ShowLiveStatus();
}

void Form1::ShowSubmitterStatus(const QString& text)
{
    submitterStatus_ = text;
    ShowLiveStatus();
    // The last word of a finished submitter is shown once; the connection's
    // next texts stand alone again.
    if (!submission_->running())
        submitterStatus_.clear();
}

void Form1::ShowLiveStatus()
{
    // For example, connection text "A" and submitter text "B" read "A; B"; an empty one leaves the
    // other alone.
    if (submitterStatus_.isEmpty())
        SetStatusText(connectionStatus_);
    else if (connectionStatus_.isEmpty())
        SetStatusText(submitterStatus_);
    else
        SetStatusText(connectionStatus_ + QStringLiteral("; ") + submitterStatus_);
}

QString Form1::imagePath() const { return NativePath(state_.ImagePath); }

// ---------------------------------------------------------------------------
// Window operations of the decoding core

void Form1::SetBusyPointer()
{
    // Only one override cursor is pushed however often this is called, so one SetNormalPointer
    // restores it.
    if (busy_)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
}

void Form1::SetNormalPointer()
{
    if (!busy_)
        return;
    QApplication::restoreOverrideCursor();
    busy_ = false;
}

void Form1::AddFrameLogLine(int frameLength, const std::string& frameHex)
{
    frameLog_->append(FrameLogLine(frameLength, frameHex));
}

void Form1::SetPacketTitle(const std::string& title)
{
    // Called once per beacon with the same title: skip the text conversion.
    if (title == packetTitle_ && !Label4->text().isEmpty())
        return;
    packetTitle_ = title;
    Label4->setText(Latin1(title));
}

void Form1::SelectField(int field)
{
    Option1_Click(field);
    // Nothing more when there is no such field or its selector is already on.
    if (!HasField(field) || Option1[field]->isChecked())
        return;
    // Setting the selector on would run the same selection a second time,
    // with the same result; it is not repeated.
    selectingByProgram_ = true;
    Option1[field]->setChecked(true);
    selectingByProgram_ = false;
}

void Form1::RefreshNavigator()
{
    // Frame lines go out first, then the navigator's range and record follow the store.
    frameLog_->flush();
    HScroll1_Change();
}

void Form1::ShowInformation(const std::string& text)
{
    prompts_->ShowMessage(this, Latin1(text), QMessageBox::Information);
}

void Form1::SetFieldCaption(int field, const std::string& caption)
{
    if (!HasField(field))
        return;
    Option1[field]->setText(Latin1(caption));
    // The accessible name joins the new caption with the unit shown now.
    Text1[field]->setAccessibleName(ValueBoxName(fieldCaption(field), fieldUnit(field)));
}

void Form1::SetFieldUnit(int field, const std::string& unit)
{
    if (!HasField(field) || !Label2[field])
        return;
    Label2[field]->setText(Latin1(unit));
    // The same name again, now with the new unit.
    Text1[field]->setAccessibleName(ValueBoxName(fieldCaption(field), fieldUnit(field)));
}

// ---------------------------------------------------------------------------
// Menu commands

void Form1::MenuFileConnect_Click() { live_->ConnectCommand(); }

void Form1::MenuFileDisconnect_Click() { live_->Stop(); }

void Form1::MenuFileSendLive_Click()
{
    // The entry shows what SetLiveSending returns, so a refused switch unticks it again.
    MenuFileSendLive->setChecked(influx_->SetLiveSending(MenuFileSendLive->isChecked()));
}

void Form1::SendToInflux_Click() { influx_->SendCommand(); }

void Form1::MenuFileStation_Click()
{
    submission_->StationSettingsCommand();
    // The station dialog may change whether frames are submitted, so the entry is read back
    // afterwards.
    MenuFileSubmit->setChecked(submission_->submitting());
}

void Form1::MenuFileSubmit_Click()
{
    // As with live sending, the entry shows the state that was actually taken.
    MenuFileSubmit->setChecked(submission_->SetSubmitting(MenuFileSubmit->isChecked()));
}

void Form1::MenuFileExit_Click()
{
    ++loadGeneration_;  // a running load stops and is not continued
    // The connection stops before the event loop is told to leave.
    live_->Stop();
    QCoreApplication::exit(0);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Closing the window also abandons a running load and ends the connection.
    ++loadGeneration_;
    live_->Stop();
    QMainWindow::closeEvent(event);
}

void Form1::MnuInfo_Click() { ShowInfoWindow(); }

// A view option: the load shown is read again at once, counting as chosen.
// A connection's records cannot be read again: its next frames count so.
void Form1::MenuFileCountOnce_Click()
{
    state_.CountEachBeaconOnce = MenuFileCountOnce->isChecked();
    settings_.setCountEachBeaconOnce(state_.CountEachBeaconOnce);
    // A connection's records cannot be read again, and an empty choice has nothing to read.
    if ((liveIsShown_ && live_->active()) || choice_.empty())
        return;
    // Reads the same choice again under a new generation, with the new counting in force.
    ReadChoice(BeginFileLoad());
}

void Form1::WriteTLMFile_Click()
{
    ShownFields shown;
    // Each field as shown: caption, value text and unit, each passed through ReportText.
    for (int i = 0; i < kBeaconFields; ++i)
        shown[static_cast<std::size_t>(i)] = {ReportText(fieldCaption(i)), ReportText(fieldValueText(i)),
                                              ReportText(fieldUnit(i))};
    SetStatusText(WriteTLMFile(state_, shown, choice_, reportPaths_));
}

void Form1::WriteCSVFile_Click()
{
    // The separator byte follows the current locale.
    SetStatusText(WriteCSVFile(state_, DecimalSeparatorByte(QLocale()), choice_, reportPaths_));
}

void Form1::WriteCSVFileWithTimes_Click() { SetStatusText(WriteCSVFileWithTimes(state_, choice_, reportPaths_)); }

void Form1::Command1_Click() { windowSnapshot().Take(state_, choice_); }

WindowSnapshot& Form1::windowSnapshot()
{
    // Built on first use and kept as a child of the window; it reports to the status line.
    if (!snapshot_) {
        snapshot_ = new WindowSnapshot({client_, Picture2, Check1, Command1},
                                       [this](const QString& text) { SetStatusText(text); }, this);
        snapshot_->setFolderToMake(picturesFolder_);
    }
    return *snapshot_;
}

}  // namespace norvane
