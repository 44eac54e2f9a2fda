// Pellwick.dll loaded, used and freed again and again, as by a host that frees unused libraries:
// the process keeps none of its TLS indexes or heap, and every load works (the posts exactly).
// Every load throws inside the module: the C++ runtime takes what it keeps for a thread's
// exceptions on the first throw, not at load.
#include "CommandOnThread.h"
#include "ModuleUnderTest.h"
#include "UiDriver.h"

#include "host/PluginInterface.h"
#include "testing/ClipboardAccess.h"
#include "testing/HostDouble.h"
#include "tests/support/ScopedThread.h"
#include "tests/support/TakeErrorInfo.h"
#include "win/ScopedCoInitialize.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using Microsoft::WRL::ComPtr;
using pellwick::test_support::HostDouble;
using pellwick::tests::LoadedModule;

constexpr int kLoads = 2000;
// Every load makes, loads, unloads and releases an object and runs the command once with the
// host's first question failing (an exception thrown inside the module and caught at its COM
// edge); every tenth posts through the dialog too, the first and the last included (a cycle with
// a post takes about 70 ms under Wine, one without about 30 ms).
constexpr int kPostEvery = 10;
constexpr HRESULT kLocked = static_cast<HRESULT>(0x8004AB02);
// Loads before the first count: Wine's first windows, fonts and clipboard take what they keep.
constexpr int kWarmUpLoads = 20;
constexpr int kTlsCheckEvery = 100;

// What the process holds that a load could leave behind.
struct ProcessResources
{
    int tlsIndexes = 0;
    int handles = 0;
    std::int64_t heapBytes = 0;
};

// TLS indexes in use, from the free ones: every index that TlsAlloc still gives, given back.
int tlsIndexesInUse()
{
    constexpr int kIndexes = TLS_MINIMUM_AVAILABLE + 1024; // Windows' 64 plus its expansion
    DWORD taken[kIndexes];
    int free = 0;
    while (free < kIndexes && (taken[free] = TlsAlloc()) != TLS_OUT_OF_INDEXES)
    {
        ++free;
    }
    for (int i = 0; i < free; ++i)
    {
        TlsFree(taken[i]);
    }
    return kIndexes - free;
}

// Open handles, each value tried (GetProcessHandleCount reads 0 under Wine).
int openHandles()
{
    int open = 0;
    for (std::uintptr_t value = 4; value < 0x40000; value += 4)
    {
        DWORD flags = 0;
        open += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    }
    return open;
}

