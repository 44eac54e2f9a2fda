// The failures of converting what the host hands over in VARIANTs, with the texts the host shows.
#pragma once

namespace pellwick
{

[[noreturn]] void throwInvalidConversion();
[[noreturn]] void throwNotAnArray();
[[noreturn]] void throwOutOfBounds();

} // namespace pellwick
