// Drives the windows that the plug-in shows from inside their modal loops, through a thread timer.
// Its own, not testing/PostingDialogDriver: the raw-vtable host knows no project header on purpose.
#pragma once

#include <windows.h>

#include <string>

namespace pellwick::tests
{

// What the driver saw while one call ran.
struct UiSeen
{
    int errorBoxes = 0;       // message boxes captioned "Error"
    std::string errorBoxText; // the last one's text
    int errorBoxButtons = 0;  // its push buttons
    bool errorBoxCentred = false;
    bool hostDisabledByBox = false;
    bool hiddenDisabledByBox = false; // the hidden window, which modality leaves alone
    bool errorBoxTopmost = false;
    int dialogs = 0; // posting dialogs shown
    bool hostDisabledByDialog = false;
    bool dialogTopmost = false;
    bool dialogOwned = false;
    int dialogErrorBoxes = 0; // boxes of the dialog's error display, captioned "Pellwick"
    bool dialogErrorBoxTopmost = false;
};

// While alive: a visible top-level window standing for the host's main window and a hidden one
// (one each per process), and a timer that answers every "Error" box with OK and every posting
// dialog by clicking "Copy to Clipboard" (or its close box when `copy` is false); the dialog's
// own error boxes are answered with OK too.
class UiDriver
{
  public:
    explicit UiDriver(bool copy = true);
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    const UiSeen& seen() const noexcept;
    HWND hostWindow() const noexcept;

  private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);
    HWND host_ = nullptr;
    HWND hidden_ = nullptr;
    UINT_PTR timer_ = 0;
};

} // namespace pellwick::tests
