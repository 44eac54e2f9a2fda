#include "tools/standin-host/Options.h"

#include "win/Error.h"
#include "win/Text.h"

#include <windows.h>

#include <iterator>

namespace pellwick::standin
{

const char* const kUsage =
    "Usage: kelvadon-standin [options]\n"
    "Loads every plug-in of the category \"Quorbeck Software's Kelvadon Plugins\" as Kelvadon does\n"
    "and serves it a collection of discs.\n"
    "\n"
    "  --collection FILE  the collection (JSON); default: sample-collection.json beside this program\n"
    "  --headless         choose Collection > Flagged > Pellwick, press \"Copy to Clipboard\" in the\n"
    "                     dialog and write the post that lands on the clipboard\n"
    "  --interactive      show a main window with the plug-ins' menu items\n"
    "                     (default: interactive when DISPLAY is set, else headless)\n"
    "  --header TEXT      headless: type TEXT into the header box first (a line feed is a line break)\n"
    "  --footer TEXT      headless: type TEXT into the footer box first\n"
    "  --output FILE      write the post's exact bytes to FILE instead of standard output\n"
    "  --boxes-out FILE   headless: write what the header and footer boxes held when the dialog\n"
    "                     opened (UTF-8: header, a null byte, footer)\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 when the post was copied (headless) or the window closed cleanly, 1 on any\n"
    "failure, 2 for a usage error.\n";

namespace
{

// Edit boxes break lines with CR LF; a lone LF from a shell becomes one.
std::wstring withCrLf(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
        {
            result += L'\r';
        }
        result += text[i];
    }
    return result;
}

// An X display, as under Wine.
bool hasDisplay()
{
    wchar_t display[2] = {};
    return GetEnvironmentVariableW(L"DISPLAY", display, static_cast<DWORD>(std::size(display))) > 0;
}

} // namespace

Options parseOptions(const std::vector<std::wstring>& args)
{
    Options options;
    std::optional<Mode> mode;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::wstring& arg = args[i];
        const auto value = [&]() -> const std::wstring& {
            if (i + 1 >= args.size())
            {
                throw Error("Option " + toAnsi(arg) + " needs a value");
            }
            return args[++i];
        };
        if (arg == L"--collection")
        {
            options.collection = value();
        }
        else if (arg == L"--headless")
        {
            mode = Mode::Headless;
        }
        else if (arg == L"--interactive")
        {
            mode = Mode::Interactive;
        }
        else if (arg == L"--header")
        {
            options.header = withCrLf(value());
        }
        else if (arg == L"--footer")
        {
            options.footer = withCrLf(value());
        }
        else if (arg == L"--output")
        {
            options.output = value();
        }
        else if (arg == L"--boxes-out")
        {
            options.boxesOut = value();
        }
        else if (arg == L"--help" || arg == L"-h" || arg == L"/?")
        {
            options.help = true;
        }
        else
        {
            throw Error("Unknown argument " + toAnsi(arg));
        }
    }
    options.mode = mode.value_or(hasDisplay() ? Mode::Interactive : Mode::Headless);
    if (options.mode == Mode::Interactive && (options.header || options.footer || !options.boxesOut.empty()))
    {
        throw Error("--header, --footer and --boxes-out drive the dialog headless: add --headless");
    }
    return options;
}

} // namespace pellwick::standin
