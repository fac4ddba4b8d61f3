// The baseline for the startup benchmark: a minimal Win32 program that only shows the same
// file-open dialog as project1 (title, folder, file type, options), then ends.
#include <shobjidl.h>
#include <windows.h>

#include <string>

#include "facts.h"

namespace {

// Converts in two calls: the first only measures, and since the length -1 makes it count the
// terminator too, "abc" gives 4; the second fills the buffer of that size.
std::wstring wide(const char* utf8) {
    std::wstring text(
        static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), static_cast<int>(text.size()));
    text.pop_back();  // the terminating NUL
    return text;
}

}  // namespace

int main() {
    ::OleInitialize(nullptr);
    IFileOpenDialog* dialog = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)))) {
        // Read first, so that the dialog's other default options survive; with the two must-exist
        // bits cleared, a typed name that leads to no file is accepted too.
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
        dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
        dialog->SetTitle(wide(facts::kDialogTitle).c_str());
        const COMDLG_FILTERSPEC types[] = {{L"*.txt", L"*.txt"}};
        dialog->SetFileTypes(1, types);
        IShellItem* folder = nullptr;
        // Where the folder does not exist, no item is made and the dialog picks its starting
        // folder itself.
        if (SUCCEEDED(::SHCreateItemFromParsingName(wide(facts::kDataFolder).c_str(), nullptr,
                                                    IID_IShellItem,
                                                    reinterpret_cast<void**>(&folder)))) {
            dialog->SetFolder(folder);
            folder->Release();
        }
        // Blocks until the user closes the dialog; the choice is not read. The release must come
        // before OleUninitialize.
        dialog->Show(nullptr);
        dialog->Release();
    }
    ::OleUninitialize();
    return 0;
}
