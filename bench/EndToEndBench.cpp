// The posting command as the user lives it, through Pellwick.dll and its COM surface, against a
// limit written by hand in the same process and the same rounds: from HandleEvent to the dialog
// ready for input (painted, the keyboard focus in it), and from the click on "Copy to Clipboard"
// to the post on the clipboard and the dialog gone (HandleEvent returning). The host is the
// in-memory host double, so what is measured is the plug-in, the system's windows and the
// clipboard. See bench/README.md.
#include "bench/BuilderCalls.h"
#include "bench/Seconds.h"
#include "host/PluginInterface.h"
#include "testing/ClipboardAccess.h"
#include "testing/HostDouble.h"
#include "testing/PostingDialogDriver.h"
#include "win/Error.h"
#include "win/ScopedCoInitialize.h"
#include "win/UniqueBstr.h"
#include "win/UniqueHandle.h"
#include "win/UniqueVariant.h"

#include <windows.h>
#include <objbase.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;
using pellwick::test_support::ClipboardAccess;
using pellwick::test_support::HostDouble;

namespace
{

constexpr CLSID kClsid = {0x1FFB8E4F, 0xA941, 0x4008, {0x82, 0x6D, 0xA6, 0x93, 0x20, 0x19, 0xD9, 0xE6}};
constexpr wchar_t kSettingsKey[] = L"Software\\Quorbeck Software\\Kelvadon\\Plugins\\Pellwick";
constexpr const wchar_t* kValueNames[2] = {L"Header", L"Footer"};
// What the rounds find stored, so that both windows open with the same texts.
constexpr const wchar_t* kStoredTexts[2] = {L"These are the discs I have for sale/trade:\r\n\r\n", L"PM me."};

using pellwick::bench::seconds;

// Thread messages of the watch: one posted after each paint (it comes before any later paint,
// so when it arrives with no paint left, everything has painted), and plain ones for measuring
// the watch's own cost.
constexpr UINT kAfterPaint = WM_APP + 0x51;
constexpr UINT kPlain = WM_APP + 0x52;

// The watch on the thread's message retrieval (WH_GETMESSAGE: only messages taken from the
// queue, never the sent ones, pass through it). It finds the window being opened at its first
// paint, stamps "ready" when that window has painted and holds the keyboard focus, and posts
// the click then, as the button posts BN_CLICKED.
struct Watch
{
    bool (*isTarget)(HWND) noexcept = nullptr;
    HWND (*buttonOf)(HWND) noexcept = nullptr;
    bool measuring = false; // the cost loops: checks made, nothing clicked
    HWND window = nullptr;
    double ready = 0;
    int retrievals = 0;
    int afterPaints = 0;
    int retrievalsToReady = 0;
    int afterPaintsToReady = 0;
};
Watch watch;

bool readyForInput(HWND window) noexcept
{
    const HWND focus = GetFocus();
    const bool painted = (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT) == 0;
    return window != nullptr && painted && focus != nullptr && (focus == window || IsChild(window, focus)) &&
           IsWindowVisible(window) && GetForegroundWindow() == window;
}

LRESULT CALLBACK onRetrieval(int code, WPARAM removal, LPARAM lParam) noexcept
{
    const MSG& message = *reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && removal == PM_REMOVE)
    {
        ++watch.retrievals;
        if (watch.measuring)
        {
            if (message.message == kAfterPaint)
            {
                static_cast<void>(readyForInput(watch.window));
            }
        }
        else if (watch.ready == 0 && message.message == WM_PAINT)
        {
            if (watch.window == nullptr && message.hwnd != nullptr)
            {
                const HWND root = GetAncestor(message.hwnd, GA_ROOT);
                watch.window = watch.isTarget(root) ? root : nullptr;
            }
            if (watch.window != nullptr)
            {
                ++watch.afterPaints;
                PostThreadMessageW(GetCurrentThreadId(), kAfterPaint, 0, 0);
            }
        }
        else if (watch.ready == 0 && message.message == kAfterPaint && readyForInput(watch.window))
        {
            watch.ready = seconds();
            watch.retrievalsToReady = watch.retrievals;
            watch.afterPaintsToReady = watch.afterPaints;
            // Clicked as the mouse clicks it: the button pressed, taking the focus, and released.
            PostMessageW(watch.buttonOf(watch.window), BM_CLICK, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}

// The watch's hook for as long as it lives.
class ScopedWatch
{
  public:
    ScopedWatch() : hook_(SetWindowsHookExW(WH_GETMESSAGE, onRetrieval, nullptr, GetCurrentThreadId()))
    {
        if (hook_ == nullptr)
        {
            throw pellwick::Error("Cannot watch the message queue");
        }
    }
    ScopedWatch(const ScopedWatch&) = delete;
    ScopedWatch& operator=(const ScopedWatch&) = delete;
    ~ScopedWatch()
    {
        UnhookWindowsHookEx(hook_);
    }

  private:
    HHOOK hook_;
};

// What the watch costs, measured in each round: a message retrieved through the hook, and an
// after-paint message (posted, retrieved, checked) that would not exist without the watch.
struct WatchCost
{
    double perRetrieval = 0;
    double perAfterPaint = 0;

    // The watch's share of a span with `retrievals` messages taken, `afterPaints` of them its own.
    double of(int retrievals, int afterPaints) const
    {
        return (retrievals - afterPaints) * perRetrieval + afterPaints * perAfterPaint;
    }
};

double timeMessages(UINT message, int count)
{
    MSG taken;
    const double start = seconds();
    for (int i = 0; i < count; ++i)
    {
        PostThreadMessageW(GetCurrentThreadId(), message, 0, 0);
        PeekMessageW(&taken, nullptr, message, message, PM_REMOVE);
    }
    return (seconds() - start) / count;
}

WatchCost measureWatch(HWND window)
{
    constexpr int kCount = 200;
    const double bare = timeMessages(kPlain, kCount);
    watch = Watch{};
    watch.measuring = true;
    watch.window = window;
    const ScopedWatch hooked;
    const double plain = timeMessages(kPlain, kCount);
    const double afterPaint = timeMessages(kAfterPaint, kCount);
    watch = Watch{};
    return {std::max(0.0, plain - bare), afterPaint};
}

// --- The limit: a bare window with the same controls, font and settings ---------------------

constexpr wchar_t kLimitClass[] = L"PellwickBench.Limit";
constexpr wchar_t kHostClass[] = L"PellwickBench.Host";
constexpr int kLimitCopyId = 104;

struct LimitCommand
{
    IKelvadonAPI* host = nullptr;
    const std::vector<pellwick::UniqueBstr>* wideIds = nullptr; // as the host takes them
    const std::string* post = nullptr; // the bytes to put on the clipboard, its null included
    HWND window = nullptr;
    HWND memos[2] = {};
    bool done = false;
    bool copied = false;
};
LimitCommand* g_limit = nullptr;

bool isLimitWindow(HWND window) noexcept
{
    return g_limit != nullptr && window == g_limit->window;
}

HWND limitButton(HWND window) noexcept
{
    return GetDlgItem(window, kLimitCopyId);
}

// The click: the host calls the builder must make, one write of the post into fresh global
// memory, and the clipboard set and closed. Written with the bare calls, not the product's
// clipboard code, since it is what that code is measured against.
void limitCopy(LimitCommand& command)
{
    // The click ends the command, copied or not: the loop waits for nothing else.
    command.done = true;
    const std::string& post = *command.post;
    pellwick::UniqueHglobal memory(GlobalAlloc(GMEM_MOVEABLE, post.size()));
    void* block = memory ? GlobalLock(memory.get()) : nullptr;
    if (block == nullptr)
    {
        return;
    }
    pellwick::bench::askForEveryProfile(*command.host, *command.wideIds);
    std::memcpy(block, post.data(), post.size());
    GlobalUnlock(memory.get());
    if (!OpenClipboard(command.window))
    {
        return;
    }
    EmptyClipboard();
    if (SetClipboardData(CF_TEXT, memory.get()) != nullptr)
    {
        memory.release(); // the clipboard's now
        command.copied = true;
    }
    CloseClipboard();
}

LRESULT CALLBACK limitWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kLimitCopyId &&
        g_limit != nullptr)
    {
        limitCopy(*g_limit);
        return 0;
    }
    if (message == WM_CLOSE)
    {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring readValue(HKEY key, const wchar_t* name)
{
    wchar_t buffer[1024];
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
    {
        return {};
    }
    buffer[bytes / sizeof(wchar_t)] = L'\0';
    return buffer;
}

std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The whole command at its limit: the host asked twice for the flagged list, the settings read,
// the window with its font and controls shown with the focus in the header, a message loop until
// the click has copied, the texts written back, everything freed.
bool runLimit(IKelvadonAPI& host, const std::vector<pellwick::UniqueBstr>& wideIds, const std::string& post)
{
    LimitCommand command;
    command.host = &host;
    command.wideIds = &wideIds;
    command.post = &post;
    g_limit = &command;
    struct LimitEnd
    {
        ~LimitEnd()
        {
            g_limit = nullptr;
        }
    } limitEnd;
    pellwick::UniqueVariant ids;
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(host.GetFlaggedProfileIds(ids.put())) || (ids.get().vt & VT_ARRAY) == 0 ||
        FAILED(SafeArrayGetLBound(ids.get().parray, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(ids.get().parray, 1, &upper)) || lower > upper)
    {
        return false;
    }
    {
        pellwick::UniqueVariant again;
        if (FAILED(host.GetFlaggedProfileIds(again.put())))
        {
            return false;
        }
    }
    pellwick::UniqueHkey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    {
        return false;
    }
    const std::wstring texts[2] = {readValue(key.get(), kValueNames[0]),
                                   readValue(key.get(), kValueNames[1])};
    const pellwick::UniqueHfont font(CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                                 DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Sans Serif"));
    RECT frame{0, 0, 554, 167};
    constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
    constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    command.window =
        CreateWindowExW(kExStyle, kLimitClass, L"Pellwick", kStyle, 485, 206, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (command.window == nullptr)
    {
        return false;
    }
    constexpr DWORD kMemo = WS_TABSTOP | WS_VSCROLL | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    struct Control
    {
        const wchar_t* className;
        const wchar_t* caption;
        int left, top, width, height;
        DWORD style, exStyle;
    } controls[] = {
        {L"STATIC", L"Post Header:", 8, 16, 62, 13, SS_LEFTNOWORDWRAP, 0},
        {L"EDIT", L"", 80, 8, 465, 57, kMemo, WS_EX_CLIENTEDGE},
        {L"STATIC", L"Post Footer:", 8, 80, 57, 13, SS_LEFTNOWORDWRAP, 0},
        {L"EDIT", L"", 80, 72, 465, 57, kMemo, WS_EX_CLIENTEDGE},
        {L"BUTTON", L"Copy to Clipboard", 424, 136, 123, 25, WS_TABSTOP | BS_PUSHBUTTON, 0},
        {L"BUTTON", L"Button1", 24, 136, 75, 25, WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    int id = 100;
    HWND created[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        const Control& c = controls[i];
        created[i] = CreateWindowExW(c.exStyle, c.className, c.caption, WS_CHILD | WS_VISIBLE | c.style,
                                     c.left, c.top, c.width, c.height, command.window,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id++)),
                                     GetModuleHandleW(nullptr), nullptr);
        SendMessageW(created[i], WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    }
    command.memos[0] = created[1];
    command.memos[1] = created[3];
    SetWindowTextW(command.memos[0], texts[0].c_str());
    SetWindowTextW(command.memos[1], texts[1].c_str());
    ShowWindow(command.window, SW_SHOWNORMAL);
    SetFocus(command.memos[0]);
    MSG message;
    while (!command.done && GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        if (!IsDialogMessageW(command.window, &message))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    const std::wstring stored[2] = {windowText(command.memos[0]), windowText(command.memos[1])};
    DestroyWindow(command.window);
    for (int i = 0; i < 2; ++i)
    {
        RegSetValueExW(key.get(), kValueNames[i], 0, REG_SZ, reinterpret_cast<const BYTE*>(stored[i].c_str()),
                       static_cast<DWORD>((stored[i].size() + 1) * sizeof(wchar_t)));
    }
    return command.copied;
}

// --- The rounds ---------------------------------------------------------------------------

// The user's stored header and footer, put back when the benchmark ends; the rounds store
// kStoredTexts.
class SavedSettings
{
  public:
    SavedSettings()
    {
        for (int i = 0; i < 2; ++i)
        {
            values_[i] = read(kValueNames[i]);
        }
    }
    SavedSettings(const SavedSettings&) = delete;
    SavedSettings& operator=(const SavedSettings&) = delete;
    ~SavedSettings()
    {
        for (int i = 0; i < 2; ++i)
        {
            if (values_[i])
            {
                write(kValueNames[i], *values_[i]);
            }
            else
            {
                RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kValueNames[i]);
            }
        }
    }

    static void write(const wchar_t* name, const std::wstring& text)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_SZ, text.c_str(),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

  private:
    static std::optional<std::wstring> read(const wchar_t* name)
    {
        DWORD size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS)
        {
            return std::nullopt;
        }
        std::wstring text(size / sizeof(wchar_t), L'\0');
        if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
            ERROR_SUCCESS)
        {
            return std::nullopt;
        }
        text.resize(size / sizeof(wchar_t) > 0 ? size / sizeof(wchar_t) - 1 : 0);
        return text;
    }

    std::optional<std::wstring> values_[2];
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The half-width of the range against the median, in per cent.
double spread(const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return (*high - *low) / 2 / median(values) * 100;
}

// One timed command: from its start to ready, from ready to its end, the watch's share of each
// taken out (and given).
struct Times
{
    double toReady = 0;
    double toEnd = 0;
    double watchToReady = 0;
    double watchToEnd = 0;
};

// The host's main window, active when the user picks the menu item; set by run().
HWND g_hostWindow = nullptr;

// Before each command, outside its figures: the host's window active again and everything the
// last command left in the queue (the host's window repainting) handled.
void settleHost()
{
    SetForegroundWindow(g_hostWindow);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

template <class Run> std::optional<Times> timed(const Watch& target, Run run, const WatchCost& cost)
{
    ClipboardAccess().empty();
    settleHost();
    watch = target;
    const ScopedWatch hooked;
    const double start = seconds();
    if (!run() || watch.ready == 0)
    {
        return std::nullopt;
    }
    const double end = seconds();
    Times times;
    times.watchToReady = cost.of(watch.retrievalsToReady, watch.afterPaintsToReady);
    times.watchToEnd =
        cost.of(watch.retrievals - watch.retrievalsToReady, watch.afterPaints - watch.afterPaintsToReady);
    times.toReady = watch.ready - start - times.watchToReady;
    times.toEnd = end - watch.ready - times.watchToEnd;
    return times;
}

// A window class as the product registers the dialog's.
WNDCLASSEXW dialogLikeClass(WNDPROC windowProc, const wchar_t* name)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return windowClass;
}

// Registering and unregistering the dialog's window class, as the product does for each command.
double classCost()
{
    constexpr int kCount = 10;
    const WNDCLASSEXW windowClass = dialogLikeClass(DefWindowProcW, L"PellwickBench.ClassCost");
    const double start = seconds();
    for (int i = 0; i < kCount; ++i)
    {
        RegisterClassExW(&windowClass);
        UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
    }
    return (seconds() - start) / kCount;
}

int run(const char* dllPath)
{
    pellwick::UniqueModule module(LoadLibraryA(dllPath));
    if (!module)
    {
        std::fprintf(stderr, "cannot load %s\n", dllPath);
        return 1;
    }
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    ComPtr<IKelvadonPlugin> plugin;
    if (getClassObject == nullptr || FAILED(getClassObject(kClsid, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin))))
    {
        std::fprintf(stderr, "no plug-in object\n");
        return 1;
    }
    const WNDCLASSEXW limitClass = dialogLikeClass(limitWindowProc, kLimitClass);
    if (RegisterClassExW(&limitClass) == 0)
    {
        std::fprintf(stderr, "cannot register the limit's window class\n");
        return 1;
    }
    const WNDCLASSEXW hostClass = dialogLikeClass(DefWindowProcW, kHostClass);
    const pellwick::UniqueHandle<HWND, pellwick::FreeWith<DestroyWindow>> hostWindow(
        RegisterClassExW(&hostClass) == 0
            ? nullptr
            : CreateWindowExW(0, kHostClass, L"Kelvadon", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!hostWindow)
    {
        std::fprintf(stderr, "cannot create the host's window\n");
        return 1;
    }
    g_hostWindow = hostWindow.get();
    const SavedSettings saved;
    for (int i = 0; i < 2; ++i)
    {
        SavedSettings::write(kValueNames[i], kStoredTexts[i]);
    }

    std::printf("%9s  %-25s  %-25s  %9s  %9s  %9s\n", "flagged", "HandleEvent to ready",
                "click to copied, closed", "watch ms", "class ms", "post");
    std::printf("%9s  %7s %7s %9s  %7s %7s %9s  %9s  %9s  %9s\n", "IDs", "ms", "limit", "ratio", "ms",
                "limit", "ratio", "open/clk", "reg+unreg", "MiB");
    for (const size_t count : {size_t{10}, size_t{1000}, size_t{100000}})
    {
        auto host = HostDouble::create();
        host->setRecording(false);
        std::vector<std::wstring> ids;
        std::vector<pellwick::UniqueBstr> wideIds;
        for (size_t i = 0; i < count; ++i)
        {
            ids.push_back(L"0" + std::to_wstring(7'000'000'000'000ULL + i * 7919));
            wideIds.push_back(pellwick::UniqueBstr::from(ids.back()));
            host->addProfile(ids.back(), {.title = L"The Third Man " + std::to_wstring(i),
                                          .titleSuffix = i % 3 == 0 ? L"Special Edition" : L"",
                                          .aspectRatio = L"1.33",
                                          .releaseDate = 30000.0 + static_cast<double>(i % 15000),
                                          .fullFrame = true,
                                          .regions = {true, i % 2 == 0},
                                          .dvd = true});
        }
        host->setFlaggedIds(ids);
        if (FAILED(plugin->Load(host.Get())))
        {
            std::fprintf(stderr, "Load failed\n");
            return 1;
        }
        const Watch productWatch{.isTarget = pellwick::test_support::isPostingDialog,
                                 .buttonOf = pellwick::test_support::copyButtonOf};
        const auto product = [&] {
            pellwick::UniqueVariant item;
            item.get().vt = VT_I4;
            item.get().lVal = 1;
            return SUCCEEDED(plugin->HandleEvent(pellwick::host::kMenuEvent, item.get()));
        };
        // A first command, untimed, warms the product and gives the post's bytes for the limit.
        if (!timed(productWatch, product, WatchCost{}))
        {
            std::fprintf(stderr, "HandleEvent failed or the dialog never became ready\n");
            return 1;
        }
        std::string post;
        {
            ClipboardAccess clipboard;
            if (const auto text = clipboard.textBlock())
            {
                post.assign(text->data(), text->size());
            }
        }
        if (post.empty())
        {
            std::fprintf(stderr, "no post on the clipboard\n");
            return 1;
        }
        const Watch limitWatch{.isTarget = isLimitWindow, .buttonOf = limitButton};
        const auto limit = [&] { return runLimit(*host.Get(), wideIds, post); };
        constexpr int kRounds = 15;
        std::vector<double> openRatio, clickRatio, open, openLimit, click, clickLimit, watchOpen, watchClick,
            classes;
        for (int round = -1; round < kRounds; ++round) // round -1 warms the limit, untimed
        {
            const WatchCost cost = measureWatch(nullptr);
            std::optional<Times> mine, least;
            for (int turn = 0; turn < 2; ++turn)
            {
                if ((turn == 0) == (round % 2 == 0))
                {
                    mine = timed(productWatch, product, cost);
                }
                else
                {
                    least = timed(limitWatch, limit, cost);
                }
            }
            if (!mine || !least)
            {
                std::fprintf(stderr, "a command did not become ready or failed\n");
                return 1;
            }
            if (round < 0)
            {
                continue;
            }
            open.push_back(mine->toReady * 1e3);
            openLimit.push_back(least->toReady * 1e3);
            click.push_back(mine->toEnd * 1e3);
            clickLimit.push_back(least->toEnd * 1e3);
            openRatio.push_back(mine->toReady / least->toReady);
            clickRatio.push_back(mine->toEnd / least->toEnd);
            watchOpen.push_back(mine->watchToReady * 1e3);
            watchClick.push_back(mine->watchToEnd * 1e3);
            classes.push_back(classCost() * 1e3);
        }
        plugin->Unload();
        std::printf("%9zu  %7.2f %7.2f %5.2fx%2.0f%%  %7.2f %7.2f %5.2fx%2.0f%%  %4.2f/%4.2f  %9.3f  %9.2f\n",
                    count, median(open), median(openLimit), median(openRatio), spread(openRatio),
                    median(click), median(clickLimit), median(clickRatio), spread(clickRatio),
                    median(watchOpen), median(watchClick), median(classes),
                    static_cast<double>(post.size()) / (1024.0 * 1024.0));
        std::fflush(stdout);
    }
    ClipboardAccess().empty();
    UnregisterClassW(kLimitClass, GetModuleHandleW(nullptr));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: end_to_end_bench PELLWICK.DLL\n");
        return 2;
    }
    const pellwick::ScopedCoInitialize com(pellwick::ScopedCoInitialize::OnFailure::tolerate);
    if (FAILED(com.result()))
    {
        return 1;
    }
    int result = 1;
    try
    {
        result = run(argv[1]);
    }
    catch (const pellwick::Error& e)
    {
        std::fprintf(stderr, "%s\n", e.message().c_str());
    }
    return result;
}
