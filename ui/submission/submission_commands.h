#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "sinks/submission/submission_form.h"

class QWidget;

namespace norvane {

class FrameSubmitter;
class ProgramSettings;
class RecordSinks;
class SubmissionSink;

// "Submit Frames to SatNOGS DB" and "Station Settings...": while submission
// is on and a connection is active, a submitter and its sink join the
// window's sinks, so that every beacon frame received goes to the queue.
// What the submitter tells comes out of submitterText(), for the status line
// beside the connection's own text.
class SubmissionCommands : public QObject {
    Q_OBJECT
public:
    using AskStation = std::function<std::optional<SubmissionStation>(const SubmissionStation& proposed)>;

    // `showStatus` takes the commands' own texts (a station that lacks a
    // setting); `window` is the dialog's parent.
    SubmissionCommands(RecordSinks& sinks, ProgramSettings& settings, std::function<void(const QString&)> showStatus,
                       QWidget* window);
    ~SubmissionCommands() override;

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
    // Whether a submitter runs now.
    bool running() const { return submitter_ != nullptr; }

    // Follows the connection: the submitter starts with it and finishes when it ends.
    void SetConnectionActive(bool active);

signals:
    // What the submitter tells; once it has finished, its last word.
    void submitterText(const QString& text);

private:
    struct StatusRelay;
    struct Finishing;
    void Open();
    void Finish();

    RecordSinks& sinks_;
    ProgramSettings& settings_;
    std::function<void(const QString&)> showStatus_;
    AskStation ask_;
    bool on_ = false;
    bool connectionActive_ = false;
    std::unique_ptr<FrameSubmitter> submitter_;
    std::unique_ptr<SubmissionSink> sink_;
    std::shared_ptr<StatusRelay> relay_;
    std::shared_ptr<Finishing> finishing_;
};

}  // namespace norvane
