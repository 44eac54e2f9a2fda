// Pellwick.dll in this process while the system calls under it fail, one named call at a time,
// through its import address table: the posting command opens the dialog, copies and closes it,
// and each failure ends in a clear word, with nothing lost and nothing left behind.
#include "CommandOnThread.h"
#include "ModuleUnderTest.h"
#include "UiDriver.h"

#include "host/PluginInterface.h"
#include "testing/ClipboardAccess.h"
#include "testing/HostDouble.h"
#include "tests/support/FailingImports.h"
#include "tests/support/HostFloatingPoint.h"
#include "tests/support/ScopedThread.h"
#include "tests/support/TakeErrorInfo.h"
#include "win/ScopedCoInitialize.h"
#include "win/Text.h"
#include "win/UniqueBstr.h"
#include "win/UniqueHandle.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Microsoft::WRL::ComPtr;
using pellwick::test_support::HostDouble;
using pellwick::tests::FailAt;
using pellwick::tests::fromCall;
using pellwick::tests::Import;
using pellwick::tests::LoadedModule;
using pellwick::tests::onCall;
using pellwick::tests::ScopedFailingImports;

constexpr char kSettingsKey[] = "Software\\Quorbeck Software\\Kelvadon\\Plugins\\Pellwick";
constexpr char kDialogClass[] = "Pellwick.TfrmMain";
constexpr char kInitialHeader[] = "These are the discs I have for sale/trade:\r\n\r\n";
constexpr char kStoredHeader[] = "Stored header\r\n";
constexpr char kStoredFooter[] = "Stored footer";
constexpr char kEditedHeader[] = "Edited header";
constexpr char kEditedFooter[] = "Edited footer";
constexpr char kOutOfMemory[] = "Out of memory.";
constexpr char kHeaderNotWritten[] = "Failed to set data for 'Header'";
constexpr char kBefore[] = "before";
constexpr char kNone[] = "(none)";

// The system's text for a Win32 error, as the error display shows it after a step's name.
std::string systemText(DWORD error)
{
    pellwick::UniqueLocalMemory<char*> buffer;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<char*>(buffer.put()), 0, nullptr);
    std::string text = buffer ? buffer.get() : "";
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
    {
        text.pop_back();
    }
    return text;
}

std::string failedStep(const char* step, DWORD error)
{
    return std::string(step) + ": " + systemText(error) + ".";
}

