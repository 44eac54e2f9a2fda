// "Copy to Clipboard" and Button1 against the host double: what reaches the clipboard (read
// back by another process), the host and the user.
#include "DialogTestSupport.h"

#include "testing/ClipboardAccess.h"
#include "testing/HostDouble.h"
#include "win/Clipboard.h"
#include "win/Error.h"
#include "win/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace pellwick;
using namespace pellwick::test_support;
using namespace pellwick::tests;
using Microsoft::WRL::ComPtr;

namespace
{

constexpr char kHeader[] = "Selling:\r\n";
constexpr char kFooter[] = "\r\nPM me.";
constexpr char kBefore[] = "what the clipboard held before";

class Copy : public DialogTest
{
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        host->addProfile(L"025192051028", {.title = L"Heat", .regions = {true}, .dvd = true});
        host->addProfile(L"883929004520",
                         {.title = L"Alien", .titleSuffix = L"Director's Cut", .bluRay = true});
        setClipboardText(kBefore);
    }

    // A dialog with both profiles, the host and the texts.
    void prepare(TfrmMain& form)
    {
        form.setHost(host);
        form.AddProfileId("025192051028");
        form.AddProfileId("883929004520");
        SetWindowTextA(form.mmoHeader, kHeader);
        SetWindowTextA(form.mmoFooter, kFooter);
    }

    std::string expectedPost()
    {
        host->setRecording(false);
        const std::string post =
            BuildPostText({kHeader, kFooter}, {"025192051028", "883929004520"}, host.Get());
        host->setRecording(true);
        return post;
    }
};

TEST_F(Copy, PutsExactlyThePostOnTheClipboardAndCloses)
{
    const std::string expected = expectedPost();
    ASSERT_EQ(0u, expected.find(kHeader));
    const ULONG references = host->refCount();
    MessageBoxWatcher boxes;
    HWND window = nullptr;
    {
        TfrmMain form;
        prepare(form);
        window = form.handle();
        const int result = showModalDriven(form, [&] {
            sendClick(form.btnCopyToClipboard);
            EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(window); })) << "the dialog closes itself";
        });
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_FALSE(IsWindowVisible(window));
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(boxes.boxes().empty());

    // After the dialog is gone, as the user pastes it.
    const ClipboardContents clipboard = readClipboardFromOtherProcess();
    EXPECT_EQ(expected, clipboard.text);
    EXPECT_TRUE(clipboard.terminated) << "one null byte after the text";
    EXPECT_NE(clipboard.formats.end(),
              std::find(clipboard.formats.begin(), clipboard.formats.end(), CF_TEXT));
    for (UINT format : clipboard.formats)
    {
        EXPECT_TRUE(format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT ||
                    format == CF_LOCALE)
            << "format " << format << " is neither the text nor one the system derives from it";
    }

    // The build asked the host for both profiles, in order, and released every record.
    const auto& calls = host->calls();
    EXPECT_EQ("GetProfile(025192051028,1668,0)", calls.front());
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "GetProfile(883929004520,1668,0)"));
    EXPECT_EQ(0u, host->unexpectedCalls());
    EXPECT_EQ(0, host->liveProfiles());
    EXPECT_EQ(references, host->refCount()) << "the dialog released the host";
}

TEST_F(Copy, ClipboardHeldByAnotherProcessShowsTheErrorAndKeepsTheDialog)
{
    MessageBoxWatcher boxes;
    TfrmMain form;
    prepare(form);
    {
        ClipboardHolder holder;
        showModalDriven(form, [&] {
            sendClick(form.btnCopyToClipboard);
            ASSERT_TRUE(boxes.waitForBoxes(1));
            EXPECT_TRUE(IsWindowVisible(form.handle())) << "the dialog stays open";
            PostMessageA(form.handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    }
    const auto seen = boxes.boxes();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("Cannot open clipboard.", seen[0].text);
    EXPECT_EQ("Pellwick", seen[0].caption);
    EXPECT_TRUE(seen[0].stopIcon);
    EXPECT_EQ(form.handle(), seen[0].owner);
    EXPECT_EQ(kBefore, readClipboardFromOtherProcess().text) << "the clipboard as it was";
}

TEST_F(Copy, HostFailureShowsTheHostsTextCopiesNothingAndMayBeRetried)
{
    host->failOn(HostDouble::Op::GetTitle, E_FAIL, L"The profile database is locked", 2);
    MessageBoxWatcher boxes;
    const ULONG references = host->refCount();
    {
        TfrmMain form;
        prepare(form);
        showModalDriven(form, [&] {
            sendClick(form.btnCopyToClipboard);
            ASSERT_TRUE(boxes.waitForBoxes(1));
            EXPECT_TRUE(IsWindowVisible(form.handle())) << "the dialog stays open";
            EXPECT_EQ(kBefore, readClipboardFromOtherProcess().text) << "nothing copied";

            // The user tries again, and this time the host answers.
            sendClick(form.btnCopyToClipboard);
            EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(form.handle()); }));
        });
    }
    const auto seen = boxes.boxes();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("The profile database is locked.", seen[0].text);
    EXPECT_TRUE(seen[0].stopIcon);
    EXPECT_EQ(0, host->liveProfiles()) << "the failed build released its record";
    EXPECT_EQ(references, host->refCount());
    host->clearFailures();
    EXPECT_EQ(expectedPost(), readClipboardFromOtherProcess().text);
}

