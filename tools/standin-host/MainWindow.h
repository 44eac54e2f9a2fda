// Interactive mode: the host's main window with the plug-ins' menu items. A read-only text area
// describes the plug-ins and the collection, and shows each post the plug-in copied.
#pragma once

#include "tools/standin-host/HostMenu.h"
#include "tools/standin-host/PluginHost.h"

#include <windows.h>

#include <string>
#include <vector>

namespace pellwick::standin
{

class MainWindow
{
  public:
    // `output`: where each copied post's exact bytes go (empty: standard output).
    MainWindow(PluginHost& host, HostMenu& menu, std::wstring output);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    // Shows the window with `text` and runs the thread's message loop until it is closed.
    void run(const std::wstring& text);

    // What a menu item does; also reached through IKelvadonAPI::MenuItemByCaption.
    void runCommand(UINT command);

    // Failures met on the way (writing a post, a failing plug-in command).
    const std::vector<std::string>& failures() const noexcept
    {
        return failures_;
    }

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void runPluginItem(const PluginMenuItem& item);
    void append(const std::wstring& text);
    void report(const std::string& failure);

    PluginHost& host_;
    HostMenu& menu_;
    std::wstring output_;
    HWND window_ = nullptr;
    HWND text_ = nullptr;
    std::vector<std::string> failures_;
};

// The host's About box, owned by the active window of the thread.
void showAboutBox();

} // namespace pellwick::standin