// The stored settings, read and written by this program (whose imports are its own).
void storeSetting(const char* name, const std::string& value)
{
    pellwick::UniqueHkey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

std::string storedSetting(const char* name)
{
    char data[4096] = {};
    DWORD size = sizeof data - 1;
    if (RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS)
    {
        return kNone;
    }
    return data;
}

std::string windowText(HWND window)
{
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Replaces a box's whole text as typing does: the box counts as changed by the user.
void typeText(HWND box, const char* text)
{
    SendMessageA(box, EM_SETSEL, 0, -1);
    SendMessageA(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

// The clipboard's CF_LOCALE, or 0 when it has none.
LCID clipboardLocale()
{
    return pellwick::test_support::ClipboardAccess().locale().value_or(0);
}

bool dialogClassRegistered(HMODULE module)
{
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    return GetClassInfoExA(module, kDialogClass, &info) != FALSE;
}

// When a row's failure starts.
enum class Phase
{
    command, // with the menu event
    click,   // just before "Copy to Clipboard" is clicked
    close,   // just before the dialog is closed with its close box
};

// Drives the dialog from a thread timer inside the modal loops: answers every error box with OK
// and keeps its text; at its first sight of the dialog it may edit both memos and clicks "Copy
// to Clipboard" once; a dialog still there after that is closed with the close box. Bounded:
// a dialog that neither closes nor answers is reported and destroyed.
class Driver
{
  public:
    struct Script
    {
        bool copy = true;
        bool edit = false;
        std::function<void()> atClick = [] {};
        std::function<void()> atClose = [] {};
        // Once more, after the first click failed: nothing by default (the dialog is closed).
        std::function<bool()> clickAgain = [] { return false; };
        std::function<void(HWND dialog)> atFirstSight = [](HWND) {};
    };

    explicit Driver(Script script) : script_(std::move(script))
    {
        active_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &Driver::tick);
    }
    ~Driver()
    {
        KillTimer(nullptr, timer_);
        active_ = nullptr;
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    std::vector<std::string> boxes; // the error boxes' texts, in order
    std::string headerShown = kNone;
    std::string footerShown = kNone;
    int dialogs = 0;
    bool stuck = false;

  private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (active_ != nullptr)
        {
            active_->step();
        }
    }

    void step()
    {
        for (const char* caption : {"Pellwick", "Error"})
        {
            HWND box = FindWindowA("#32770", caption);
            if (box != nullptr && IsWindowVisible(box))
            {
                char text[512] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                boxes.emplace_back(text);
                SendMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
        }
        HWND dialog = FindWindowA(kDialogClass, nullptr);
        if (dialog == nullptr || !IsWindowVisible(dialog) || !IsWindowEnabled(dialog))
        {
            return;
        }
        if (++ticks_ > 1500) // 30 s
        {
            stuck = true;
            DestroyWindow(dialog);
            return;
        }
        HWND header = FindWindowExA(dialog, nullptr, "Edit", nullptr);
        HWND footer = FindWindowExA(dialog, header, "Edit", nullptr);
        HWND copy = FindWindowExA(dialog, nullptr, "Button", "Copy to Clipboard");
        if (dialogs++ == 0)
        {
            headerShown = windowText(header);
            footerShown = windowText(footer);
            if (script_.edit)
            {
                typeText(header, kEditedHeader);
                typeText(footer, kEditedFooter);
            }
            script_.atFirstSight(dialog);
        }
        if (script_.copy && (!clicked_ || script_.clickAgain()))
        {
            if (!clicked_)
            {
                script_.atClick();
            }
            clicked_ = true;
            // Posted, not sent: the system swallows what goes wrong inside a timer's callback,
            // a crash of the click's included.
            PostMessageA(copy, BM_CLICK, 0, 0);
            return;
        }
        if (!closing_)
        {
            closing_ = true;
            script_.atClose();
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }

    static Driver* active_;
    Script script_;
    UINT_PTR timer_ = 0;
    int ticks_ = 0;
    bool clicked_ = false;
    bool closing_ = false;
};

Driver* Driver::active_ = nullptr;

class InjectedFailure : public pellwick::tests::LoadedModuleSuite
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(module_->handle, nullptr);
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(module_->getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin_)), S_OK);
        host_ = HostDouble::create();
        host_->addProfile(L"ID1", {.title = L"Title ID1"});
        host_->setFlaggedIds({L"ID1"});
        ASSERT_EQ(plugin_->Load(host_.Get()), S_OK);
        // The post as it is when nothing fails.
        resetState();
        Driver driver({});
        ASSERT_EQ(menuEvent(), S_OK);
        ASSERT_TRUE(driver.boxes.empty());
        post_ = pellwick::test_support::clipboardText();
        ASSERT_NE(post_.find("Title ID1"), std::string::npos) << post_;
        ASSERT_EQ(post_.find(kStoredHeader), 0u) << post_;
        ASSERT_EQ(post_.rfind(kStoredFooter), post_.size() - std::string(kStoredFooter).size()) << post_;
        resetState();
    }

    void TearDown() override
    {
        plugin_.Reset();
        if (host_)
        {
            EXPECT_EQ(host_->unexpectedCalls(), 0u);
            EXPECT_EQ(host_->liveProfiles(), 0);
            EXPECT_EQ(host_->refCount(), 1u);
        }
    }

    static HMODULE dll()
    {
        return module_->handle;
    }

    void resetState()
    {
        storeSetting("Header", kStoredHeader);
        storeSetting("Footer", kStoredFooter);
        pellwick::test_support::setClipboardText(kBefore);
    }

    HRESULT menuEvent()
    {
        VARIANT one;
        one.vt = VT_I4;
        one.lVal = 1;
        return plugin_->HandleEvent(100, one);
    }

    // After any row: no dialog, no class, and a plain command posts exactly.
    void expectNothingLeftAndAWorkingCommand()
    {
        EXPECT_EQ(FindWindowA(kDialogClass, nullptr), nullptr);
        EXPECT_FALSE(dialogClassRegistered(dll())) << "the dialog's class outlives its dialogs";
        resetState();
        Driver driver({});
        EXPECT_EQ(menuEvent(), S_OK);
        EXPECT_TRUE(driver.boxes.empty());
        EXPECT_EQ(pellwick::test_support::clipboardText(), post_);
        EXPECT_FALSE(dialogClassRegistered(dll()));
    }

    ComPtr<IKelvadonPlugin> plugin_;
    ComPtr<HostDouble> host_;
    std::string post_;
};

// The post with another header and footer than the stored ones.
std::string withHeaderAndFooter(std::string post, const std::string& header, const std::string& footer)
{
    post.replace(0, std::string(kStoredHeader).size(), header);
    post.replace(post.size() - std::string(kStoredFooter).size(), std::string::npos, footer);
    return post;
}

TEST_F(InjectedFailure, EachFailingCallEndsCleanly)
{
    const std::string noMemory = systemText(ERROR_NOT_ENOUGH_MEMORY);
    const std::wstring wideSystemText = pellwick::toWide(noMemory); // in the code page's characters
    struct Row
    {
        const char* name;
        std::vector<Import> imports;
        FailAt when;
        Phase phase = Phase::click;
        DWORD error = ERROR_ACCESS_DENIED;
        bool copy = true; // click "Copy to Clipboard" (else only the close box)
        bool edit = false;
        // What follows
        std::vector<std::string> boxes = {};
        std::string clipboard = kBefore; // "post": the post of the shown or edited texts
        std::string headerShown = kStoredHeader;
        std::string footerShown = kStoredFooter;
        std::string storedHeader = kStoredHeader;
        std::string storedFooter = kStoredFooter;
        HRESULT result = S_OK;
        std::wstring description = {}; // of the error information, when the command fails
        int dialogs = 1;
    } rows[] = {
        // The clipboard: each step named, the system's text kept, the content kept where the
        // clipboard was not emptied yet.
        {.name = "the clipboard held by another program",
         .imports = {Import::OpenClipboard},
         .when = onCall(1),
         .boxes = {"Cannot open clipboard."}},
        {.name = "emptying the clipboard refused",
         .imports = {Import::EmptyClipboard},
         .when = onCall(1),
         .boxes = {failedStep("Cannot empty the clipboard", ERROR_ACCESS_DENIED)}},
        {.name = "the text refused by the clipboard",
         .imports = {Import::SetClipboardData},
         .when = onCall(1),
         .error = ERROR_NOT_ENOUGH_MEMORY,
         .boxes = {failedStep("Cannot put the post on the clipboard", ERROR_NOT_ENOUGH_MEMORY)},
         .clipboard = kNone},
        {.name = "the locale refused by the clipboard, which is left without a half post",
         .imports = {Import::SetClipboardData},
         .when = onCall(2),
         .error = ERROR_NOT_ENOUGH_MEMORY,
         .boxes = {failedStep("Cannot put the post on the clipboard", ERROR_NOT_ENOUGH_MEMORY)},
         .clipboard = kNone},
        // Global memory for the post, all of it taken before the clipboard is opened.
        {.name = "no global memory from the click on",
         .imports = {Import::GlobalAlloc, Import::GlobalReAlloc},
         .when = fromCall(1),
         .error = ERROR_NOT_ENOUGH_MEMORY,
         .boxes = {kOutOfMemory}},
        {.name = "the block reserved for the post does not lock: the post grows as it goes",
         .imports = {Import::GlobalLock},
         .when = onCall(1),
         .error = ERROR_NOT_ENOUGH_MEMORY,
         .clipboard = "post"},
        {.name = "the post's block does not lock",
         .imports = {Import::GlobalLock},
         .when = fromCall(1),
         .error = ERROR_NOT_ENOUGH_MEMORY,
         .boxes = {kOutOfMemory}},
        {.name = "the locale's block does not lock",
         .imports = {Import::GlobalLock},
         .when = onCall(2),
         .error = ERROR_NOT_ENOUGH_MEMORY,
         .boxes = {kOutOfMemory}},
        // Reading the settings: a read that fails leaves the box's text, and the stored value
        // stays unless the user changes the box.
        {.name = "the header cannot be read",
         .imports = {Import::RegQueryValueExW},
         .when = onCall(1),
         .phase = Phase::command,
         .clipboard = "post",
         .headerShown = kInitialHeader},
        {.name = "the footer cannot be read",
         .imports = {Import::RegQueryValueExW},
         .when = onCall(2),
         .phase = Phase::command,
         .clipboard = "post",
         .footerShown = ""},
        {.name = "the header unread, then edited",
         .imports = {Import::RegQueryValueExW},
         .when = onCall(1),
         .phase = Phase::command,
         .copy = false,
         .edit = true,
         .headerShown = kInitialHeader,
         .storedHeader = kEditedHeader,
         .storedFooter = kEditedFooter},
        // The memos' texts: never taken for empty.
        {.name = "the header's length unreadable at the click",
         .imports = {Import::GetWindowTextLengthW},
         .when = onCall(1),
         .boxes = {failedStep("Cannot read the post header", ERROR_ACCESS_DENIED)}},
        {.name = "the footer unreadable at the click",
         .imports = {Import::GetWindowTextW},
         .when = onCall(2),
         .boxes = {failedStep("Cannot read the post footer", ERROR_ACCESS_DENIED)}},
        {.name = "the header's length unreadable at the close",
         .imports = {Import::GetWindowTextLengthW},
         .when = onCall(1),
         .phase = Phase::close,
         .copy = false,
         .edit = true,
         .boxes = {kHeaderNotWritten}},
        {.name = "the header unreadable at the close",
         .imports = {Import::GetWindowTextW},
         .when = onCall(1),
         .phase = Phase::close,
         .copy = false,
         .edit = true,
         .boxes = {kHeaderNotWritten}},
        {.name = "the footer unreadable at the close",
         .imports = {Import::GetWindowTextW},
         .when = onCall(2),
         .phase = Phase::close,
         .copy = false,
         .edit = true,
         .boxes = {"Failed to set data for 'Footer'"},
         .storedHeader = kEditedHeader},
        {.name = "the header cannot be written",
         .imports = {Import::RegSetValueExW},
         .when = onCall(1),
         .phase = Phase::close,
         .copy = false,
         .edit = true,
         .boxes = {kHeaderNotWritten}},
        // The dialog's window class.
        {.name = "the window class refused",
         .imports = {Import::RegisterClassExW},
         .when = onCall(1),
         .phase = Phase::command,
         .error = ERROR_NOT_ENOUGH_MEMORY,
         .clipboard = kBefore,
         .headerShown = kNone,
         .footerShown = kNone,
         .result = E_UNEXPECTED,
         .description = L"Cannot register the window class Pellwick.TfrmMain: " + wideSystemText,
         .dialogs = 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.name) + " (" + pellwick::tests::describe(row.imports, row.when) + ")");
        resetState();
        std::optional<ScopedFailingImports> failing;
        const auto fail = [&] { failing.emplace(dll(), row.imports, row.when, row.error); };
        if (row.phase == Phase::command)
        {
            fail();
        }
        HRESULT result;
        std::vector<std::string> boxes = {};
        std::string headerShown;
        std::string footerShown;
        int dialogs;
        {
            Driver::Script script;
            script.copy = row.copy;
            script.edit = row.edit;
            if (row.phase == Phase::click)
            {
                script.atClick = fail;
            }
            if (row.phase == Phase::close)
            {
                script.atClose = fail;
            }
            Driver driver(std::move(script));
            result = menuEvent();
            EXPECT_FALSE(driver.stuck);
            boxes = driver.boxes;
            headerShown = driver.headerShown;
            footerShown = driver.footerShown;
            dialogs = driver.dialogs;
        }
        ASSERT_TRUE(failing.has_value()) << "the row's phase never came";
        EXPECT_GE(failing->failures(), 1u);
        failing.reset();

        EXPECT_EQ(result, row.result);
        EXPECT_EQ(boxes, row.boxes);
        EXPECT_EQ(dialogs > 0, row.dialogs > 0);
        EXPECT_EQ(headerShown, row.headerShown);
        EXPECT_EQ(footerShown, row.footerShown);
        const std::string clipboard = pellwick::test_support::clipboardText();
        if (row.clipboard == "post")
        {
            EXPECT_EQ(clipboard, withHeaderAndFooter(post_, row.headerShown, row.footerShown));
        }
        else
        {
            EXPECT_EQ(clipboard, row.clipboard);
        }
        EXPECT_EQ(storedSetting("Header"), row.storedHeader);
        EXPECT_EQ(storedSetting("Footer"), row.storedFooter);
        if (FAILED(row.result))
        {
            EXPECT_EQ(pellwick::tests::takeErrorInfo().description, row.description);
        }
        expectNothingLeftAndAWorkingCommand();
    }
}

