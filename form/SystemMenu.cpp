#include "form/SystemMenu.h"

namespace pellwick
{

void trimSystemMenu(HWND window, DWORD style) noexcept
{
    HMENU menu = GetSystemMenu(window, FALSE);
    if (menu == nullptr)
    {
        return;
    }
    if ((style & WS_THICKFRAME) == 0)
    {
        DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    }
    if ((style & WS_MINIMIZEBOX) == 0)
    {
        DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
    }
    if ((style & WS_MAXIMIZEBOX) == 0)
    {
        DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    }
    if ((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0)
    {
        DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
    }
}

} // namespace pellwick
