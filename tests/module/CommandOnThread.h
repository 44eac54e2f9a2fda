// The posting command run on a thread of the host's own that ends right after it: the way a
// host's worker thread throws inside the module and leaves.
#pragma once

#include "host/PluginInterface.h"
#include "tests/support/ScopedThread.h"
#include "tests/support/TakeErrorInfo.h"
#include "win/ScopedCoInitialize.h"

#include <windows.h>

#include <string>

namespace pellwick::tests
{

struct CommandOutcome
{
    HRESULT result = E_UNEXPECTED;
    std::wstring description; // of the error information the command left on its thread
};

// Runs the menu command (item 1) on a new thread with COM initialised and waits for the thread
// to end.
inline CommandOutcome postingCommandOnNewThread(IKelvadonPlugin& plugin)
{
    CommandOutcome outcome;
    {
        ScopedThread worker([&] {
            const ScopedCoInitialize com(ScopedCoInitialize::OnFailure::tolerate);
            VARIANT one{};
            one.vt = VT_I4;
            one.lVal = 1;
            outcome.result = plugin.HandleEvent(100, one);
            outcome.description = takeErrorInfo().description;
        });
    }
    return outcome;
}

} // namespace pellwick::tests