// A header longer than the first read is read again with the size it needs; when that read
// fails, the box keeps its text and the stored header stays as it is.
TEST_F(InjectedFailure, ALongHeaderWhoseSecondReadFails)
{
    const std::string longHeader(3000, 'h');
    storeSetting("Header", longHeader);
    std::optional<ScopedFailingImports> failing;
    failing.emplace(dll(), Import::RegQueryValueExW, onCall(2), ERROR_ACCESS_DENIED);
    {
        Driver driver({});
        EXPECT_EQ(menuEvent(), S_OK);
        EXPECT_FALSE(driver.stuck);
        EXPECT_TRUE(driver.boxes.empty());
        EXPECT_EQ(driver.headerShown, kInitialHeader);
        EXPECT_EQ(driver.footerShown, kStoredFooter);
    }
    EXPECT_EQ(failing->failures(), 1u);
    EXPECT_EQ(failing->calls(), 3u) << "the header twice, the footer once";
    failing.reset();
    EXPECT_EQ(pellwick::test_support::clipboardText(),
              withHeaderAndFooter(post_, kInitialHeader, kStoredFooter));
    EXPECT_EQ(storedSetting("Header"), longHeader);
    EXPECT_EQ(storedSetting("Footer"), kStoredFooter);
    expectNothingLeftAndAWorkingCommand();
}

