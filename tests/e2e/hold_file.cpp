// Holds a file open, as another Windows program (the paid edition, say) may hold it, until it
// is ended: for the end-to-end tests under Wine.
//   hold_file.exe <path> <share mode, 0 to 7> read|write
// Prints "held" once the file is open; exit code 1 when it cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const DWORD access = std::wcscmp(argv[3], L"write") == 0 ? GENERIC_WRITE : GENERIC_READ;
    const HANDLE file = ::CreateFileW(argv[1], access, static_cast<DWORD>(_wtoi(argv[2])), nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    ::Sleep(INFINITE);
    return 0;
}
