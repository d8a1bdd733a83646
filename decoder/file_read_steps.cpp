#include "file_read_steps.h"

#include <memory>

namespace norvane {

ReadResult ReadFileWithWindowSteps(const std::string& path, FileKinds kinds, WindowOps& window,
                                   const std::function<ReadResult(ByteSource&)>& read)
{
    window.SetBusyPointer();
    std::error_code openError;
    const std::unique_ptr<FdSource> source = FdSource::Open(path, kinds, openError);
    if (!source) {
        window.SetNormalPointer();
        return {ReadEnd::NotOpened, openError};
    }
    const ReadResult result = read(*source);
    window.SetNormalPointer();
    // A stopped read belongs to a load that no longer wants the window's steps.
    if (result.end != ReadEnd::Stopped) {
        window.SelectField(3);
        window.RefreshNavigator();
    }
    return result;
}

}  // namespace norvane
