#pragma once

#include <string>

namespace norvane {

// What the decoding core asks of the window. Every operation does nothing by
// default, so the core runs without a display (command-line tool, tests,
// fuzzer, benchmarks).
class WindowOps {
public:
    virtual ~WindowOps() = default;

    virtual void SetBusyPointer() {}
    virtual void SetNormalPointer() {}
    // A COM beacon frame for the frame log; FrameLogLine makes its line. The
    // parts come separately so that a caller without a log builds nothing.
    virtual void AddFrameLogLine(int /*frameLength*/, const std::string& /*frameHex*/) {}
    virtual void SetPacketTitle(const std::string& /*title*/) {}
    // Selects a field exactly as a click on its selector does, then sets the
    // selector on.
    virtual void SelectField(int /*field*/) {}
    // Sets the navigator's range to RecordCount and shows the record under it.
    virtual void RefreshNavigator() {}
    virtual void ShowInformation(const std::string& /*text*/) {}
    virtual void SetFieldCaption(int /*field*/, const std::string& /*caption*/) {}
    virtual void SetFieldUnit(int /*field*/, const std::string& /*unit*/) {}
};

}  // namespace norvane
