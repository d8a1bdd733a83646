#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>

#include "decoder/field_limits.h"
#include "decoder/record_sink.h"
#include "decoder/telemetry_state.h"
#include "decoder/window_ops.h"
#include "output/report_commands.h"
#include "ui/live/live_connection.h"
#include "ui/program_settings.h"

class QButtonGroup;
class QCloseEvent;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QAction;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QScrollBar;

namespace norvane {

class ChartExplorer;
class ChartLimitLines;
class FrameLogModel;
class HistoryChart;
class InfluxCommands;
class SubmissionCommands;
class UserPrompts;
class WindowSnapshot;

// The folders the start-up step looks in; tests hand in their own.
struct StartupPlaces {
    QString programDir;   // where conf.ini lies first, and the default ImagePath
    QString configDir;    // the user's configuration folder, the second place of conf.ini
    QString picturesDir;  // ImagePath when the program's directory is not writable or a system folder

    static StartupPlaces ForThisProgram();
};

// The main window: the field panel, the header line, the chart and the
// navigator, and the menu from which every command starts.
class Form1 : public QMainWindow, public WindowOps, public LiveView {
    Q_OBJECT
public:
    explicit Form1(TelemetryState& state, const StartupPlaces& places = StartupPlaces::ForThisProgram(),
                   QWidget* parent = nullptr);
    ~Form1() override;

    TelemetryState& state() { return state_; }
    void setPrompts(std::unique_ptr<UserPrompts> prompts);

    // The open command ("Open Kissfile").
    void MenuFileOpen_Click();
    // The open command with files chosen outside the dialog (the command
    // line, a drop); an empty list opens nothing.
    void OpenLogFiles(const QStringList& paths);
    // The field panel and the navigator.
    void ShowRecord();
    void Option1_Click(int index);
    void HScroll1_Change();

    // Texts the panel shows, for fields 0..23.
    QString fieldCaption(int i) const;
    QString fieldValueText(int i) const;
    QString fieldUnit(int i) const;

    void SetStatusText(const QString& text);
    QString imagePath() const;
    const FrameLogModel& frameLog() const { return *frameLog_; }
    // The output commands' own state: the last report paths and the snapshot.
    const ReportPaths& reportPaths() const { return reportPaths_; }
    WindowSnapshot& windowSnapshot();
    ChartExplorer& chartExplorer() { return *chartExplorer_; }
    const LimitsTable& limits() const { return limits_; }
    const ChartLimitLines& chartLimitLines() const { return *limitLines_; }

    // What the decoding core asks of the window.
    void SetBusyPointer() override;
    void SetNormalPointer() override;
    void AddFrameLogLine(int frameLength, const std::string& frameHex) override;
    void SetPacketTitle(const std::string& title) override;
    void SelectField(int field) override;
    void RefreshNavigator() override;
    void ShowInformation(const std::string& text) override;
    void SetFieldCaption(int field, const std::string& caption) override;
    void SetFieldUnit(int field, const std::string& unit) override;

    // Stops a running load (Esc), keeping the records read so far.
    void StopLoad();

