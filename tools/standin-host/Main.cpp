// kelvadon-standin: stands in for Kelvadon towards its plug-ins (see Options.cpp for the usage).
#include "com/ComServer.h"
#include "host/HostContract.h"
#include "testing/ClipboardAccess.h"
#include "testing/HostDouble.h"
#include "testing/PostingDialogDriver.h"
#include "tools/standin-host/Collection.h"
#include "tools/standin-host/Console.h"
#include "tools/standin-host/HostMenu.h"
#include "tools/standin-host/MainWindow.h"
#include "tools/standin-host/Options.h"
#include "tools/standin-host/PluginHost.h"
#include "win/Error.h"
#include "win/ScopedCoInitialize.h"
#include "win/Text.h"
#include "win/UniqueHandle.h"

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <map>
#include <memory>
#include <new>

namespace pellwick::standin
{

namespace
{

std::vector<std::wstring> commandLineArguments()
{
    int count = 0;
    const UniqueLocalMemory<LPWSTR*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!arguments)
    {
        throwLastError();
    }
    return std::vector<std::wstring>(arguments.get() + (count > 0 ? 1 : 0), arguments.get() + count);
}

std::wstring besideExecutable(const wchar_t* name)
{
    const std::wstring path = moduleFileName(nullptr);
    const std::size_t folder = path.find_last_of(L"\\/");
    return (folder == std::wstring::npos ? std::wstring() : path.substr(0, folder + 1)) + name;
}

// What the host found, for the log and the main window.
std::vector<std::wstring> describe(const PluginHost& host,
                                   const std::map<std::size_t, std::vector<std::wstring>>& items,
                                   const Collection& collection)
{
    std::vector<std::wstring> lines;
    lines.push_back(L"Plug-ins in the category \"Quorbeck Software's Kelvadon Plugins\": " +
                    std::to_wstring(host.plugins().size()));
    for (std::size_t i = 0; i < host.plugins().size(); ++i)
    {
        const Plugin& plugin = *host.plugins()[i];
        const PluginInfo& info = plugin.info;
        lines.push_back(L"  " + (plugin.progId.empty() ? std::wstring(L"(no ProgID)") : plugin.progId) +
                        L" " + plugin.classId + L" in " + plugin.modulePath);
        lines.push_back(L"    Name: " + info.name);
        lines.push_back(L"    Description: " + info.description);
        lines.push_back(L"    Author: " + info.author);
        lines.push_back(L"    Web site: " + info.webSite);
        lines.push_back(L"    Info values: " + std::to_wstring(info.valueA) + L", " +
                        std::to_wstring(info.valueB) + L", " + std::to_wstring(info.valueC));
        if (const auto found = items.find(i); found != items.end())
        {
            for (const std::wstring& item : found->second)
            {
                lines.push_back(L"    Menu item: " + item);
            }
        }
    }
    lines.push_back(L"Collection: " + std::to_wstring(collection.discs.size()) + L" discs, " +
                    std::to_wstring(collection.flagged.size()) + L" flagged");
    return lines;
}

int runHeadless(const Options& options, PluginHost& host, const HostMenu& menu)
{
    const std::optional<UINT> command = menu.find(host::kMenuPath, host::kMenuCaption);
    const PluginMenuItem* item = command ? menu.pluginItem(*command) : nullptr;
    if (item == nullptr)
    {
        throw Error("No plug-in asked for the menu item Collection > Flagged > Pellwick: is Pellwick.dll "
                    "registered (regsvr32 Pellwick.dll)?");
    }
    say(L"Choosing Collection > Flagged > Pellwick");
    const DWORD before = GetClipboardSequenceNumber();
    test_support::DialogReport report;
    {
        const test_support::PostingDialogDriver driver({options.header, options.footer});
        host.chooseMenuItem(item->plugin, item->itemId);
        report = driver.report();
    }
    for (const std::wstring& message : report.messages)
    {
        say(L"Pellwick showed a message box: " + message);
    }
    if (report.dialogSeen && !options.boxesOut.empty())
    {
        writeBytes(toUtf8(report.headerBefore) + '\0' + toUtf8(report.footerBefore), options.boxesOut);
    }
    if (!report.failure.empty())
    {
        throw Error(report.failure);
    }
    if (!report.messages.empty())
    {
        throw Error("Pellwick showed a message instead of copying the post");
    }
    if (!report.dialogSeen)
    {
        throw Error("HandleEvent returned without showing the Pellwick dialog");
    }
    const std::optional<std::string> post =
        GetClipboardSequenceNumber() == before ? std::nullopt : test_support::readClipboardText();
    if (!post)
    {
        throw Error("Nothing was copied to the clipboard");
    }
    writeBytes(*post, options.output);
    say(L"Copied a post of " + std::to_wstring(post->size()) + L" bytes" +
        (options.output.empty() ? std::wstring() : L" to " + options.output));
    return 0;
}

int run(const Options& options)
{
    const ScopedCoInitialize com(ScopedCoInitialize::OnFailure::raise);
    Collection collection = loadCollection(
        options.collection.empty() ? besideExecutable(L"sample-collection.json") : options.collection);

    HostMenu menu;
    std::map<std::size_t, std::vector<std::wstring>> requestedItems;
    std::function<void(UINT)> hostCommand; // what choosing one of the host's own items does
    PluginHost::Callbacks callbacks;
    callbacks.addMenuItem = [&](std::size_t plugin, const test_support::MenuItemArgs& args) {
        menu.addPluginItem(args.menuPath, args.caption, {plugin, args.itemId});
        requestedItems[plugin].push_back(args.menuPath + L"\\" + args.caption + L" (item " +
                                         std::to_wstring(args.itemId) + L")");
    };
    callbacks.menuItemByCaption = [&](const test_support::MenuCaptionArgs& args) {
        say(L"MenuItemByCaption: " + args.menuCaption + L" > " + args.itemCaption);
        const std::optional<UINT> command = menu.findByCaption(args.menuCaption, args.itemCaption);
        if (!command || menu.pluginItem(*command) != nullptr)
        {
            say(L"  the host has no item of its own by that name");
        }
        else if (hostCommand)
        {
            hostCommand(*command);
        }
    };
    PluginHost host(collection, callbacks);
    host.loadAll();
    for (const std::wstring& line : describe(host, requestedItems, collection))
    {
        say(line);
    }

    int status = 0;
    try
    {
        if (options.mode == Mode::Headless)
        {
            hostCommand = [](UINT command) {
                if (command == kCommandAbout)
                {
                    say(L"  Help > About Kelvadon... chosen: the host's About box (not shown headless)");
                }
            };
            status = runHeadless(options, host, menu);
        }
        else
        {
            MainWindow window(host, menu, options.output);
            hostCommand = [&window](UINT command) { window.runCommand(command); };
            std::wstring text;
            for (const std::wstring& line : describe(host, requestedItems, collection))
            {
                text += line + L"\r\n";
            }
            for (const std::string& problem : host.problems())
            {
                text += L"Problem: " + toWide(problem) + L"\r\n";
            }
            text += L"\r\nFlag discs in the collection file, then choose Collection > Flagged > Pellwick.";
            window.run(text);
            hostCommand = nullptr;
            status = window.failures().empty() ? 0 : 1;
        }
    }
    catch (const Error& e)
    {
        sayAnsi(e.message());
        status = 1;
    }

    host.unloadAll();
    for (const std::string& problem : host.problems())
    {
        sayAnsi(problem);
        status = 1;
    }
    return status;
}

} // namespace

} // namespace pellwick::standin

int main()
{
    using namespace pellwick;
    using namespace pellwick::standin;
    Options options;
    try
    {
        options = parseOptions(commandLineArguments());
    }
    catch (const Error& e)
    {
        sayAnsi(e.message() + " (--help lists the options)");
        return 2;
    }
    catch (...)
    {
        return 2;
    }
    try
    {
        if (options.help)
        {
            writeBytes(kUsage, {});
            return 0;
        }
        return run(options);
    }
    catch (const Error& e)
    {
        sayAnsi(e.message());
    }
    catch (const std::bad_alloc&)
    {
        say(L"Out of memory");
    }
    catch (const std::exception& e)
    {
        sayAnsi(e.what());
    }
    catch (...)
    {
        say(L"Unexpected failure");
    }
    return 1;
}
