#pragma once

#include <cstdint>
#include <functional>

#include <QObject>

#include "decoder/record_sink.h"

namespace norvane {

class RefreshThrottle;

// The window's panel, navigator and chart following a live load's records,
// as one of the window's sinks: the panel is refreshed at most once per
// screen frame, the chart a few times a second and never for more than a
// fifth of the time; what waits is shown when the load ends. A load of
// files is shown by the open command when it ends.
class LiveViewUpdates : public QObject, public RecordSink {
public:
    // `showNewRecords` moves the navigator on to new records (and the panel
    // with it); `redrawChart` draws the chart again.
    LiveViewUpdates(std::function<void()> showNewRecords, std::function<void()> redrawChart, QObject* parent);

    void loadStarted(const TelemetryState& state, LoadKind kind) override;
    bool recordsFinal(TelemetryState& state, std::int32_t first, std::int32_t last) override;
    bool loadEnded(TelemetryState& state) override;

private:
    void RefreshPanel();
    void RedrawChart();

    const std::function<void()> showNewRecords_;
    const std::function<void()> redrawChart_;
    RefreshThrottle* panel_;
    RefreshThrottle* chart_;
    bool live_ = false;
    std::int32_t latest_ = 0;   // the last record final
    std::int32_t shown_ = 0;    // on the panel and the navigator
    std::int32_t charted_ = 0;
};

}  // namespace norvane
