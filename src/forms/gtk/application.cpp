// The GTK backend's start and end, the embedded resources, the main loop, the error box, and
// the pause.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "embedded_resources.h"
#include "facts.h"
#include "platform.h"
#include "window.h"

namespace platform {
namespace {

// The program's icon as GTK shows it, loaded from its PNG; nullptr when it has none.
GdkPixbuf* loadIcon(std::string_view png) {
    if (png.empty()) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* result = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        result = gdk_pixbuf_loader_get_pixbuf(loader);
        if (result != nullptr) g_object_ref(result);
    }
    g_object_unref(loader);
    return result;
}

// The icon handed over at the start, for the error box's own taskbar entry.
GdkPixbuf*& programIcon() {
    static GdkPixbuf* icon = nullptr;
    return icon;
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

void initialize(std::string_view iconPng) {
    // The name the desktop knows the program by, whatever it was started as: the app id on
    // Wayland and the class on X11, which match the desktop entry project1.desktop.
    g_set_prgname("project1");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s\n", facts::kNoDisplay);
        std::exit(facts::kExitNotWritten);
    }
    if (GdkPixbuf* picture = loadIcon(iconPng)) {
        gtk_window_set_default_icon(picture);
        programIcon() = picture;
    }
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

void processMessages() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

void waitMessage() { g_main_context_iteration(nullptr, TRUE); }

namespace {

// The error box, with OK and, where `cancel`, Cancel; true for OK.
bool runErrorBox(const std::string& caption, const std::string& text, std::optional<WindowId> owner,
                 bool cancel) {
    GtkWindow* parent = owner ? gtk::nativeWindow(*owner) : nullptr;
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                            GTK_BUTTONS_NONE, "%s", convertLineEnds(text).c_str());
    gtk_dialog_add_button(GTK_DIALOG(box), gtk::systemLabel("_OK"), GTK_RESPONSE_OK);
    if (cancel) {
        gtk_dialog_add_button(GTK_DIALOG(box), gtk::systemLabel("_Cancel"), GTK_RESPONSE_CANCEL);
    }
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
    if (parent == nullptr) {
        // No window of the program on screen (the first run): GTK keeps a message dialog out
        // of the taskbar, so a user who clicked elsewhere could not find it again while the
        // program waits for it. Like the box on Windows, it has a taskbar entry with the
        // program's icon, and comes to the front.
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(box), FALSE);
        gtk_window_set_skip_pager_hint(GTK_WINDOW(box), FALSE);
        if (GdkPixbuf* picture = programIcon()) gtk_window_set_icon(GTK_WINDOW(box), picture);
    }
    // With the window on screen, the box is transient for it, as the box on Windows is owned
    // by it: the window manager keeps it above the window and on its monitor, and the modal
    // box takes the window's input.
    gtk_widget_show_all(box);
    gtk::bringToFront(GTK_WINDOW(box));
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    processMessages();
    return response == GTK_RESPONSE_OK;
}

}  // namespace

bool showErrorBox(const std::string& caption, const std::string& text,
                  std::optional<WindowId> owner) {
    return runErrorBox(caption, text, owner, true);
}

void showNotice(const std::string& caption, const std::string& text) {
    runErrorBox(caption, text, std::nullopt, false);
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