// Bytes in use in every heap of the process, the C runtime's included.
std::int64_t heapBytesInUse()
{
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    std::int64_t bytes = 0;
    for (DWORD i = 0; i < count && i < 64; ++i)
    {
        if (!HeapLock(heaps[i]))
        {
            continue;
        }
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
        {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
            {
                bytes += entry.cbData;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

ProcessResources processResources()
{
    return {tlsIndexesInUse(), openHandles(), heapBytesInUse()};
}

// Clicks "Copy to Clipboard" as soon as the posting dialog is shown: a hook on this thread's
// window messages sees it shown and posts the click to the modal loop.
int dialogsShown = 0;
LRESULT CALLBACK copyWhenShown(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    char className[32] = {};
    if (code == HC_ACTION && message->message == WM_SHOWWINDOW && message->wParam != FALSE &&
        GetClassNameA(message->hwnd, className, sizeof className) > 0 &&
        std::string(className) == "Pellwick.TfrmMain")
    {
        ++dialogsShown;
        if (HWND copy = FindWindowExA(message->hwnd, nullptr, "Button", "Copy to Clipboard"))
        {
            PostMessageA(copy, BM_CLICK, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A bound on each command: a dialog still open then is closed, and the run fails.
bool dialogTimedOut = false;
void CALLBACK closeTheDialog(HWND, UINT, UINT_PTR, DWORD)
{
    if (HWND dialog = FindWindowA("Pellwick.TfrmMain", nullptr))
    {
        dialogTimedOut = true;
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

// The post for one profile titled "Title ID1" with the dialog's initial header and footer.
const std::string kExpectedPost =
    "[DIV][DIVLEFT][DVDIMG UPC=\"ID1\" LOCALITY=\"0\"/][/DIVLEFT][DIVLEFT MARGIN=\"10px\"][FONT "
    "COLOR=\"Navy\"][B]Title ID1[/B][/FONT][/DIVLEFT][BR][BR][DIVLEFT MARGIN=\"10px\"]All "
    "Regions[/DIVLEFT][BR][DIVLEFT MARGIN=\"10px\"]Released: 12/30/1899[/DIVLEFT][BR][DIVLEFT "
    "MARGIN=\"10px\"][/DIVLEFT][BR][BR][DIVLEFT MARGIN=\"10px\"][/DIVLEFT][BR][/DIV]\r";

TEST(LoadLoop, EveryLoadWorksAndTheProcessKeepsNothingOfIt)
{
    // The dialog's initial header and footer: no stored settings.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quorbeck Software\\Kelvadon\\Plugins\\Pellwick");
    const ComPtr<HostDouble> host = HostDouble::create();
    host->addProfile(L"ID1", {.title = L"Title ID1"});
    host->setFlaggedIds({L"ID1"});
    host->setRecording(false);
    host->failOn(HostDouble::Op::GetFlaggedProfileIds, kLocked, L"Catalogue locked.", 1);
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, &copyWhenShown, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    VARIANT one{};
    one.vt = VT_I4;
    one.lVal = 1;

    ProcessResources warm;
    std::string firstPost;
    int posts = 0;
    int wrongPosts = 0;
    int firstWrongLoad = 0;
    int failedCommands = 0;
    int wrongErrors = 0;
    int firstWrongErrorLoad = 0;
    const DWORD start = GetTickCount();
    for (int load = 1; load <= kLoads; ++load)
    {
        {
            LoadedModule module(pellwick::tests::dllPath());
            ASSERT_NE(module.handle, nullptr) << "load " << load;
            ComPtr<IClassFactory> factory;
            ASSERT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK)
                << "load " << load;
            ComPtr<IKelvadonPlugin> plugin;
            ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin)), S_OK) << "load " << load;
            factory.Reset();
            ASSERT_EQ(plugin->Load(host.Get()), S_OK) << "load " << load;
            host->resetCallCounts();
            ASSERT_EQ(plugin->HandleEvent(100, one), kLocked) << "load " << load;
            ++failedCommands;
            if (pellwick::tests::takeErrorInfo().description != L"Catalogue locked")
            {
                wrongErrors += 1;
                firstWrongErrorLoad = firstWrongErrorLoad != 0 ? firstWrongErrorLoad : load;
            }
            if (load == 1 || load % kPostEvery == 0 || load == kLoads)
            {
                pellwick::test_support::setClipboardText("before");
                const UINT_PTR bound = SetTimer(nullptr, 0, 10000, &closeTheDialog);
                const HRESULT posted = plugin->HandleEvent(100, one);
                KillTimer(nullptr, bound);
                ASSERT_EQ(posted, S_OK) << "load " << load;
                ASSERT_FALSE(dialogTimedOut) << "load " << load << ": the dialog did not close by its copy";
                ++posts;
                const std::string post = pellwick::test_support::clipboardText();
                if (load == 1)
                {
                    firstPost = post;
                }
                if (post != firstPost || post == "before")
                {
                    wrongPosts += 1;
                    firstWrongLoad = firstWrongLoad != 0 ? firstWrongLoad : load;
                }
            }
            ASSERT_EQ(plugin->Unload(), S_OK) << "load " << load;
            plugin.Reset();
            ASSERT_EQ(module.canUnloadNow(), S_OK) << "load " << load;
        }
        ASSERT_EQ(GetModuleHandleW(pellwick::tests::dllPath().c_str()), nullptr)
            << "load " << load << " stayed";
        if (load == kWarmUpLoads)
        {
            warm = processResources();
        }
        // A TLS index kept by each load shows here long before the process runs out of them
        // (after about a thousand loads), when a load can no longer throw and the process dies.
        if (load > kWarmUpLoads && load % kTlsCheckEvery == 0)
        {
            const int kept = tlsIndexesInUse() - warm.tlsIndexes;
            ASSERT_EQ(kept, 0) << "load " << load << ": " << kept << " more TLS indexes in use than at load "
                               << kWarmUpLoads;
        }
    }
    const DWORD elapsed = GetTickCount() - start;
    const ProcessResources after = processResources();
    UnhookWindowsHookEx(hook);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quorbeck Software\\Kelvadon\\Plugins\\Pellwick");

    constexpr int kCounted = kLoads - kWarmUpLoads;
    std::printf("%d loads in %lu ms; over the last %d: TLS indexes %+d, handles %+d, heap %+lld bytes\n",
                kLoads, elapsed, kCounted, after.tlsIndexes - warm.tlsIndexes, after.handles - warm.handles,
                static_cast<long long>(after.heapBytes - warm.heapBytes));
    EXPECT_EQ(dialogsShown, posts);
    EXPECT_EQ(posts, kLoads / kPostEvery + 1);
    EXPECT_EQ(wrongPosts, 0) << "first at load " << firstWrongLoad;
    EXPECT_EQ(failedCommands, kLoads);
    EXPECT_EQ(wrongErrors, 0) << "the host's error text lost, first at load " << firstWrongErrorLoad;
    EXPECT_EQ(firstPost, kExpectedPost);
    EXPECT_EQ(pellwick::test_support::clipboardText(), kExpectedPost) << "the last load's post";
    EXPECT_EQ(after.tlsIndexes, warm.tlsIndexes);
    // One handle a load stays: the semaphore of libgcc's frame registry (the DWARF unwinder's
    // list of modules), made when the module's exception tables are registered at load and out
    // of reach of any call. Any other handle left behind shows as more than one a load.
    EXPECT_LE(after.handles - warm.handles, kCounted);
    EXPECT_LE(after.heapBytes - warm.heapBytes, 16 * 1024) << "less than 9 bytes a load";
    EXPECT_EQ(host->refCount(), 1u);
    EXPECT_EQ(host->liveProfiles(), 0);
}

// With no TLS index free the module refuses to load, as a system call would fail, leaves nothing
// of the refused loads behind, and loads again once an index is free.
TEST(LoadLoop, WithoutAFreeTlsIndexTheLoadIsRefusedCleanly)
{
    constexpr int kRefusedLoads = 200;
    constexpr int kWarmUp = 10;
    const int indexesBefore = tlsIndexesInUse();
    std::vector<DWORD> taken;
    for (DWORD index = TlsAlloc(); index != TLS_OUT_OF_INDEXES; index = TlsAlloc())
    {
        taken.push_back(index);
    }
    ASSERT_FALSE(taken.empty());
    ProcessResources warm;
    int refused = 0;
    for (int load = 1; load <= kRefusedLoads; ++load)
    {
        {
            LoadedModule module(pellwick::tests::dllPath());
            refused += module.handle == nullptr ? 1 : 0;
        }
        ASSERT_EQ(GetModuleHandleW(pellwick::tests::dllPath().c_str()), nullptr)
            << "load " << load << " stayed";
        if (load == kWarmUp)
        {
            warm = {0, openHandles(), heapBytesInUse()};
        }
    }
    const ProcessResources after{0, openHandles(), heapBytesInUse()};
    for (DWORD index : taken)
    {
        TlsFree(index);
    }
    EXPECT_EQ(refused, kRefusedLoads);
    EXPECT_EQ(tlsIndexesInUse(), indexesBefore);
    // The libgcc frame registry's semaphore, as in every load (above).
    EXPECT_LE(after.handles - warm.handles, kRefusedLoads - kWarmUp);
    EXPECT_LE(after.heapBytes - warm.heapBytes, 2 * 1024)
        << "the runtime's emergency buffer is about 19 KB a load";

    LoadedModule module(pellwick::tests::dllPath());
    ASSERT_NE(module.handle, nullptr) << "with an index free again";
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
}

// Threads of the host's that throw inside the module (a command whose host call fails) and end
// while it stays loaded: each takes its exception state with it.
TEST(LoadLoop, AThreadThatThrowsInsideTheModuleLeavesNothingWhenItEnds)
{
    constexpr int kThreads = 1000;
    constexpr int kWarmUp = 20;
    const ComPtr<HostDouble> host = HostDouble::create();
    host->setRecording(false);
    host->failOn(HostDouble::Op::GetFlaggedProfileIds, kLocked, L"Catalogue locked.");
    LoadedModule module(pellwick::tests::dllPath());
    ASSERT_NE(module.handle, nullptr);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
    ComPtr<IKelvadonPlugin> plugin;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin)), S_OK);
    ASSERT_EQ(plugin->Load(host.Get()), S_OK);

    ProcessResources warm;
    int failedCommands = 0;
    int wrongErrors = 0;
    for (int thread = 1; thread <= kThreads; ++thread)
    {
        const auto [result, description] = pellwick::tests::postingCommandOnNewThread(*plugin.Get());
        failedCommands += result == kLocked ? 1 : 0;
        wrongErrors += description != L"Catalogue locked" ? 1 : 0;
        if (thread == kWarmUp)
        {
            warm = processResources();
        }
    }
    const ProcessResources after = processResources();
    std::printf("%d threads: TLS indexes %+d, handles %+d, heap %+lld bytes\n", kThreads - kWarmUp,
                after.tlsIndexes - warm.tlsIndexes, after.handles - warm.handles,
                static_cast<long long>(after.heapBytes - warm.heapBytes));
    EXPECT_EQ(failedCommands, kThreads);
    EXPECT_EQ(wrongErrors, 0);
    EXPECT_EQ(after.tlsIndexes, warm.tlsIndexes);
    EXPECT_EQ(after.handles, warm.handles);
    EXPECT_LE(after.heapBytes - warm.heapBytes, 2 * 1024) << "a thread's state kept is 8 bytes";
    EXPECT_EQ(plugin->Unload(), S_OK);
}

} // namespace