// A host whose runtime unmasks invalid operation, zero divide and overflow (x87 0x1332, MXCSR
// 0x1900), set by this program before each call: odd dates as a profile's release date or as the
// menu event's data give what they give with every exception masked, never a crash; the plug-in
// works in the platform defaults, and the host finds its control words as it set them, with no
// flag of the plug-in's work pending.
TEST_F(InjectedFailure, AHostThatUnmasksFloatingPointExceptionsGetsTheMaskedResults)
{
    using pellwick::tests::floatingPointState;
    using pellwick::tests::FloatingPointState;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kDenormal = std::numeric_limits<double>::denorm_min();
    const auto date = [](double value) { return [value](VARIANT& v) { v.vt = VT_DATE, v.date = value; }; };
    const auto itemOne = [](VARIANT& v) { v.vt = VT_I4, v.lVal = 1; };
    struct Row
    {
        const char* name;
        DATE releaseDate = 0;
        std::function<void(VARIANT&)> data;
    } rows[] = {
        {"a NaN release date", kNaN, itemOne},
        {"an infinite release date", kInfinity, itemOne},
        {"a release date of minus infinity", -kInfinity, itemOne},
        {"a denormal release date", kDenormal, itemOne},
        {"a release date of 1e308", 1e308, itemOne},
        {"event data of type VT_DATE holding NaN", 0, date(kNaN)},
        {"event data of type VT_DATE holding infinity", 0, date(kInfinity)},
        {"event data of type VT_DATE holding a denormal", 0, date(kDenormal)},
        {"event data of type VT_DATE holding 1e308", 0, date(1e308)},
        {"event data of type VT_R8 holding NaN", 0, [](VARIANT& v) { v.vt = VT_R8, v.dblVal = kNaN; }},
    };
    struct Outcome
    {
        HRESULT result = E_FAIL;
        std::wstring description;
        std::vector<std::string> boxes;
        std::string clipboard;
        int dialogs = 0;
        bool operator==(const Outcome&) const = default;
    };
    std::optional<FloatingPointState> inside; // as a host call of the command finds it
    host_->onGetProfile([&](std::wstring_view) { inside = floatingPointState(); });
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        host_->addProfile(L"ID1", {.title = L"Title ID1", .releaseDate = row.releaseDate});
        const auto run = [&](bool unmasked, FloatingPointState& after) {
            resetState();
            Outcome outcome;
            VARIANT data;
            row.data(data);
            {
                Driver driver({});
                std::optional<pellwick::tests::ScopedUnmaskingHost> host;
                if (unmasked)
                {
                    host.emplace();
                }
                outcome.result = plugin_->HandleEvent(100, data);
                after = floatingPointState();
                host.reset();
                EXPECT_FALSE(driver.stuck);
                outcome.boxes = driver.boxes;
                outcome.dialogs = driver.dialogs;
            }
            outcome.description = FAILED(outcome.result) ? pellwick::tests::takeErrorInfo().description : L"";
            outcome.clipboard = pellwick::test_support::clipboardText();
            return outcome;
        };
        FloatingPointState after;
        inside.reset();
        _clearfp(); // what this program's own work left
        const FloatingPointState before = floatingPointState();
        const Outcome masked = run(false, after);
        EXPECT_EQ(after, before) << describe(after);
        inside.reset();
        const Outcome unmasked = run(true, after);
        EXPECT_EQ(after, pellwick::tests::kUnmaskingHost) << describe(after);
        if (inside)
        {
            EXPECT_EQ(*inside, pellwick::tests::kPlatformDefaults) << describe(*inside);
        }
        EXPECT_EQ(unmasked.result, masked.result);
        EXPECT_EQ(unmasked.description, masked.description);
        EXPECT_EQ(unmasked.boxes, masked.boxes);
        EXPECT_EQ(unmasked.clipboard, masked.clipboard);
        EXPECT_EQ(unmasked.dialogs, masked.dialogs);
        EXPECT_EQ(storedSetting("Header"), kStoredHeader);
    }
    host_->onGetProfile({});
    host_->addProfile(L"ID1", {.title = L"Title ID1"});
    expectNothingLeftAndAWorkingCommand();
}

