// TfrmMain: the posting dialog. The user edits the post's header and footer and copies the
// finished post to the clipboard; header and footer are remembered per user.
#pragma once

#include "form/Form.h"
#include "host/PluginInterface.h"
#include "posting/MainFormLayout.h"
#include "posting/PostText.h"
#include "win/RegistryKey.h"

#include <windows.h>
#include <wrl/client.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace pellwick
{

// Where the dialog keeps header and footer, below HKEY_CURRENT_USER.
inline constexpr char kSettingsKey[] = "Software\\Quorbeck Software\\Kelvadon\\Plugins\\Pellwick";
inline constexpr char kHeaderValue[] = "Header";
inline constexpr char kFooterValue[] = "Footer";

// The caption of every error box: the plug-in's name, as the user knows it from the menu.
inline constexpr wchar_t kErrorDisplayCaption[] = L"Pellwick";

class TfrmMain : public Form
{
  public:
    // No owner; creates the window hidden and runs FormCreate (settings read). Throws Error
    // only when the window itself cannot be created.
    TfrmMain();
    // Runs FormDestroy (settings written; failures go to the error display) and destroys the
    // window. Never throws.
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    void setHost(Microsoft::WRL::ComPtr<IKelvadonAPI> host);
    // Appends to FProfileIds: order kept, duplicates allowed.
    void AddProfileId(const ProfileId& id);
    void AddProfileId(ProfileId&& id);
    // Makes room in FProfileIds for `count` more IDs, for a caller that knows how many come.
    void reserveProfileIds(std::size_t count);

    // The controls, by their designer names (children of the window, which owns them).
    HWND Label1 = nullptr;
    HWND mmoHeader = nullptr;
    HWND Label2 = nullptr;
    HWND mmoFooter = nullptr;
    HWND btnCopyToClipboard = nullptr;
    HWND Button1 = nullptr;

  protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onCommand(HWND control, UINT notification) override;

  private:
    // A memo whose text is remembered per user and goes into the post. The rows of memos_ drive
    // reading, storing and the builder's input, in the order the values are stored.
    struct Memo
    {
        HWND TfrmMain::*control;          // the memo, as the form names it
        const char* valueName;            // the settings value below kSettingsKey
        std::string MemoTexts::*postText; // where its text goes in the builder's input
        const char* readFailure;          // the message when its text cannot be read for the post
        // The stored value could not be read when the dialog was created (see storeSetting).
        bool unread = false;
    };

    void FormCreate();
    void FormDestroy() noexcept;
    // The memos' texts written as FormDestroy writes them, once for the dialog's life: at the
    // end of the session (failures logged, since no box can be shown then) or at destruction
    // (failures boxed).
    void storeSettings(bool showFailures) noexcept;
    void btnCopyToClipboardClick();
    void Button1Click();
    // Puts the memo's settings value into the memo as its whole text. Every failure is
    // swallowed and leaves the memo as it was. Either way the memo counts as unchanged
    // afterwards, so that a later change is the user's. Returns false when the value could not
    // be read.
    bool readSetting(const Memo& memo) noexcept;
    // Writes the memo's whole text to its settings value. The memo's `unread` says the value
    // could not be read when the dialog was created; then it is written only if the user has
    // changed the memo since, so a stored value the dialog never showed is not overwritten.
    // When the memo's text cannot be read, the stored value stays as it is and the failure is
    // reported as a failed write would be.
    void storeSetting(const Memo& memo);
    // The texts of the memos, converted to the ANSI code page as the post is written in it.
    MemoTexts memoTexts() const;
    HWND window(const Memo& memo) const noexcept
    {
        return this->*memo.control;
    }

    RegistryKey FSettings;
    std::vector<ProfileId> FProfileIds;
    Microsoft::WRL::ComPtr<IKelvadonAPI> FHost;
    // One row per remembered memo; a new one needs its control in frmMain and in this class, a
    // row here and its place in MemoTexts.
    std::array<Memo, 2> memos_{{
        {&TfrmMain::mmoHeader, kHeaderValue, &MemoTexts::header, "Cannot read the post header"},
        {&TfrmMain::mmoFooter, kFooterValue, &MemoTexts::footer, "Cannot read the post footer"},
    }};
    bool destroyed_ = false; // FormDestroy has run
    bool stored_ = false;    // storeSettings has run
    int runningBuilds_ = 0;  // copy handlers inside BuildPostText, which walks FProfileIds
};

} // namespace pellwick
