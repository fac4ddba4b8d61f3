// The GTK 3 backend for Linux: a GtkWindow with its buttons in a GtkFixed, the
// GtkFileChooserDialog, a GtkMessageDialog for the error box, and GLib's main loop.
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "embedded_resources.h"
#include "native_path.h"
#include "platform.h"

namespace platform {
namespace {

// The Open button's response: one of our own, so that GTK's own accept checks (which refuse
// a typed name in a missing folder) are skipped and ours apply.
constexpr int kResponseOpen = 1;

struct NativeWindow {
    GtkWidget* window = nullptr;
    WindowEvents* events = nullptr;
    std::map<GtkWidget*, int> buttons;
    WindowId id = 0;
    guint pendingClick = 0;  // the idle source that delivers a click, 0 when none waits
    int clickedId = 0;
    bool clickRunning = false;
};

std::map<WindowId, std::unique_ptr<NativeWindow>>& windows() {
    static std::map<WindowId, std::unique_ptr<NativeWindow>> all;
    return all;
}

NativeWindow* findWindow(WindowId id) {
    const auto it = windows().find(id);
    return it == windows().end() ? nullptr : it->second.get();
}

void dropPendingClick(NativeWindow& window) {
    if (window.pendingClick != 0) g_source_remove(window.pendingClick);
    window.pendingClick = 0;
}

gboolean deliverClick(gpointer data) {
    const auto id = reinterpret_cast<WindowId>(data);
    NativeWindow* window = findWindow(id);
    if (window == nullptr) return G_SOURCE_REMOVE;
    window->pendingClick = 0;
    window->clickRunning = true;
    deliverGuarded([&] { window->events->buttonClicked(window->clickedId); });
    // The handler may have ended with the window gone.
    if (NativeWindow* still = findWindow(id)) still->clickRunning = false;
    return G_SOURCE_REMOVE;
}

// A click is handed on from the main loop, not run inside the signal: the signal may come
// from the accessibility bridge in the middle of the D-Bus call that delivered a screen
// reader's "click", and a modal loop of the handler nested there freezes the program at the
// next key press (the bridge's D-Bus connection cannot dispatch again inside its own
// dispatch). A click while one waits or runs is dropped, as the modal dialog of the running
// handler drops the second click of a double click: the handler never runs twice at once.
void onClicked(GtkWidget* button, gpointer data) {
    auto* window = static_cast<NativeWindow*>(data);
    if (window->pendingClick != 0 || window->clickRunning) return;
    const auto it = window->buttons.find(button);
    if (it == window->buttons.end()) return;
    window->clickedId = it->second;
    window->pendingClick = g_idle_add(deliverClick, reinterpret_cast<gpointer>(window->id));
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<NativeWindow*>(data);
    deliverGuarded([&] { window->events->closeRequested(); });
    return TRUE;  // the window stays until the program ends
}

// The window destroyed from outside (a window manager's forced close, say) is a close. GTK
// would destroy the widget, whose native window is gone, with a trail of criticals as it
// unrealizes it; it is left alone instead, and never touched again: the program ends.
gboolean onDestroyedOutside(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<NativeWindow*>(data);
    window->window = nullptr;
    dropPendingClick(*window);  // a click on a window that is gone
    deliverGuarded([&] { window->events->closeRequested(); });
    return TRUE;
}

// Brings a window on screen to the front, where the display lets it: on X11. On Wayland a
// window cannot raise itself, and there GTK 3 first asks the compositor for an activation
// token and waits for it, without end when none comes (seen under sway).
void bringToFront(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) gtk_window_present(window);
#else
    (void)window;
#endif
}

// The program's icon, embedded from the same picture as the Windows icon.
GdkPixbuf* icon() {
    static GdkPixbuf* pixbuf = []() -> GdkPixbuf* {
        const auto png = forms::embeddedResource("MAINICON_PNG");
        if (!png) return nullptr;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        GdkPixbuf* result = nullptr;
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()),
                                    png->size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            result = gdk_pixbuf_loader_get_pixbuf(loader);
            if (result != nullptr) g_object_ref(result);
        }
        g_object_unref(loader);
        return result;
    }();
    return pixbuf;
}

GtkWindow* nativeOwner(const std::optional<WindowId>& owner) {
    if (!owner) return nullptr;
    const auto it = windows().find(*owner);
    return it == windows().end() ? nullptr : GTK_WINDOW(it->second->window);
}

std::string convertLineEnds(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

}  // namespace

void initialize() {
    // The name the desktop knows the program by, whatever it was started as: the app id on
    // Wayland and the class on X11, which match the desktop entry project1.desktop.
    g_set_prgname("project1");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "project1: cannot open the display (is DISPLAY set?)\n");
        std::exit(1);
    }
    if (GdkPixbuf* picture = icon()) gtk_window_set_default_icon(picture);
    // The default theme makes a button at least 34 pixels high; ours are as laid out. Their
    // padding is a part of the text's size, so that with a larger text (Xft.dpi above 96) a
    // button grows around its text instead of the text filling it to the border; at 96 dpi it
    // fits inside the layout's size and changes nothing.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "button.project1-button { min-height: 0; min-width: 0; padding: 0.2em 0.4em; }", -1,
        nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