// Every entry point of the module leaves the host's control words as it set them.
TEST(InjectedFailureModule, EveryEntryPointLeavesTheHostsFloatingPointState)
{
    using pellwick::tests::floatingPointState;
    const auto module = std::make_unique<LoadedModule>(pellwick::tests::dllPath());
    ASSERT_NE(module->handle, nullptr);
    const ComPtr<HostDouble> host = HostDouble::create();
    ComPtr<IClassFactory> factory;
    ComPtr<IKelvadonPlugin> plugin;
    ComPtr<IKelvadonPluginInfo> info;
    pellwick::UniqueBstr name;
    LONG value = 0;
    const struct
    {
        const char* name;
        std::function<HRESULT()> call;
    } calls[] = {
        {"DllGetClassObject",
         [&] { return module->getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)); }},
        {"IClassFactory::LockServer", [&] { return factory->LockServer(TRUE); }},
        {"DllCanUnloadNow", [&] { return module->canUnloadNow() == S_FALSE ? S_OK : E_FAIL; }},
        {"IClassFactory::LockServer(FALSE)", [&] { return factory->LockServer(FALSE); }},
        {"IClassFactory::CreateInstance",
         [&] { return factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin)); }},
        {"QueryInterface", [&] { return plugin.As(&info); }},
        {"IKelvadonPlugin::Load", [&] { return plugin->Load(host.Get()); }},
        {"IKelvadonPluginInfo::GetName", [&] { return info->GetName(name.put()); }},
        {"IKelvadonPluginInfo::GetInfoValueA", [&] { return info->GetInfoValueA(&value); }},
        {"IKelvadonPluginInfo::GetAuthor with a null pointer",
         [&] { return info->GetAuthor(nullptr) == E_UNEXPECTED ? S_OK : E_FAIL; }},
        {"IKelvadonPlugin::Unload", [&] { return plugin->Unload(); }},
        {"the last Release", [&] { return (info.Reset(), plugin.Reset(), factory.Reset(), S_OK); }},
        {"DllCanUnloadNow at the end", [&] { return module->canUnloadNow(); }},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.name);
        HRESULT result;
        pellwick::tests::FloatingPointState after;
        {
            const pellwick::tests::ScopedUnmaskingHost unmasking;
            result = call.call();
            after = floatingPointState();
        }
        EXPECT_EQ(result, S_OK);
        EXPECT_EQ(after, pellwick::tests::kUnmaskingHost) << describe(after);
    }
}

