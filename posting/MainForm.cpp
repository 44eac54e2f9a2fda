#include "posting/MainForm.h"

#include "com/ComErrorEdge.h"
#include "form/ErrorDisplay.h"
#include "host/HostCall.h"
#include "host/HostContract.h"
#include "posting/MainFormLayout.h"
#include "win/Clipboard.h"
#include "win/Error.h"
#include "win/ScopeExit.h"
#include "win/Text.h"
#include "win/UniqueBstr.h"

#include <optional>
#include <string_view>
#include <utility>

namespace pellwick
{

namespace
{

// A memo's whole text, line breaks as CR LF. Throws Error (the system's text after `context`)
// when the text cannot be read: an empty text in its place would pass for the user's.
std::wstring windowText(HWND window, std::string_view context)
{
    SetLastError(ERROR_SUCCESS);
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
    {
        if (length < 0 || GetLastError() != ERROR_SUCCESS)
        {
            throwLastError(context);
        }
        return {};
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SetLastError(ERROR_SUCCESS);
    const int read = GetWindowTextW(window, text.data(), length + 1);
    if (read <= 0)
    {
        // The text had a length a moment ago: nothing read is a failure, even one that left
        // no error code.
        throwLastError(context);
    }
    text.resize(static_cast<size_t>(read));
    return text;
}

// Puts `text` into `memo` as its whole text, unless both are empty. True when the text was set,
// which also clears the memo's modify flag.
bool setMemoText(HWND memo, const std::wstring& text)
{
    if (text.empty() && GetWindowTextLengthW(memo) == 0)
    {
        return false;
    }
    if (!SetWindowTextW(memo, text.c_str()))
    {
        throwLastError();
    }
    return true;
}

} // namespace

TfrmMain::TfrmMain()
{
    // Before anything of the dialog can fail and be shown.
    setErrorDisplayCaption(kErrorDisplayCaption);
    create(frmMain());
    Label1 = control(frmMainControls::Label1);
    mmoHeader = control(frmMainControls::mmoHeader);
    Label2 = control(frmMainControls::Label2);
    mmoFooter = control(frmMainControls::mmoFooter);
    btnCopyToClipboard = control(frmMainControls::btnCopyToClipboard);
    Button1 = control(frmMainControls::Button1);
    try
    {
        FormCreate();
    }
    catch (...)
    {
        showCurrentException();
    }
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
}

LRESULT TfrmMain::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window destroyed from outside (a host closing its windows) still stores the texts,
    // while the memos exist to give them.
    if (message == WM_DESTROY)
    {
        FormDestroy();
    }
    // The session ends with the dialog open: the process may end as soon as this returns, without
    // a destruction, so the texts are stored now. The end is never refused (the default answer
    // to WM_QUERYENDSESSION); one that is called off (FALSE) leaves the dialog as it was.
    if (message == WM_ENDSESSION && wParam != FALSE)
    {
        storeSettings(false);
    }
    return Form::handleMessage(message, wParam, lParam);
}

void TfrmMain::setHost(Microsoft::WRL::ComPtr<IKelvadonAPI> host)
{
    FHost = std::move(host);
}

void TfrmMain::AddProfileId(const ProfileId& id)
{
    FProfileIds.push_back(id);
}

void TfrmMain::AddProfileId(ProfileId&& id)
{
    FProfileIds.push_back(std::move(id));
}

void TfrmMain::reserveProfileIds(std::size_t count)
{
    FProfileIds.reserve(FProfileIds.size() + count);
}

void TfrmMain::FormCreate()
{
    FProfileIds.clear();
    // A key that can be neither opened nor created reads as empty values; writing them back
    // reports the failure.
    FSettings.openKey(kSettingsKey, true);
    // Each in a guard of its own: a failure with one value does not affect the others.
    for (Memo& memo : memos_)
    {
        memo.unread = !readSetting(memo);
    }
}

bool TfrmMain::readSetting(const Memo& memo) noexcept
{
    bool read = false;
    bool textSet = false;
    try
    {
        // A value of another type keeps the memo's text, and is replaced by it at the close.
        if (const std::optional<std::wstring> text = FSettings.readString(memo.valueName))
        {
            textSet = setMemoText(window(memo), *text);
        }
        read = true;
    }
    catch (...)
    {
        // A value that cannot be read (or shown) keeps the memo's text too.
    }
    // From here on a change is the user's (Wine's edit control counts its creation text as one);
    // setting the text has cleared the flag already.
    if (!textSet)
    {
        SendMessageW(window(memo), EM_SETMODIFY, FALSE, 0);
    }
    return read;
}

void TfrmMain::storeSetting(const Memo& memo)
{
    // The stored text is the user's, only out of reach for the moment: the memo's initial
    // text must not take its place unless the user wrote one.
    if (memo.unread && SendMessageW(window(memo), EM_GETMODIFY, 0, 0) == 0)
    {
        return;
    }
    std::wstring text;
    try
    {
        text = windowText(window(memo), memo.valueName);
    }
    catch (const Error&)
    {
        // What is stored stays: it is the last text of the user's that could be read. The
        // failure reads as a failed write.
        throwSetDataFailed(memo.valueName);
    }
    FSettings.writeString(memo.valueName, text);
}

MemoTexts TfrmMain::memoTexts() const
{
    MemoTexts texts;
    for (const Memo& memo : memos_)
    {
        texts.*memo.postText = toAnsi(windowText(window(memo), memo.readFailure));
    }
    return texts;
}

void TfrmMain::FormDestroy() noexcept
{
    if (std::exchange(destroyed_, true))
    {
        return;
    }
    storeSettings(true);
    FSettings.closeKey();
    if (runningBuilds_ == 0)
    {
        FProfileIds.clear();
    }
}

void TfrmMain::storeSettings(bool showFailures) noexcept
{
    if (std::exchange(stored_, true))
    {
        return;
    }
    try
    {
        // In the rows' order, the first failure ending it: a failed header leaves the footer
        // unwritten, a failed footer keeps the header just written.
        for (const Memo& memo : memos_)
        {
            storeSetting(memo);
        }
    }
    catch (...)
    {
        if (showFailures)
        {
            showCurrentException();
        }
        else
        {
            logCurrentException();
        }
    }
}

void TfrmMain::onCommand(HWND control, UINT notification)
{
    if (notification != BN_CLICKED)
    {
        return;
    }
    // A click starts a handler, which may call the host: error information that an earlier
    // failure left on the thread is no reason of this handler's failures.
    clearErrorInfo();
    if (control == btnCopyToClipboard)
    {
        btnCopyToClipboardClick();
    }
    else if (control == Button1)
    {
        Button1Click();
    }
}

void TfrmMain::btnCopyToClipboardClick()
{
    GlobalText post;
    {
        // The host may pump messages while it answers, and the window may be destroyed then:
        // FormDestroy leaves the list to the build that walks it (the object frees it later).
        ++runningBuilds_;
        const auto build = scopeExit([this]() noexcept { --runningBuilds_; });
        // The boxes hold what was typed; the post is in the ANSI code page, converted as the
        // system converts (a character the code page lacks becomes its look-alike or default).
        BuildPostText(post, memoTexts(), FProfileIds, FHost.Get());
    }
    if (destroyed_)
    {
        return; // the dialog is gone: there is nothing left to copy for
    }
    try
    {
        // Everything that can fail for lack of memory happens before the clipboard is opened:
        // it is held only to empty it, put the post on it and close it. The post is written in
        // the system's ANSI code page, the system default locale's: with that locale beside it
        // the system converts it to Unicode right, whatever the keyboard's language.
        ClipboardText ready = clipboardText(std::move(post), GetSystemDefaultLCID());
        ScopedClipboard clipboard = ScopedClipboard::open(handle());
        // The clipboard's owner learns here that it loses it, and a host's window may destroy
        // the dialog then: the clipboard, opened for the dialog's window, closes with it.
        clipboard.empty();
        clipboard.setText(std::move(ready), "the post");
    }
    catch (...)
    {
        if (destroyed_)
        {
            return; // as when destroyed during the build: nothing left to copy for
        }
        throw;
    }
    close(IDCANCEL);
}

void TfrmMain::Button1Click()
{
    if (!FHost)
    {
        throw Error("The dialog has no host application", E_POINTER);
    }
    UniqueBstr menu = UniqueBstr::from(host::kAboutMenu);
    UniqueBstr item = UniqueBstr::from(host::kAboutItem);
    checkHost(FHost->MenuItemByCaption(host::kAboutOption1, host::kAboutOption2, menu.get(), item.get()));
}

} // namespace pellwick
