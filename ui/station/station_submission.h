#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "decoder/window_ops.h"
#include "live/sids_form.h"
#include "ui/live/live_connection.h"
#include "ui/program_settings.h"

namespace norvane {

class SidsBeaconTap;
class SidsSubmitter;
struct TelemetryState;

// "Submit Frames to SatNOGS DB" and "Station Settings...": stands between a
// live connection and the window, so that while submission is on every
// beacon frame received goes to the submitter on its way to the window. The
// submitter runs while a connection is active and submission is on; its
// texts join the connection's in the status line.
class StationSubmission : public QObject, public WindowOpsRelay, public LiveView {
    Q_OBJECT
public:
    using AskStation = std::function<std::optional<SidsStation>(const SidsStation& proposed)>;

    // `configDir` holds the program's settings file.
    StationSubmission(const TelemetryState& state, WindowOps& window, LiveView& view, const QString& configDir,
                      QWidget* parent);
    ~StationSubmission() override;

    // The dialog; tests hand in their own answer.
    void setAskStation(AskStation ask) { ask_ = std::move(ask); }

    // "Station Settings...": asks and remembers.
    void StationSettingsCommand();
    // Turns submission on or off and remembers it; on only when the station
    // is complete, after asking for what it lacks. Returns whether it is on.
    bool SetSubmitting(bool on);
    bool submitting() const { return on_; }
    // Whether submission was left on by the last run (and the station is complete).
    bool rememberedOn() const;

    // Follows the connection: the submitter starts with it and finishes when it ends.
    void SetConnectionActive(bool active);

    // Beacon frames pass the submitter on their way to the window.
    void AddFrameLogLine(int frameLength, const std::string& frameHex) override;

    void StartLiveLoad(const std::string& recordingPath) override { view_.StartLiveLoad(recordingPath); }
    void ShowNewRecords() override;
    void RedrawChart() override { view_.RedrawChart(); }
    void SetStatusText(const QString& text) override;

private:
    struct StatusRelay;
    void Open();
    void Finish();
    void ShowSubmitterText(const QString& text);
    void ShowStatus();

    const TelemetryState& state_;
    LiveView& view_;
    ProgramSettings settings_;
    AskStation ask_;
    bool on_ = false;
    bool connectionActive_ = false;
    std::unique_ptr<SidsSubmitter> submitter_;
    std::unique_ptr<SidsBeaconTap> tap_;
    std::shared_ptr<StatusRelay> relay_;
    QString connectionText_;  // the connection's last status text
    QString submitterText_;   // the submitter's last text, shown beside it
};

}  // namespace norvane