// A CBT hook that refuses the posting dialog's window, as a host's hook may: the class is
// registered and released as for every dialog, without edit controls on two threads at once
// (which Wine's text layout does not survive, with or without the plug-in).
LRESULT CALLBACK refuseDialogWindow(int code, WPARAM wParam, LPARAM lParam)
{
    char className[64] = {};
    if (code == HCBT_CREATEWND &&
        GetClassNameA(reinterpret_cast<HWND>(wParam), className, sizeof className) > 0 &&
        std::string(className) == kDialogClass)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Two UI threads of one host, each with its own object, run the posting command at the same
// time, round after round, with the class's registration slowed to widen the window between
// looking the class up and counting it: every dialog finds its class (the hook refuses the
// window, never the system for want of a class), no class outlives the dialogs, and the next
// command on the host's main thread shows its dialog.
TEST_F(InjectedFailure, DialogsOnTwoThreadsAtOnceKeepTheirClass)
{
    constexpr int kRounds = 40;
    const std::wstring refused =
        L"Cannot create the window Pellwick: " + pellwick::toWide(systemText(ERROR_ACCESS_DENIED));
    ScopedFailingImports slowRegistration(dll(), {Import::RegisterClassExA, Import::RegisterClassExW},
                                          pellwick::tests::kNever);
    slowRegistration.delayEachCall(5);
    const pellwick::UniqueKernelHandle start(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(start);
    struct ThreadResults
    {
        std::vector<std::wstring> unexpected; // "round: result description"
        bool ready = false;
    } results[2];
    std::atomic<int> arrived{0}; // threads past their setup, ready or not
    const auto body = [&](ThreadResults& out) {
        const pellwick::ScopedCoInitialize com(pellwick::ScopedCoInitialize::OnFailure::tolerate);
        ComPtr<IClassFactory> factory;
        ComPtr<IKelvadonPlugin> plugin;
        const ComPtr<HostDouble> host = HostDouble::create();
        host->addProfile(L"ID1", {.title = L"Title ID1"});
        host->setFlaggedIds({L"ID1"});
        HHOOK hook = nullptr;
        out.ready =
            module_->getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)) == S_OK &&
            factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin)) == S_OK &&
            plugin->Load(host.Get()) == S_OK &&
            (hook = SetWindowsHookExA(WH_CBT, &refuseDialogWindow, nullptr, GetCurrentThreadId())) != nullptr;
        ++arrived;
        if (!out.ready || WaitForSingleObject(start.get(), 10000) != WAIT_OBJECT_0)
        {
            out.ready = false;
            if (hook != nullptr)
            {
                UnhookWindowsHookEx(hook);
            }
            return;
        }
        for (int round = 0; round < kRounds; ++round)
        {
            VARIANT one;
            one.vt = VT_I4;
            one.lVal = 1;
            const HRESULT result = plugin->HandleEvent(100, one);
            const std::wstring description = pellwick::tests::takeErrorInfo().description;
            if (result != E_UNEXPECTED || description != refused)
            {
                out.unexpected.push_back(std::to_wstring(round) + L": " + std::to_wstring(result) + L" " +
                                         description);
            }
        }
        UnhookWindowsHookEx(hook);
    };
    {
        pellwick::tests::ScopedThread first([&] { body(results[0]); });
        pellwick::tests::ScopedThread second([&] { body(results[1]); });
        // Both set up before either starts, so that their rounds overlap from the first.
        const DWORD begun = GetTickCount();
        while (arrived.load() < 2 && GetTickCount() - begun < 10000)
        {
            Sleep(1);
        }
        EXPECT_EQ(arrived.load(), 2) << "a thread did not finish setting up within 10 s";
        SetEvent(start.get());
    }
    for (const ThreadResults& result : results)
    {
        EXPECT_TRUE(result.ready);
        EXPECT_EQ(result.unexpected, std::vector<std::wstring>{});
    }
    EXPECT_GE(slowRegistration.calls(), 2u);
    EXPECT_FALSE(dialogClassRegistered(dll())) << "the dialog's class outlives its dialogs";
    expectNothingLeftAndAWorkingCommand();
}

