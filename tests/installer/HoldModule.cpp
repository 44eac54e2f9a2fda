// Keeps a DLL loaded, as a running Kelvadon keeps Pellwick.dll, until it is told to let go.
//
//   hold-module DLL FLAG_FILE
//
// Loads DLL, then creates FLAG_FILE and waits while FLAG_FILE exists (two minutes at most).
// Exit status: 0, or 1 when DLL does not load or FLAG_FILE cannot be created.
#include "win/UniqueHandle.h"

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fputs("Usage: hold-module DLL FLAG_FILE\n", stderr);
        return 1;
    }
    const pellwick::UniqueModule module(LoadLibraryA(argv[1]));
    if (!module)
    {
        std::fprintf(stderr, "hold-module: cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    pellwick::UniqueFile flag(
        CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!flag)
    {
        std::fprintf(stderr, "hold-module: cannot create %s (error %lu)\n", argv[2], GetLastError());
        return 1;
    }
    flag.reset();
    for (int tick = 0; tick < 1200 && GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES; ++tick)
    {
        Sleep(100);
    }
    return 0;
}
