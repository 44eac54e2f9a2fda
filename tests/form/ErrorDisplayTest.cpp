// The application-level error display's text: a full stop is appended when the last character
// sorts after the full stop (as an unsigned byte).
#include "form/ErrorDisplay.h"

#include <gtest/gtest.h>

namespace
{

struct TextRow
{
    const char* message;
    const char* shown;
};

const TextRow kRows[] = {
    {"Cannot open clipboard", "Cannot open clipboard."},
    {"Already stopped.", "Already stopped."},
    {"Failed to set data for 'Header'", "Failed to set data for 'Header'"}, // ' sorts before .
    {"Really!", "Really!"},
    {"Ends in a slash/", "Ends in a slash/."}, // / sorts after .
    {"Ends in a digit 1", "Ends in a digit 1."},
    {"Ends in a hyphen -", "Ends in a hyphen -"},
    {"Caf\xe9", "Caf\xe9."}, // a byte above 127
    {"", ""},
};

TEST(ErrorDisplay, FullStopAppendedWhenTheLastCharacterSortsAfterIt)
{
    for (const TextRow& row : kRows)
    {
        EXPECT_EQ(row.shown, pellwick::errorDisplayText(row.message)) << "message \"" << row.message << "\"";
    }
}

} // namespace