// Runs session_end_host (beside this program) with `mode`; its exit code, or nullopt when it
// did not end within 30 s (it is ended then).
std::optional<DWORD> runSessionEndHost(const std::string& mode)
{
    char path[MAX_PATH];
    std::string program(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    program.resize(program.find_last_of("\\/") + 1);
    std::string commandLine = "\"" + program + "session_end_host.exe\" " + mode;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    {
        ADD_FAILURE() << "cannot start " << commandLine;
        return std::nullopt;
    }
    const pellwick::UniqueKernelHandle thread(process.hThread);
    const pellwick::UniqueKernelHandle child(process.hProcess);
    if (WaitForSingleObject(child.get(), 30000) != WAIT_OBJECT_0)
    {
        TerminateProcess(child.get(), 1);
        WaitForSingleObject(child.get(), 5000);
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(child.get(), &code);
    return code;
}

// The session ends with the dialog open and both boxes typed in (tests/module/SessionEndHost):
// the texts are stored at WM_ENDSESSION, once, although the process then ends without a
// destruction; a write that fails then is logged, never boxed (no box can be answered at
// logoff); an end that is called off leaves the dialog working, and its close stores the texts.
TEST_F(InjectedFailure, TheEndOfTheSessionStoresTheTypedTexts)
{
    constexpr char kTypedHeader[] = "Typed header";
    constexpr char kTypedFooter[] = "Typed footer";
    const struct
    {
        const char* name;
        const char* mode;
        DWORD writes; // the plug-in's settings writes, as the host's exit code
        const char* header;
        const char* footer;
    } rows[] = {
        {"ExitProcess right after WM_ENDSESSION", "exit", 2, kTypedHeader, kTypedFooter},
        {"TerminateProcess right after WM_ENDSESSION", "terminate", 2, kTypedHeader, kTypedFooter},
        {"the header's write fails at the end: logged, and the footer left", "failing-write", 1,
         kStoredHeader, kStoredFooter},
        {"the host goes on and closes the dialog: no second write", "goes-on", 2, kTypedHeader, kTypedFooter},
        {"the end called off, more typing, the close box", "called-off", 2,
         "Typed header after the end was called off", kTypedFooter},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        resetState();
        const std::optional<DWORD> exitCode = runSessionEndHost(row.mode);
        ASSERT_TRUE(exitCode.has_value()) << "the host did not end: the session's end hung (a box?)";
        EXPECT_EQ(*exitCode, row.writes) << "90: a box was shown, 91: the end was refused, 92: written when "
                                            "called off, 93, 94: the host or its command failed";
        EXPECT_EQ(storedSetting("Header"), row.header);
        EXPECT_EQ(storedSetting("Footer"), row.footer);
    }
    expectNothingLeftAndAWorkingCommand();
}

// The text's locale goes beside it: the system default locale, whose ANSI code page the post is
// written in, so that the Unicode text derived from it is right whatever keyboard is active.
TEST_F(InjectedFailure, TheLocaleOfThePostIsTheSystemDefault)
{
    pellwick::test_support::setClipboardText(kBefore);
    Driver driver({});
    ASSERT_EQ(menuEvent(), S_OK);
    EXPECT_EQ(pellwick::test_support::clipboardText(), post_);
    EXPECT_EQ(clipboardLocale(), GetSystemDefaultLCID());
}

// Every allocation of a command that opens, copies and closes the dialog, failing one at a time:
// each ends in a working dialog or a clean failure, never in a crash or a silent loss.
TEST_F(InjectedFailure, EachAllocationOfACommandFailingInTurn)
{
    const std::vector<Import> allocations = pellwick::tests::allocationImports();
    unsigned total = 0;
    {
        ScopedFailingImports counting(dll(), allocations, pellwick::tests::kNever);
        Driver driver({});
        ASSERT_EQ(menuEvent(), S_OK);
        total = counting.calls();
    }
    ASSERT_GT(total, 10u);
    for (unsigned n = 1; n <= total; ++n)
    {
        SCOPED_TRACE(pellwick::tests::describe(allocations, onCall(n)) + " of " + std::to_string(total));
        resetState();
        HRESULT result;
        std::vector<std::string> boxes = {};
        int dialogs;
        unsigned failures;
        {
            ScopedFailingImports failing(dll(), allocations, onCall(n));
            Driver driver({});
            result = menuEvent();
            EXPECT_FALSE(driver.stuck);
            boxes = driver.boxes;
            dialogs = driver.dialogs;
            failures = failing.failures();
        }
        const std::string clipboard = pellwick::test_support::clipboardText();
        if (result == E_UNEXPECTED)
        {
            EXPECT_EQ(pellwick::tests::takeErrorInfo().description, L"Out of memory");
            EXPECT_EQ(clipboard, kBefore);
        }
        else
        {
            ASSERT_EQ(result, S_OK);
            // The failure's own word first; a settings key that could not be opened for lack of
            // memory then fails to take the texts, and says so.
            if (!boxes.empty())
            {
                EXPECT_EQ(boxes.front(), kOutOfMemory);
            }
            for (const std::string& box : boxes)
            {
                EXPECT_TRUE(box == kOutOfMemory || box == kHeaderNotWritten) << box;
            }
            if (boxes.empty() && failures > 0 && dialogs > 0)
            {
                // A failure that no one reports must have cost nothing: the post is there.
                EXPECT_NE(clipboard.find("Title ID1"), std::string::npos) << clipboard;
            }
            EXPECT_TRUE(clipboard == kBefore || clipboard.find("Title ID1") != std::string::npos)
                << clipboard;
        }
        EXPECT_EQ(FindWindowA(kDialogClass, nullptr), nullptr);
        EXPECT_FALSE(dialogClassRegistered(dll())) << "the dialog's class outlives its dialogs";
        if (HasFailure())
        {
            break; // one call's story is enough
        }
    }
    expectNothingLeftAndAWorkingCommand();
}

// Memory gone from the click on to the end of the command: each failure ends in the error
// display's fixed text, shown without allocating, the clipboard keeps its content and the stored
// header stays as it was.
TEST_F(InjectedFailure, AllAllocationsFailingFromTheClickOnEndInAFixedMessage)
{
    std::optional<ScopedFailingImports> failing;
    std::vector<std::string> boxes;
    HRESULT result;
    {
        Driver::Script script;
        script.atClick = [&] { failing.emplace(dll(), pellwick::tests::allocationImports(), fromCall(1)); };
        Driver driver(std::move(script));
        result = menuEvent();
        boxes = driver.boxes;
        EXPECT_FALSE(driver.stuck);
    }
    ASSERT_TRUE(failing.has_value());
    EXPECT_GE(failing->failures(), 1u);
    failing.reset();
    EXPECT_EQ(result, S_OK);
    ASSERT_FALSE(boxes.empty());
    for (const std::string& box : boxes)
    {
        EXPECT_EQ(box, kOutOfMemory);
    }
    EXPECT_EQ(pellwick::test_support::clipboardText(), kBefore);
    EXPECT_EQ(storedSetting("Header"), kStoredHeader);
    EXPECT_EQ(storedSetting("Footer"), kStoredFooter);
    expectNothingLeftAndAWorkingCommand();
}

// A post larger than the memory at hand: its block cannot grow past the first guess. The
// out-of-memory message, the clipboard as it was, and a small post works afterwards.
TEST_F(InjectedFailure, AHugePostThatFindsNoMemoryEndsInTheMessageAndTheNextPostWorks)
{
    std::vector<std::wstring> ids;
    for (int i = 0; i < 20000; ++i)
    {
        ids.push_back(L"HUGE" + std::to_wstring(i));
        host_->addProfile(ids.back(), {.title = std::wstring(500, L't')});
    }
    host_->setFlaggedIds(ids);
    std::optional<ScopedFailingImports> failing;
    std::vector<std::string> boxes;
    HRESULT result;
    {
        Driver::Script script;
        script.atClick = [&] {
            failing.emplace(dll(), Import::GlobalReAlloc, fromCall(1), ERROR_NOT_ENOUGH_MEMORY);
        };
        script.atClose = [&] {
            EXPECT_GE(failing->failures(), 1u) << "the post outgrew its first block";
            failing.reset();
        };
        Driver driver(std::move(script));
        result = menuEvent();
        boxes = driver.boxes;
        EXPECT_FALSE(driver.stuck);
    }
    failing.reset();
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(boxes, std::vector<std::string>{kOutOfMemory});
    EXPECT_EQ(pellwick::test_support::clipboardText(), kBefore);
    host_->setFlaggedIds({L"ID1"});
    for (const std::wstring& id : ids)
    {
        host_->removeProfile(id);
    }
    expectNothingLeftAndAWorkingCommand();
}

// The module freed after failed commands leaves no class behind whose window procedure would
// point into unloaded code: the first allocations of a command, each failing in turn, are those
// around the class's registration.
TEST(InjectedFailureModule, NoClassOutlivesTheModuleAfterFailedCommands)
{
    auto module = std::make_unique<LoadedModule>(pellwick::tests::dllPath());
    ASSERT_NE(module->handle, nullptr);
    const HMODULE handle = module->handle;
    {
        const ComPtr<HostDouble> host = HostDouble::create();
        host->addProfile(L"ID1", {.title = L"Title ID1"});
        host->setFlaggedIds({L"ID1"});
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(module->getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
        ComPtr<IKelvadonPlugin> plugin;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin)), S_OK);
        factory.Reset();
        ASSERT_EQ(plugin->Load(host.Get()), S_OK);
        VARIANT one;
        one.vt = VT_I4;
        one.lVal = 1;
        for (unsigned n = 1; n <= 40; ++n)
        {
            SCOPED_TRACE(n);
            Driver driver({});
            {
                const ScopedFailingImports allocations(handle, pellwick::tests::allocationImports(),
                                                       onCall(n));
                const HRESULT result = plugin->HandleEvent(100, one);
                EXPECT_TRUE(result == S_OK || result == E_UNEXPECTED) << std::hex << result;
            }
            EXPECT_FALSE(dialogClassRegistered(handle));
        }
        plugin.Reset();
        EXPECT_EQ(module->canUnloadNow(), S_OK);
    }
    module.reset();
    EXPECT_EQ(GetModuleHandleW(pellwick::tests::dllPath().c_str()), nullptr) << "unloaded";
    EXPECT_FALSE(dialogClassRegistered(handle));
}