std::optional<std::string> findResource(std::string_view name) {
    const auto embedded = forms::embeddedResource(name);
    if (!embedded) return std::nullopt;
    return std::string(*embedded);
}

WindowId createWindow(const WindowLayout& layout, WindowEvents& events) {
    auto native = std::make_unique<NativeWindow>();
    native->events = &events;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    native->window = window;
    gtk_window_set_title(GTK_WINDOW(window), layout.caption.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window), layout.clientWidth, layout.clientHeight);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);

    std::vector<ButtonLayout> buttons = layout.buttons;
    std::stable_sort(
        buttons.begin(), buttons.end(),
        [](const ButtonLayout& a, const ButtonLayout& b) { return a.tabOrder < b.tabOrder; });
    GtkWidget* first = nullptr;
    for (const ButtonLayout& b : buttons) {
        GtkWidget* button = gtk_button_new_with_label(b.caption.c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(button), "project1-button");
        gtk_widget_set_size_request(button, b.width, b.height);
        gtk_fixed_put(GTK_FIXED(fixed), button, b.left, b.top);
        native->buttons[button] = b.id;
        g_signal_connect(button, "clicked", G_CALLBACK(onClicked), native.get());
        if (first == nullptr) first = button;
    }
    if (first != nullptr) gtk_window_set_focus(GTK_WINDOW(window), first);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), native.get());
    g_signal_connect(window, "destroy-event", G_CALLBACK(onDestroyedOutside), native.get());
    gtk_widget_show_all(fixed);

    const auto id = reinterpret_cast<WindowId>(window);
    native->id = id;
    windows()[id] = std::move(native);
    return id;
}

void destroyWindow(WindowId window) {
    const auto it = windows().find(window);
    if (it == windows().end()) return;
    dropPendingClick(*it->second);
    if (GtkWidget* widget = it->second->window) gtk_widget_destroy(widget);
    windows().erase(it);
}

// GTK lays out in its own units, scaled by GTK itself: the client area is the layout's.
Size clientSize(WindowId window) {
    int width = 0, height = 0;
    const auto it = windows().find(window);
    if (it != windows().end() && it->second->window != nullptr) {
        gtk_window_get_default_size(GTK_WINDOW(it->second->window), &width, &height);
    }
    return {width, height};
}

Rect virtualDesktop() {
    GdkDisplay* display = gdk_display_get_default();
    const int count = gdk_display_get_n_monitors(display);
    GdkRectangle all{0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        if (i == 0) {
            all = area;
        } else {
            gdk_rectangle_union(&all, &area, &all);
        }
    }
    return {all.x, all.y, all.width, all.height};
}

void showWindow(WindowId window, int left, int top) {
    const auto it = windows().find(window);
    if (it == windows().end() || it->second->window == nullptr) return;
    GtkWindow* gtkWindow = GTK_WINDOW(it->second->window);
    // On X11 the window goes where it is told; on Wayland a window cannot place itself.
    gtk_window_move(gtkWindow, left, top);
    gtk_widget_show(it->second->window);
    bringToFront(gtkWindow);
}

void processMessages() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void waitMessage() { g_main_context_iteration(nullptr, TRUE); }

std::optional<std::string> showOpenDialog(const OpenDialogRequest& request) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.c_str(), nativeOwner(request.owner), GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Open", kResponseOpen, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kResponseOpen);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), request.sizing);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (const FileType& type : request.fileTypes) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, type.label.c_str());
        gtk_file_filter_add_pattern(filter, type.pattern.c_str());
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
        const std::string path = name;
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

bool showErrorBox(const std::string& caption, const std::string& text,
                  std::optional<WindowId> /*owner*/) {
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                            GTK_BUTTONS_NONE, "%s", convertLineEnds(text).c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(box), "_OK", GTK_RESPONSE_OK, "_Cancel", GTK_RESPONSE_CANCEL,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
    // GTK names a message dialog after its type ("Error"), and a screen reader announces the
    // box by that name; it is known by its title.
    atk_object_set_name(gtk_widget_get_accessible(box), caption.c_str());
    // GTK 3.24 shows no icon in a message dialog unless it is given one.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(
        GTK_MESSAGE_DIALOG(box),
        gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG));
    G_GNUC_END_IGNORE_DEPRECATIONS
    // The box has no parent: on the first run no window of the program is on screen, and
    // later it is task-modal as on Windows. GTK keeps a message dialog out of the taskbar, so
    // a user who clicked elsewhere could not find it again while the program waits for it.
    // Like the box on Windows, it has a taskbar entry with the program's icon, and comes to
    // the front.
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(box), FALSE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(box), FALSE);
    if (GdkPixbuf* picture = icon()) gtk_window_set_icon(GTK_WINDOW(box), picture);
    gtk_widget_show_all(box);
    bringToFront(GTK_WINDOW(box));
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    processMessages();
    return response == GTK_RESPONSE_OK;
}

void sleep(unsigned milliseconds) { g_usleep(static_cast<gulong>(milliseconds) * 1000); }

void endProcess(int exitCode) {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
    std::exit(exitCode);
}

std::string executableName() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name =
        length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "project1";
    name = name.substr(name.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace platform
