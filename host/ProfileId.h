// A profile's identifier as the host lists it.
#pragma once

#include <string>

namespace pellwick
{

// In the ANSI code page.
using ProfileId = std::string;

} // namespace pellwick
