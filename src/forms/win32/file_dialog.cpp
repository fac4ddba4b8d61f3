// The file-open dialog on Win32: the common item dialog (IFileOpenDialog), in the detail view.
#include <windows.h>
// After windows.h, which the shell headers rely on.
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>
#include <vector>

#include "facts.h"
#include "platform.h"
#include "utf16.h"
#include "window.h"

namespace platform {
namespace {

using encoding::narrow;
using encoding::widen;

// Switches the dialog's file list to the detail view whenever it shows a folder.
class DetailViewEvents : public IFileDialogEvents {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
            *object = static_cast<IFileDialogEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
        // The view is reached through the dialog's top-level browser.
        IServiceProvider* services = nullptr;
        if (FAILED(dialog->QueryInterface(IID_IServiceProvider,
                                          reinterpret_cast<void**>(&services)))) {
            return S_OK;
        }
        IShellBrowser* browser = nullptr;
        if (SUCCEEDED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                             reinterpret_cast<void**>(&browser)))) {
            IShellView* view = nullptr;
            if (SUCCEEDED(browser->QueryActiveShellView(&view))) {
                IFolderView* folderView = nullptr;
                if (SUCCEEDED(view->QueryInterface(IID_IFolderView,
                                                   reinterpret_cast<void**>(&folderView)))) {
                    folderView->SetCurrentViewMode(FVM_DETAILS);
                    folderView->Release();
                }
                view->Release();
            }
            browser->Release();
        }
        services->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                               FDE_SHAREVIOLATION_RESPONSE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*,
                                          FDE_OVERWRITE_RESPONSE*) override {
        return E_NOTIMPL;
    }

  private:
    virtual ~DetailViewEvents() = default;
    ULONG references_ = 1;
};

// Releases a COM interface at the end of a scope.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p != nullptr) p->Release();
    }
    T* operator->() const { return p; }
    void** out() { return reinterpret_cast<void**>(&p); }
};

}  // namespace

std::optional<std::string> showOpenDialog(const OpenDialogRequest& request) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFileOpenDialog, dialog.out()))) {
        throw std::runtime_error(facts::kDialogFailed);
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // A typed name of a file that does not exist, also in a folder that does not exist, is
    // accepted without a question; one file only; shortcuts stand for their targets.
    options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST |
                                                   FOS_CREATEPROMPT | FOS_ALLOWMULTISELECT |
                                                   FOS_NODEREFERENCELINKS);
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    dialog->SetOptions(options);
    dialog->SetTitle(widen(request.title).c_str());

    std::vector<std::wstring> texts;
    for (const FileType& type : request.fileTypes) {
        texts.push_back(widen(type.label));
        texts.push_back(widen(type.pattern));
    }
    std::vector<COMDLG_FILTERSPEC> filters;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        filters.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    if (!filters.empty()) {
        dialog->SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
        dialog->SetFileTypeIndex(1);
    }
    // The default extension is applied to the accepted name by the dialog component, the
    // same way on every platform, so the dialog itself is given none.
    if (!request.fileName.empty()) dialog->SetFileName(widen(request.fileName).c_str());

    // SetFolder, not SetDefaultFolder: the folder holds on every showing, whatever was used
    // last. A folder that cannot be resolved leaves the dialog where it opens by default.
    if (!request.initialDir.empty()) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(::SHCreateItemFromParsingName(widen(request.initialDir).c_str(), nullptr,
                                                    IID_IShellItem, folder.out()))) {
            dialog->SetFolder(folder.p);
        }
    }

    DWORD cookie = 0;
    bool advised = false;
    if (request.detailView) {
        auto* events = new DetailViewEvents;
        advised = SUCCEEDED(dialog->Advise(events, &cookie));
        events->Release();
    }
    const HWND owner = request.owner ? win32::nativeWindow(*request.owner) : nullptr;
    const HRESULT shown = dialog->Show(owner);
    if (advised) dialog->Unadvise(cookie);

    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
    if (FAILED(shown)) throw std::runtime_error(facts::kDialogFailed);
    // An accepted name that yields no path is a failure, never a cancel: a cancel would
    // write the blank transfer file over the user's choice.
    ComPtr<IShellItem> result;
    PWSTR path = nullptr;
    if (FAILED(dialog->GetResult(&result.p)) ||
        FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        throw std::runtime_error("The file chosen in the dialog has no path");
    }
    std::string chosen = narrow(path);
    ::CoTaskMemFree(path);
    return chosen;
}

}  // namespace platform
