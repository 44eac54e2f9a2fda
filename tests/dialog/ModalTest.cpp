// Modal showing: which windows are disabled while the dialog is up, how it closes, which window
// is active afterwards, and the keyboard (real input): Tab, Enter, Escape and Ctrl+A.
#include "DialogTestSupport.h"

#include "form/ErrorDisplay.h"
#include "testing/HostDouble.h"
#include "tests/support/ScopedThread.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace pellwick;
using namespace pellwick::test_support;
using namespace pellwick::tests;
using Microsoft::WRL::ComPtr;

namespace
{

class Modal : public DialogTest
{
};

enum class CloseBy
{
    Copy,
    CloseBox,
};

struct CloseRow
{
    const char* name;
    CloseBy closeBy;
};

TEST_F(Modal, OtherWindowsOfTheThreadDisabledExactlyWhileShown)
{
    const CloseRow rows[] = {{"closed by the copy", CloseBy::Copy},
                             {"closed by the close box", CloseBy::CloseBox}};
    for (const CloseRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HWND hostWindow = createTopLevelWindow("host", true, true);
        HWND hidden = createTopLevelWindow("hidden", false, true);
        HWND disabled = createTopLevelWindow("disabled", true, false);
        // A thread's windows live as long as the thread.
        std::atomic<HWND> otherThreadWindow{nullptr};
        std::atomic<bool> done{false};
        pellwick::tests::ScopedThread otherThread([&] {
            otherThreadWindow = createTopLevelWindow("other thread", true, true);
            waitUntil([&] { return done.load(); }, 60000);
            DestroyWindow(otherThreadWindow);
        });
        ASSERT_TRUE(waitUntil([&] { return otherThreadWindow.load() != nullptr; }));

        MessageBoxWatcher boxes;
        {
            TfrmMain form;
            form.setHost(host);
            const int result = showModalDriven(form, [&] {
                EXPECT_FALSE(IsWindowEnabled(hostWindow)) << "the host's window is disabled";
                EXPECT_TRUE(IsWindowEnabled(form.handle()));
                EXPECT_TRUE(IsWindowEnabled(hidden)) << "a hidden window is left alone";
                EXPECT_FALSE(IsWindowEnabled(disabled));
                EXPECT_TRUE(IsWindowEnabled(otherThreadWindow)) << "another thread's window is left alone";
                if (row.closeBy == CloseBy::Copy)
                {
                    sendClick(form.btnCopyToClipboard);
                }
                else
                {
                    PostMessageA(form.handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
                }
                EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(form.handle()); }));
            });
            EXPECT_EQ(IDCANCEL, result);
            EXPECT_TRUE(IsWindowEnabled(hostWindow)) << "enabled again";
            EXPECT_FALSE(IsWindowEnabled(disabled)) << "disabled before, so disabled after";
            EXPECT_TRUE(IsWindowEnabled(hidden));
            EXPECT_TRUE(IsWindowEnabled(otherThreadWindow));
        }
        EXPECT_TRUE(boxes.boxes().empty());
        DestroyWindow(hostWindow);
        DestroyWindow(hidden);
        DestroyWindow(disabled);
        done = true;
        otherThread.join();
    }
}

// When the window that was active cannot have the activation back (destroyed or hidden while
// the dialog ran), the hidden dialog does not keep it: whatever is shown next (a box of the
// settings' store) would be owned by a window nobody sees.
TEST_F(Modal, AHiddenDialogKeepsNoActivationWhenTheActiveWindowIsGone)
{
    const struct
    {
        const char* name;
        bool destroy; // else hide
    } rows[] = {{"the active window destroyed", true}, {"the active window hidden", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        HWND bystander = createTopLevelWindow("bystander", true, true);
        HWND hostWindow = createTopLevelWindow("host", true, true);
        SetForegroundWindow(hostWindow);
        ASSERT_EQ(hostWindow, GetActiveWindow());
        MessageBoxWatcher boxes;
        {
            TfrmMain form;
            form.setHost(host);
            const int result = showModalDriven(form, [&] {
                if (row.destroy)
                {
                    DestroyWindow(hostWindow);
                }
                else
                {
                    ShowWindow(hostWindow, SW_HIDE);
                }
                PostMessageA(form.handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
                EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(form.handle()); }));
            });
            EXPECT_EQ(IDCANCEL, result);
            EXPECT_FALSE(IsWindowVisible(form.handle()));
            EXPECT_NE(form.handle(), GetActiveWindow()) << "the hidden dialog is still active";
        }
        EXPECT_TRUE(boxes.boxes().empty());
        if (IsWindow(hostWindow))
        {
            DestroyWindow(hostWindow);
        }
        DestroyWindow(bystander);
    }
}

