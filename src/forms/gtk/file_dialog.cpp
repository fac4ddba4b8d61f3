// The file-open dialog on GTK: a GtkFileChooserDialog, with our own accept rules.
#include <gtk/gtk.h>

#include <string_view>

#include "native_path.h"
#include "platform.h"
#include "window.h"
#include "windows_names.h"

namespace platform {
namespace {

// The Open button's response: one of our own, so that GTK's own accept checks (which refuse
// a typed name in a missing folder) are skipped and ours apply.
constexpr int kResponseOpen = 1;

// A file type's pattern matched as Windows matches it, ignoring case, so that NOVAK.TXT is
// listed under *.txt. GTK's own patterns compare case and all. Folders are listed whatever
// their name.
gboolean matchesFileType(const GtkFileFilterInfo* info, gpointer pattern) {
    if (info->filename == nullptr) return FALSE;
    const std::string_view path = info->filename;
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    return paths::matchesPattern(name, static_cast<const char*>(pattern));
}

}  // namespace

std::optional<std::string> showOpenDialog(const OpenDialogRequest& request) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.c_str(), request.owner ? gtk::nativeWindow(*request.owner) : nullptr,
        GTK_FILE_CHOOSER_ACTION_OPEN, gtk::systemLabel("_Cancel"), GTK_RESPONSE_CANCEL,
        gtk::systemLabel("_Open"), kResponseOpen, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kResponseOpen);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), request.sizing);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (const FileType& type : request.fileTypes) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, type.label.c_str());
        gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, matchesFileType,
                                   g_strdup(type.pattern.c_str()), g_free);
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (!request.initialDir.empty()) {
        // A missing folder leaves GTK in the nearest one it can show.
        gtk_file_chooser_set_current_folder(chooser, paths::nativePath(request.initialDir).c_str());
    }
    // An open dialog of GTK has no name box to preset (request.fileName): it would have to
    // select the file, and with it the file's folder instead of the data folder.

    std::optional<std::string> chosen;
    for (;;) {
        const int response = gtk_dialog_run(GTK_DIALOG(dialog));
        if (response != kResponseOpen) break;  // Cancel, Esc, the close box
        gchar* name = gtk_file_chooser_get_filename(chooser);
        if (name == nullptr) continue;
        // The file or folder Windows programs would reach by that name, whatever its case, so
        // that the default extension is added only when no such file exists, as on Windows.
        const std::string path = paths::foundPath(name);
        g_free(name);
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, path.c_str());  // a folder is entered
            continue;
        }
        chosen = path;
        break;
    }
    gtk_widget_destroy(dialog);
    processMessages();  // the dialog disappears before the work begins
    return chosen;
}

}  // namespace platform
