// TfrmMain: the posting dialog. The user edits the post's header and footer and copies the
// finished post to the clipboard; header and footer are remembered per user.
#pragma once

#include "host/PluginInterface.h"
#include "posting/PostText.h"
#include "form/Form.h"
#include "win/RegistryKey.h"

#include <windows.h>
#include <wrl/client.h>

#include <cstddef>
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
    // Modal until closed by the copy or the close box; returns IDCANCEL for both.
    int ShowModal();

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
    void FormCreate();
    void FormDestroy() noexcept;
    // Header and footer written as FormDestroy writes them, once for the dialog's life: at the
    // end of the session (failures logged, since no box can be shown then) or at destruction
    // (failures boxed).
    void storeSettings(bool showFailures) noexcept;
    void btnCopyToClipboardClick();
    void Button1Click();
    // Puts the named value into `memo` as its whole text; every failure is swallowed, leaving
    // the memo as it was. The memo counts as unchanged afterwards. False when the value could
    // not be read.
    bool readSetting(const char* name, HWND memo) noexcept;
    // Writes the memo's whole text to the named value; a value that could not be read
    // (`unread`) only when the user has changed the memo since. A text that cannot be read
    // leaves the stored value as it is and fails as a write does.
    void storeSetting(const char* name, HWND memo, bool unread);

    RegistryKey FSettings;
    std::vector<ProfileId> FProfileIds;
    Microsoft::WRL::ComPtr<IKelvadonAPI> FHost;
    bool headerUnread_ = false; // the stored values that could not be read at FormCreate
    bool footerUnread_ = false;
    bool destroyed_ = false; // FormDestroy has run
    bool stored_ = false;    // storeSettings has run
    int runningBuilds_ = 0;  // copy handlers inside BuildPostText, which walks FProfileIds
};

} // namespace pellwick