TEST_F(Modal, ErrorBoxIsModalToTheDialog)
{
    HWND hostWindow = createTopLevelWindow("host", true, true);
    host->failOn(HostDouble::Op::MenuItemByCaption, E_FAIL, L"Busy");
    MessageBoxWatcher boxes;
    boxes.setPaused(true);
    {
        TfrmMain form;
        form.setHost(host);
        showModalDriven(form, [&] {
            postClick(form.Button1);
            ASSERT_TRUE(
                waitUntil([&] { return findMessageBox(GetWindowThreadProcessId(form.handle(), nullptr)); }));
            EXPECT_FALSE(IsWindowEnabled(form.handle())) << "the box disables the dialog";
            EXPECT_FALSE(IsWindowEnabled(hostWindow));
            boxes.setPaused(false);
            ASSERT_TRUE(boxes.waitForBoxes(1));
            EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(form.handle()) != FALSE; }));
            EXPECT_FALSE(IsWindowEnabled(hostWindow)) << "still modal to the dialog";
        });
    }
    EXPECT_TRUE(IsWindowEnabled(hostWindow));
    DestroyWindow(hostWindow);
}

TEST_F(Modal, QuitMessageEndsTheLoopAndIsPostedAgain)
{
    TfrmMain form;
    const DWORD thread = GetCurrentThreadId();
    const int result = showModalDriven(form, [&] { PostThreadMessageA(thread, WM_QUIT, 7, 0); });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_FALSE(IsWindowVisible(form.handle()));
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "for the outer loop";
    EXPECT_EQ(7u, message.wParam);
}

TEST_F(Modal, KeyboardTabEnterAndEscape)
{
    writeSettingsValue(kHeaderValue, REG_SZ, sz(""));
    MessageBoxWatcher boxes;
    TfrmMain form;
    form.setHost(host);
    const DWORD thread = GetCurrentThreadId();
    std::string headerTyped;
    showModalDriven(form, [&] {
        ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == form.handle(); }))
            << "the dialog is active";
        ASSERT_TRUE(waitUntil([&] { return focusOf(thread) == form.mmoHeader; }))
            << "focus starts in the header";

        // Enter is a new line inside the box; Escape does nothing.
        typeText("ab");
        pressKey(VK_RETURN);
        typeText("c");
        pressKey(VK_ESCAPE);
        typeText("d");
        EXPECT_TRUE(waitUntil([&] { return windowText(form.mmoHeader) == "ab\r\ncd"; }))
            << windowText(form.mmoHeader);
        EXPECT_TRUE(IsWindowVisible(form.handle())) << "Escape in a box does not close the dialog";

        // Tab goes round the controls in tab order, Shift+Tab back.
        const HWND order[] = {form.mmoFooter, form.btnCopyToClipboard, form.Button1, form.mmoHeader};
        for (HWND next : order)
        {
            pressKey(VK_TAB);
            EXPECT_TRUE(waitUntil([&] { return focusOf(thread) == next; })) << "Tab to " << windowText(next);
        }
        pressKey(VK_TAB, true);
        EXPECT_TRUE(waitUntil([&] { return focusOf(thread) == form.Button1; })) << "Shift+Tab";

        // On a button: Escape does nothing, Enter presses it.
        pressKey(VK_ESCAPE);
        pressKey(VK_RETURN);
        EXPECT_TRUE(waitUntil([&] { return host->callCount(HostDouble::Op::MenuItemByCaption) == 1; }));
        EXPECT_TRUE(IsWindowVisible(form.handle())) << "Escape on a button does not close the dialog";
        headerTyped = windowText(form.mmoHeader);
    });
    EXPECT_EQ("ab\r\ncd", headerTyped);
    EXPECT_EQ(1u, host->callCount(HostDouble::Op::MenuItemByCaption));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The whole text selected, as EM_GETSEL reports it.
