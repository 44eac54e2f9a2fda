// Helpers for driving the posting dialog in tests: the settings key, the clipboard, message
// boxes, a second thread that drives modal windows, and helper processes.
#pragma once

#include "posting/MainForm.h"
#include "testing/HostDouble.h"
#include "tests/support/ScopedThread.h"
#include "win/RegistryKey.h"
#include "win/UniqueHandle.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pellwick::tests
{

// --- Fixture --------------------------------------------------------------------------------

// A dialog test starts and ends with no header or footer stored, and has a host double of its
// own.
class DialogTest : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    Microsoft::WRL::ComPtr<test_support::HostDouble> host;
};

// --- Registry -------------------------------------------------------------------------------

// Removes the settings key and everything below it.
void deleteSettings();
// Writes a value under the settings key (creating it) with exactly these bytes.
void writeSettingsValue(const char* name, DWORD type, const std::string& bytes);
// A value as stored: type and bytes; nullopt when it does not exist.
struct StoredValue
{
    DWORD type;
    std::string bytes;
};
std::optional<StoredValue> readSettingsValue(const char* name);
// A REG_SZ value's UTF-16 units as stored, its terminating null included; nullopt when it does
// not exist or has another type.
std::optional<std::wstring> readWideSettingsValue(const wchar_t* name);
// A REG_SZ value's bytes: the text and its terminating null.
std::string sz(const std::string& text);

// --- Clipboard ------------------------------------------------------------------------------

// From this process: test_support::setClipboardText (testing/ClipboardAccess.h).

// The clipboard as another process reads it.
struct ClipboardContents
{
    std::string text;          // CF_TEXT up to its first null
    bool terminated = false;   // a null byte follows the text
    size_t blockSize = 0;      // the bytes of the CF_TEXT block
    std::vector<UINT> formats; // every format available, in enumeration order
};
ClipboardContents readClipboardFromOtherProcess();

// Another process that holds the clipboard open until destroyed.
class ClipboardHolder
{
  public:
    ClipboardHolder();
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;
    ~ClipboardHolder();

  private:
    UniqueKernelHandle release_;
    UniqueKernelHandle process_;
};

// --- Windows --------------------------------------------------------------------------------

// Polls until `condition` holds; false on timeout.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);

// A message box as the user saw it.
struct MessageBoxSeen
{
    std::string caption;
    std::string text;
    bool stopIcon = false;
    HWND owner = nullptr;
};

// Watches the message boxes of one thread from a thread of its own: records each and closes it
// with OK. Keeps a test from hanging on an unexpected box.
class MessageBoxWatcher
{
  public:
    explicit MessageBoxWatcher(DWORD threadId = GetCurrentThreadId());
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
    ~MessageBoxWatcher();

    std::vector<MessageBoxSeen> boxes() const;
    bool waitForBoxes(size_t count, DWORD timeoutMs = 5000) const;
    // While paused, boxes are left open (so a test can look at what they disable).
    void setPaused(bool paused) noexcept;

  private:
    void watch();

    DWORD threadId_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    mutable pellwick::tests::SlimLock mutex_;
    std::vector<MessageBoxSeen> boxes_;
    pellwick::tests::ScopedThread thread_;
};

// A visible message box of `threadId`, or null.
HWND findMessageBox(DWORD threadId);

// Runs `steps` on a second thread while this thread shows `form` modally. Afterwards the form
// is closed in any case, so that the modal loop ends even when a step failed. Returns the
// modal result.
int showModalDriven(TfrmMain& form, const std::function<void()>& steps);

// Clicks a button as the button itself reports it, BN_CLICKED to its parent: posted, or sent
// from another thread (which returns once the handler has finished).
void postClick(HWND button);
void sendClick(HWND button);
// The window with the keyboard focus in `threadId`.
HWND focusOf(DWORD threadId);
// Real keyboard input for the foreground window: through the system's input queue, or, with
// PELLWICK_X_KEYS set (tests/dialog/KeysFromX.sh), from the X server through xdotool.
void pressKey(WORD virtualKey, bool shift = false, bool control = false);
void typeText(const std::string& text);
// One character as a keyboard of any language types it: through the system's input queue as
// the character itself, or from the X server as its Unicode keysym, which KeysFromX.sh binds to
// a spare key (typed with xdotool, read by Wine's X driver as a real key press).
void pressCharacter(wchar_t character);

// A top-level window of this thread, visible or not, for modality checks.
HWND createTopLevelWindow(const char* caption, bool visible, bool enabled);

std::string windowText(HWND window);
std::wstring wideWindowText(HWND window);

// --- Processes -----------------------------------------------------------------------------

// Runs a program beside the test executable with `arguments`; returns its exit code and
// standard output.
struct ProcessResult
{
    DWORD exitCode;
    std::string output;
};
ProcessResult runHelper(const std::string& program, const std::string& arguments);
std::string helperPath(const std::string& program);

// A variable of this process's environment (the scripts around the tests set some); nullopt
// when it is not set.
std::optional<std::string> environmentVariable(const char* name);

} // namespace pellwick::tests
