// A host whose session ends while the posting dialog is open, as Windows ends one: the dialog
// is asked with WM_QUERYENDSESSION and told with WM_ENDSESSION, and the process ends as soon as
// that returns. Run by InjectedFailureTest, which reads the stored settings afterwards.
//
//   session_end_host MODE
//     exit, terminate: ExitProcess or TerminateProcess right after WM_ENDSESSION (TRUE)
//     failing-write:   the same, with every settings write of the plug-in failing
//     goes-on:         the host goes on after WM_ENDSESSION (TRUE) and closes the dialog
//     called-off:      WM_ENDSESSION (FALSE), then more typing and the close box
//   Exit code: the plug-in's settings writes so far (RegSetValueEx calls); 90 an error box was
//   shown, 91 the end of the session was refused, 92 a write when the end was called off, 93
//   the host could not set up, 94 the command failed.
#include "ModuleUnderTest.h"

#include "host/PluginInterface.h"
#include "testing/HostDouble.h"
#include "tests/support/FailingImports.h"

#include <windows.h>
#include <wrl/client.h>

#include <string>

namespace
{

using Microsoft::WRL::ComPtr;
using pellwick::tests::Import;
using pellwick::tests::ScopedFailingImports;

constexpr char kDialogClass[] = "Pellwick.TfrmMain";

std::string mode;
ScopedFailingImports* writes = nullptr;

void typeText(HWND box, const char* text)
{
    SendMessageA(box, EM_SETSEL, 0, -1);
    SendMessageA(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
{
    static bool done = false;
    HWND box = FindWindowA("#32770", "Pellwick");
    if (box != nullptr && IsWindowVisible(box))
    {
        ExitProcess(90);
    }
    HWND dialog = FindWindowA(kDialogClass, nullptr);
    if (done || dialog == nullptr || !IsWindowVisible(dialog) || !IsWindowEnabled(dialog))
    {
        return;
    }
    done = true;
    HWND header = FindWindowExA(dialog, nullptr, "Edit", nullptr);
    HWND footer = FindWindowExA(dialog, header, "Edit", nullptr);
    typeText(header, "Typed header");
    typeText(footer, "Typed footer");
    if (SendMessageA(dialog, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) == FALSE)
    {
        ExitProcess(91);
    }
    if (mode == "called-off")
    {
        SendMessageA(dialog, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
        if (writes->calls() != 0)
        {
            ExitProcess(92);
        }
        typeText(header, "Typed header after the end was called off");
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    if (mode == "failing-write")
    {
        writes->failFrom(pellwick::tests::fromCall(1));
    }
    SendMessageA(dialog, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    const UINT written = writes->calls();
    if (mode == "terminate")
    {
        TerminateProcess(GetCurrentProcess(), written);
    }
    else if (mode == "goes-on")
    {
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    ExitProcess(written);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        return 93;
    }
    mode = argv[1];
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    {
        return 93;
    }
    pellwick::tests::LoadedModule module(pellwick::tests::dllPath());
    ComPtr<IClassFactory> factory;
    ComPtr<IKelvadonPlugin> plugin;
    const ComPtr<pellwick::test_support::HostDouble> host = pellwick::test_support::HostDouble::create();
    host->addProfile(L"ID1", {.title = L"Title ID1"});
    host->setFlaggedIds({L"ID1"});
    if (module.handle == nullptr ||
        module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)) != S_OK ||
        factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin)) != S_OK || plugin->Load(host.Get()) != S_OK)
    {
        return 93;
    }
    ScopedFailingImports counting(module.handle, {Import::RegSetValueExA, Import::RegSetValueExW},
                                  pellwick::tests::kNever);
    writes = &counting;
    SetTimer(nullptr, 0, 20, &tick);
    VARIANT one;
    one.vt = VT_I4;
    one.lVal = 1;
    if (plugin->HandleEvent(100, one) != S_OK)
    {
        return 94;
    }
    return static_cast<int>(counting.calls());
}