bool wholeTextSelected(HWND memo)
{
    DWORD start = 1;
    DWORD end = 0;
    SendMessageA(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start == 0 && end == static_cast<DWORD>(GetWindowTextLengthA(memo));
}

// Both memos alike: tabbed into, each has its whole text selected; Ctrl+A selects it all from
// a caret anywhere, and typing then replaces it.
TEST_F(Modal, KeyboardSelectsTheWholeTextOfEitherMemo)
{
    writeSettingsValue(kHeaderValue, REG_SZ, sz("Header line one\r\nline two"));
    writeSettingsValue(kFooterValue, REG_SZ, sz("Footer line one\r\nline two"));
    MessageBoxWatcher boxes;
    TfrmMain form;
    form.setHost(host);
    const DWORD thread = GetCurrentThreadId();
    std::string header;
    std::string footer;
    showModalDriven(form, [&] {
        ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == form.handle(); }));
        ASSERT_TRUE(waitUntil([&] { return focusOf(thread) == form.mmoHeader; }));
        struct Row
        {
            const char* name;
            HWND memo;
            int tabsToReach; // from the control that has the focus
        } rows[] = {
            {"footer, from the header (the memo's own Tab)", form.mmoFooter, 1},
            {"header, from Button1 (the dialog manager's Tab)", form.mmoHeader, 3},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            for (int i = 0; i < row.tabsToReach; ++i)
            {
                pressKey(VK_TAB);
            }
            ASSERT_TRUE(waitUntil([&] { return focusOf(thread) == row.memo; }));
            EXPECT_TRUE(waitUntil([&] { return wholeTextSelected(row.memo); })) << "selected on Tab";

            SendMessageA(row.memo, EM_SETSEL, 5, 5);
            ASSERT_FALSE(wholeTextSelected(row.memo));
            pressKey('A', false, true);
            EXPECT_TRUE(waitUntil([&] { return wholeTextSelected(row.memo); })) << "selected by Ctrl+A";
            typeText("x");
            EXPECT_TRUE(waitUntil([&] { return windowText(row.memo) == "x"; })) << windowText(row.memo);
        }
        header = windowText(form.mmoHeader);
        footer = windowText(form.mmoFooter);
    });
    EXPECT_EQ("x", header);
    EXPECT_EQ("x", footer);
    EXPECT_TRUE(boxes.boxes().empty()) << "Ctrl+A is no error";
}

// After an error box the window that was active before it is active again: the thread's own
// active window, and, when the thread has none, the window of another thread that was in the
// foreground.
TEST_F(Modal, ActivationComesBackAfterAnErrorBox)
{
    std::atomic<DWORD> otherThreadId{0};
    std::atomic<HWND> otherThreadWindow{nullptr};
    // The other thread waits in GetMessage, as a host's user interface thread does, so that it
    // takes its window system events as they come.
    pellwick::tests::ScopedThread otherThread([&] {
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE); // its queue, for WM_QUIT
        otherThreadId = GetCurrentThreadId();
        otherThreadWindow = createTopLevelWindow("other thread", true, true);
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
        {
            DispatchMessageA(&message);
        }
        DestroyWindow(otherThreadWindow);
    });
    // Ends the other thread however the test ends, before it is joined.
    struct QuitOnExit
    {
        const std::atomic<DWORD>& thread;
        ~QuitOnExit()
        {
            PostThreadMessageA(thread, WM_QUIT, 0, 0);
        }
    } quitOnExit{otherThreadId};
    ASSERT_TRUE(waitUntil([&] { return otherThreadWindow.load() != nullptr; }));
    const DWORD mainThread = GetCurrentThreadId();
    HWND hostWindow = createTopLevelWindow("host", true, true);

    struct Row
    {
        const char* name;
        bool hostActive; // otherwise the other thread's window is in the foreground
    } rows[] = {{"the host's window active", true}, {"no active window in this thread", false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const HWND before = row.hostActive ? hostWindow : otherThreadWindow.load();
        SetForegroundWindow(before);
        ASSERT_TRUE(waitUntil([&] {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                DispatchMessageA(&message);
            }
            return GetForegroundWindow() == before;
        }));
        ASSERT_EQ(row.hostActive ? hostWindow : nullptr, GetActiveWindow());

        // The box stays up until its thread, and then the thread that lost the foreground to it,
        // have each gone through their queues twice. Under Wine the X server tells that other
        // thread about the lost focus on its own connection; taken only after the foreground came
        // back, that news would move the foreground to the desktop, whoever put it back.
        MessageBoxWatcher boxes;
        boxes.setPaused(true);
        pellwick::tests::ScopedThread holder([&] {
            HWND box = nullptr;
            if (!waitUntil([&] {
                    box = findMessageBox(mainThread);
                    return box != nullptr && GetForegroundWindow() == box;
                }))
            {
                ADD_FAILURE() << "the error box did not come to the foreground";
            }
            for (HWND window : {box, box, otherThreadWindow.load(), otherThreadWindow.load()})
            {
                SendMessageA(window, WM_NULL, 0, 0);
            }
            boxes.setPaused(false);
        });
        showErrorMessage("Something failed");
        holder.join();
        ASSERT_EQ(1u, boxes.boxes().size());
        EXPECT_EQ(row.hostActive ? hostWindow : nullptr, boxes.boxes()[0].owner);
        EXPECT_TRUE(IsWindowEnabled(hostWindow));
        EXPECT_TRUE(waitUntil([&] { return GetForegroundWindow() == before; }))
            << "foreground: " << windowText(GetForegroundWindow());
        EXPECT_EQ(row.hostActive ? hostWindow : nullptr, GetActiveWindow());
    }
    DestroyWindow(hostWindow);
}

} // namespace
