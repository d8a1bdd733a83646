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

// Passes every operation on to another window's operations: the base of what
// stands between the core and the window to see some of them on the way.
class WindowOpsRelay : public WindowOps {
public:
    explicit WindowOpsRelay(WindowOps& window) : window_(window) {}

    void SetBusyPointer() override { window_.SetBusyPointer(); }
    void SetNormalPointer() override { window_.SetNormalPointer(); }
    void AddFrameLogLine(int frameLength, const std::string& frameHex) override
    {
        window_.AddFrameLogLine(frameLength, frameHex);
    }
    void SetPacketTitle(const std::string& title) override { window_.SetPacketTitle(title); }
    void SelectField(int field) override { window_.SelectField(field); }
    void RefreshNavigator() override { window_.RefreshNavigator(); }
    void ShowInformation(const std::string& text) override { window_.ShowInformation(text); }
    void SetFieldCaption(int field, const std::string& caption) override { window_.SetFieldCaption(field, caption); }
    void SetFieldUnit(int field, const std::string& unit) override { window_.SetFieldUnit(field, unit); }

protected:
    WindowOps& window_;
};

}  // namespace norvane