    // What a live connection asks of the window.
    void StartLiveLoad(const std::string& recordingPath) override;
    void ShowConnectionStatus(const QString& text) override;
    // Live records arrived: the navigator's range grows, and it moves on to
    // the new last record if it showed the last one.
    void ShowNewRecords();
    void RedrawChart();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void WriteTLMFile_Click();
    void WriteCSVFile_Click();
    void WriteCSVFileWithTimes_Click();
    void Command1_Click();
    void MnuInfo_Click();
    void MenuFileExit_Click();
    void MenuFileCountOnce_Click();
    void MenuFileConnect_Click();
    void MenuFileDisconnect_Click();
    void MenuFileSendLive_Click();
    void SendToInflux_Click();
    void MenuFileStation_Click();
    void MenuFileSubmit_Click();
    void Check1_Click();

private:
    void BuildControls();
    void BuildMenu();
    void StartUp(const StartupPlaces& places);
    void ReadSettings(const StartupPlaces& places);
    void ReadLimits(const StartupPlaces& places);
    std::optional<QStringList> ChooseLogFiles();
    // Stops a running load, empties the store and tells the sinks that a new
    // load begins; returns the new load's generation.
    std::uint64_t NewLoad(LoadKind kind);
    std::uint64_t BeginFileLoad() { return NewLoad(LoadKind::Files); }
    // The sinks hear that the load `generation` has ended, unless a newer one runs.
    void EndLoad(std::uint64_t generation);
    // Reads the files of the choice into the store as load `generation`.
    void ReadChoice(std::uint64_t generation);
    void ShowFinishedLoad(std::uint64_t generation, const std::vector<std::string>& entries);
    // Keeps the notes on passed-over lines of one load in the status line.
    void ShowSkippedInput(std::uint64_t generation, const std::string& note);
    void SetValueBoxBackground(int field, const QColor& colour);
    void ClearPanel();
    void PlotChart();
    // Ctrl+click on a field's selector: the field joins the chart or leaves it.
    void ToggleChartSeries(int field);
    void ShowStoppedLoad();
    // The submitter's texts stand beside the connection's in the status line.
    void ShowSubmitterStatus(const QString& text);
    void ShowLiveStatus();

    // While a load runs the chart is not drawn; it is drawn once at its end.
    class ChartDeferral {
    public:
        explicit ChartDeferral(Form1& window);
        ~ChartDeferral();
        ChartDeferral(const ChartDeferral&) = delete;
        ChartDeferral& operator=(const ChartDeferral&) = delete;

    private:
        Form1& window_;
    };
    bool HasField(int i) const { return i >= 0 && i < kBeaconFields; }

    TelemetryState& state_;
    std::unique_ptr<UserPrompts> prompts_;
    std::optional<QStringList> outsideChoice_;  // taken by the next open command instead of the dialog
    ProgramSettings settings_;
    // Where the records of every load go besides the panel and the chart:
    // the commands add their sinks and take them away again.
    RecordSinks sinks_;

    QWidget* client_ = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, kBeaconFields> Option1{};
    std::array<QLineEdit*, kBeaconFields> Text1{};
    std::array<QLabel*, kBeaconFields> Label2{};  // none for field 1
    QButtonGroup* selectors_ = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    HistoryChart* MSChart1 = nullptr;
    ChartExplorer* chartExplorer_ = nullptr;
    ChartLimitLines* limitLines_ = nullptr;
    LimitsTable limits_{};  // from limits.ini, read once at start
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QListWidget* List3 = nullptr;
    QListView* List4 = nullptr;
    QWidget* Picture2 = nullptr;
    QAction* MenuFileCountOnce = nullptr;
    QAction* MenuFileSendLive = nullptr;
    QAction* MenuFileSubmit = nullptr;
    FrameLogModel* frameLog_ = nullptr;

    std::vector<std::string> choice_;   // List3's entries as native paths: the files of the current load
    std::string packetTitle_;
    int navigatorMaximum_ = 0;          // may lie below the navigator's minimum of 1
    std::uint64_t loadGeneration_ = 0;  // a newer load, or Exit, stops an older one
    int loadsRunning_ = 0;              // loads under way, a newer one may run inside an older
    bool stopWanted_ = false;           // Esc asked the running load to stop
    bool chartOutdated_ = false;        // a plot was asked for while a load ran
    bool busy_ = false;
    bool liveIsShown_ = false;          // the load shown is a connection's, not a choice of files
    bool selectingByProgram_ = false;
    ReportPaths reportPaths_;
    QStringList skippedNotes_;
    std::uint64_t skippedGeneration_ = 0;
    WindowSnapshot* snapshot_ = nullptr;
    QString picturesFolder_;            // the default image folder when it is the user's pictures folder
    LiveConnection* live_ = nullptr;
    InfluxCommands* influx_ = nullptr;
    SubmissionCommands* submission_ = nullptr;
    QString connectionStatus_;          // the connection's last text
    QString submitterStatus_;           // the submitter's last text, shown beside it
};

}  // namespace norvane