// A thread whose exception state finds no memory still throws and catches inside the module, in
// one of the runtime's few reserve blocks, and gives the block back when it ends: more such
// threads one after another than there are reserve blocks each get the host's own result.
TEST(InjectedFailureModule, AThreadWhoseExceptionStateFindsNoMemoryStillFailsCleanly)
{
    constexpr unsigned kThreads = 10;
    constexpr HRESULT kLocked = static_cast<HRESULT>(0x8004AB02);
    LoadedModule module(pellwick::tests::dllPath());
    ASSERT_NE(module.handle, nullptr);
    const ComPtr<HostDouble> host = HostDouble::create();
    host->failOn(HostDouble::Op::GetFlaggedProfileIds, kLocked, L"Catalogue locked.");
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(module.getClassObject(pellwick::tests::kClsid, IID_PPV_ARGS(&factory)), S_OK);
    ComPtr<IKelvadonPlugin> plugin;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&plugin)), S_OK);
    ASSERT_EQ(plugin->Load(host.Get()), S_OK);
    const ScopedFailingImports noBlocks(module.handle, Import::HeapAlloc, fromCall(1));
    for (unsigned thread = 1; thread <= kThreads; ++thread)
    {
        const auto [result, description] = pellwick::tests::postingCommandOnNewThread(*plugin.Get());
        EXPECT_EQ(result, kLocked) << "thread " << thread;
        EXPECT_EQ(description, L"Catalogue locked") << "thread " << thread;
    }
    EXPECT_EQ(noBlocks.failures(), kThreads) << "each thread's block is asked of the heap first";
    EXPECT_EQ(plugin->Unload(), S_OK);
}

} // namespace
