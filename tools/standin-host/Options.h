// The stand-in host's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellwick::standin
{

enum class Mode
{
    Interactive, // a main window with the plug-ins' menu items
    Headless,    // opens Pellwick's dialog through its menu item, copies and prints the post
};

struct Options
{
    Mode mode = Mode::Headless;
    std::wstring collection;            // empty: sample-collection.json beside the executable
    std::optional<std::wstring> header; // typed into the header box (headless)
    std::optional<std::wstring> footer; // typed into the footer box (headless)
    std::wstring output;                // the exact post goes here; empty: standard output
    std::wstring boxesOut;              // what the boxes held when the dialog opened (headless)
    bool help = false;
};

// Parses the arguments after the program name. Throws Error with a usage message for anything it
// does not understand. Without --headless or --interactive the mode is interactive when there is
// an X display (DISPLAY is set, as under Wine), else headless.
Options parseOptions(const std::vector<std::wstring>& args);

// The usage text, for --help and usage errors.
extern const char* const kUsage;

} // namespace pellwick::standin