TEST_F(Copy, Button1AsksTheHostForTheAboutBoxAndNothingElse)
{
    MessageBoxWatcher boxes;
    TfrmMain form;
    prepare(form);
    host->clearCalls();
    showModalDriven(form, [&] {
        sendClick(form.Button1);
        EXPECT_TRUE(IsWindowVisible(form.handle())) << "Button1 does not close the dialog";
    });
    EXPECT_EQ(std::vector<std::string>{"MenuItemByCaption(0,0,Help,About Kelvadon...)"}, host->calls());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(kBefore, readClipboardFromOtherProcess().text) << "Button1 does not touch the clipboard";
}

// Error information on this thread, as an earlier failure that nobody collected leaves it.
void leaveErrorInfo(const wchar_t* description)
{
    ComPtr<ICreateErrorInfo> create;
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(S_OK, CreateErrorInfo(&create));
    create->SetDescription(const_cast<LPOLESTR>(description));
    ASSERT_EQ(S_OK, create.As(&info));
    SetErrorInfo(0, info.Get());
}

TEST_F(Copy, Button1HostFailureGoesToTheErrorDisplay)
{
    struct Row
    {
        const char* name;
        bool hostSetsErrorInfo;
        std::string shown;
    } rows[] = {
        {"the host's description", true, "No help installed."},
        {"no error information after an earlier failure's", false, oleErrorText(E_ACCESSDENIED) + "."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        host->clearFailures();
        if (row.hostSetsErrorInfo)
        {
            host->failOn(HostDouble::Op::MenuItemByCaption, E_ACCESSDENIED, L"No help installed");
        }
        else
        {
            host->failOnWithoutErrorInfo(HostDouble::Op::MenuItemByCaption, E_ACCESSDENIED);
        }
        MessageBoxWatcher boxes;
        TfrmMain form;
        prepare(form);
        leaveErrorInfo(L"An earlier failure");
        showModalDriven(form, [&] {
            sendClick(form.Button1);
            ASSERT_TRUE(boxes.waitForBoxes(1));
            EXPECT_TRUE(IsWindowVisible(form.handle()));
        });
        const auto seen = boxes.boxes();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(row.shown, seen[0].text);
    }
}

TEST_F(Copy, ProfileIdsKeepTheirOrderAndDuplicates)
{
    TfrmMain form;
    form.setHost(host);
    for (const char* id : {"883929004520", "025192051028", "883929004520"})
    {
        form.AddProfileId(id);
    }
    host->clearCalls();
    showModalDriven(form, [&] { sendClick(form.btnCopyToClipboard); });
    std::vector<std::string> profiles;
    for (const std::string& call : host->calls())
    {
        if (call.rfind("GetProfile(", 0) == 0)
        {
            profiles.push_back(call);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"GetProfile(883929004520,1668,0)", "GetProfile(025192051028,1668,0)",
                                        "GetProfile(883929004520,1668,0)"}),
              profiles);
}

TEST_F(Copy, HostReferenceIsCountedAndReleased)
{
    const ULONG before = host->refCount();
    {
        TfrmMain form;
        form.setHost(host);
        EXPECT_EQ(before + 1, host->refCount()) << "FHost holds a counted reference";
        form.setHost(host);
        EXPECT_EQ(before + 1, host->refCount()) << "setting it again replaces it";
    }
    EXPECT_EQ(before, host->refCount());
}

// Titles long enough that the post outgrows the memory it first set aside: the clipboard still
// gets the post and one null byte, in a block of exactly that size.
TEST_F(Copy, TheClipboardHoldsThePostAndExactlyOneNullByte)
{
    host->addProfile(L"025192051028", {.title = std::wstring(3000, L'a'), .dvd = true});
    host->addProfile(L"883929004520", {.title = std::wstring(5000, L'b'), .titleSuffix = L"Cut"});
    const std::string expected = expectedPost();
    ASSERT_GT(expected.size(), 8000u);
    {
        TfrmMain form;
        prepare(form);
        showModalDriven(form, [&] { sendClick(form.btnCopyToClipboard); });
    }
    const ClipboardContents clipboard = readClipboardFromOtherProcess();
    EXPECT_EQ(expected, clipboard.text);
    EXPECT_TRUE(clipboard.terminated);
    EXPECT_EQ(expected.size() + 1, clipboard.blockSize);
}

// A null character inside a title, suffix or ratio would end the text for every reader of the
// clipboard: the post read as a C string still ends with the footer.
TEST_F(Copy, NullCharactersInTheHostsTextsDoNotCutThePost)
{
    using namespace std::string_literals;
    host->addProfile(L"025192051028", {.title = L"He\0at"s,
                                       .titleSuffix = L"\0"s,
                                       .aspectRatio = L"1.\0"
                                                      L"85"s});
    {
        TfrmMain form;
        prepare(form);
        showModalDriven(form, [&] { sendClick(form.btnCopyToClipboard); });
    }
    const std::string text = readClipboardFromOtherProcess().text;
    EXPECT_TRUE(text.ends_with(kFooter)) << text;
    EXPECT_NE(std::string::npos, text.find("[B]Heat: [/B]")) << text;
    EXPECT_NE(std::string::npos, text.find(" 1.85:1")) << text;
}

