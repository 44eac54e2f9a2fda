// Headless use of the posting dialog, as a user would: while a plug-in command runs its modal
// loop, a thread timer finds the dialog among the thread's windows, types the header and footer
// into its boxes and presses "Copy to Clipboard". Message boxes that appear are read and closed.
// The dialog is found by its window class, which the plug-in registers and which no other window
// of the host has, and its boxes by their designer names in the dialog's form definition.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace pellwick::test_support
{

// The window class of the posting dialog (posting/MainFormLayout's frmMain).
inline constexpr wchar_t kPostingDialogClass[] = L"Pellwick.TfrmMain";

// Whether `window` is a posting dialog. For window hooks too: throws nothing.
bool isPostingDialog(HWND window) noexcept;
// The posting dialog's "Copy to Clipboard" button, or null when it has none.
HWND copyButtonOf(HWND dialog) noexcept;

struct DialogScript
{
    std::optional<std::wstring> header; // replaces the header box's text
    std::optional<std::wstring> footer; // replaces the footer box's text
};

struct DialogReport
{
    bool dialogSeen = false;
    bool copyPressed = false;
    std::wstring headerBefore; // what the boxes held when the dialog opened
    std::wstring footerBefore;
    std::vector<std::wstring> messages; // texts of the message boxes that appeared
    std::string failure;                // why the dialog could not be used as planned
};

class PostingDialogDriver
{
  public:
    // Starts watching; the thread's message loops (the plug-in's modal loop) run the driver.
    explicit PostingDialogDriver(DialogScript script);
    PostingDialogDriver(const PostingDialogDriver&) = delete;
    PostingDialogDriver& operator=(const PostingDialogDriver&) = delete;
    ~PostingDialogDriver();

    const DialogReport& report() const noexcept
    {
        return report_;
    }

  private:
    static void CALLBACK onTimer(HWND window, UINT message, UINT_PTR timer, DWORD time) noexcept;
    void tick();
    void useDialog(HWND dialog);
    void fail(std::string text);

    DialogScript script_;
    DialogReport report_;
    UINT_PTR timer_ = 0;
    ULONGLONG start_ = 0;
    bool busy_ = false;
    bool closing_ = false;
    std::vector<HWND> closedBoxes_;
};

} // namespace pellwick::test_support