// A host that pumps messages inside GetProfile, where something destroys the dialog: the build
// goes on over the list as it was, the settings are written once, when the window goes, and
// nothing reaches the clipboard.
TEST_F(Copy, WindowDestroyedWhileThePostIsBuiltCopiesNothing)
{
    std::vector<std::wstring> ids;
    for (int i = 0; i < 20; ++i)
    {
        // Long enough to live on the heap, where a list freed under the build would show.
        ids.push_back(L"a profile ID longer than any short string " + std::to_wstring(i));
        host->addProfile(ids.back(), {.title = L"Title"});
    }
    MessageBoxWatcher boxes;
    const ULONG references = host->refCount();
    std::vector<std::wstring> received;
    std::optional<StoredValue> headerAtDestruction;
    {
        TfrmMain form;
        form.setHost(host);
        for (const std::wstring& id : ids)
        {
            form.AddProfileId(toAnsi(id));
        }
        SetWindowTextA(form.mmoHeader, kHeader);
        const HWND window = form.handle();
        host->onGetProfile([&](std::wstring_view id) {
            received.emplace_back(id);
            if (received.size() == 3)
            {
                DestroyWindow(window);
                headerAtDestruction = readSettingsValue(kHeaderValue);
                deleteSettings(); // a second write would bring it back
            }
        });
        showModalDriven(form, [&] { sendClick(form.btnCopyToClipboard); });
        host->onGetProfile(nullptr);
        EXPECT_FALSE(IsWindow(window));
    }
    EXPECT_EQ(ids, received) << "the host got exactly the IDs added";
    ASSERT_TRUE(headerAtDestruction.has_value()) << "settings written when the window was destroyed";
    EXPECT_EQ(sz(kHeader), headerAtDestruction->bytes);
    EXPECT_FALSE(readSettingsValue(kHeaderValue).has_value()) << "settings written a second time";
    EXPECT_EQ(kBefore, readClipboardFromOtherProcess().text) << "nothing copied";
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(0, host->liveProfiles());
    EXPECT_EQ(references, host->refCount());
}

// The host's window owns the clipboard and destroys the dialog when it loses it, inside the
// copy's EmptyClipboard (WM_DESTROYCLIPBOARD), with the click sent from another thread (handled
// inside the modal loop's GetMessage): nothing of the dialog is used after its window went, the
// settings are written once, at the destruction, and the dialog's loop ends.
HWND dialogToDestroy = nullptr;
LRESULT CALLBACK clipboardOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROYCLIPBOARD && dialogToDestroy != nullptr)
    {
        DestroyWindow(std::exchange(dialogToDestroy, nullptr));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Copy, WindowDestroyedWhenTheHostLosesTheClipboardEndsTheDialog)
{
    WNDCLASSA ownerClass{};
    ownerClass.lpfnWndProc = &clipboardOwnerProc;
    ownerClass.hInstance = GetModuleHandleA(nullptr);
    ownerClass.lpszClassName = "Pellwick.Tests.ClipboardOwner";
    RegisterClassA(&ownerClass);
    const HWND owner = CreateWindowExA(0, ownerClass.lpszClassName, "Host", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                       100, nullptr, nullptr, ownerClass.hInstance, nullptr);
    ASSERT_NE(nullptr, owner);
    ScopedClipboard::open(owner).empty(); // the host's window becomes the clipboard's owner
    ASSERT_EQ(owner, GetClipboardOwner());
    MessageBoxWatcher boxes;
    std::optional<StoredValue> headerAtDestruction;
    {
        TfrmMain form;
        prepare(form);
        const HWND window = form.handle();
        dialogToDestroy = window;
        const int result = showModalDriven(form, [&] {
            sendClick(form.btnCopyToClipboard);
            headerAtDestruction = readSettingsValue(kHeaderValue);
            deleteSettings(); // a second write would bring it back
        });
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_EQ(nullptr, dialogToDestroy) << "the owner lost the clipboard";
        EXPECT_FALSE(IsWindow(window));
    }
    dialogToDestroy = nullptr;
    DestroyWindow(owner);
    UnregisterClassA(ownerClass.lpszClassName, ownerClass.hInstance);
    ASSERT_TRUE(headerAtDestruction.has_value()) << "settings written when the window was destroyed";
    EXPECT_EQ(sz(kHeader), headerAtDestruction->bytes);
    EXPECT_FALSE(readSettingsValue(kHeaderValue).has_value()) << "settings written a second time";
    // The clipboard, opened for the dialog's window, closed with it: as when the window goes
    // during the build, there is nothing left to copy for, and no box about it.
    const std::string text = readClipboardFromOtherProcess().text;
    EXPECT_TRUE(text.empty() || text == expectedPost()) << text;
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text;
}

} // namespace
