// The program's windows on GTK: a GtkWindow with its buttons in a GtkFixed, laid out as
// designed (GTK scales by itself), whose clicks reach the program from the main loop.
#include "window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "window_registry.h"

namespace platform {
namespace gtk {
namespace {

// A window's click, from the button's signal to the end of the program's handler: none; one
// queued for the main loop, by its idle source; or one running.
struct NoClick {};
struct QueuedClick {
    guint source = 0;
    int buttonId = 0;
};
struct RunningClick {};
using Click = std::variant<NoClick, QueuedClick, RunningClick>;

struct NativeWindow {
    GtkWidget* window = nullptr;  // nullptr once destroyed from outside
    WindowEvents* events = nullptr;
    std::map<GtkWidget*, int> buttons;
    WindowId id = 0;
    Click click;
};

WindowRegistry<NativeWindow>& windows() {
    static WindowRegistry<NativeWindow> all;
    return all;
}

NativeWindow* findWindow(WindowId id) { return windows().find(id); }

void dropQueuedClick(NativeWindow& window) {
    if (const auto* queued = std::get_if<QueuedClick>(&window.click)) {
        g_source_remove(queued->source);
        window.click = NoClick{};
    }
}

gboolean deliverClick(gpointer data) {
    const auto id = reinterpret_cast<WindowId>(data);
    NativeWindow* window = findWindow(id);
    const auto* queued = window != nullptr ? std::get_if<QueuedClick>(&window->click) : nullptr;
    if (queued == nullptr) return G_SOURCE_REMOVE;
    const int buttonId = queued->buttonId;
    window->click = RunningClick{};
    deliverGuarded([&] { window->events->buttonClicked(buttonId); });
    // The handler may have ended with the window gone.
    if (NativeWindow* still = findWindow(id)) still->click = NoClick{};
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
    if (!std::holds_alternative<NoClick>(window->click)) return;
    const auto it = window->buttons.find(button);
    if (it == window->buttons.end()) return;
    window->click =
        QueuedClick{g_idle_add(deliverClick, reinterpret_cast<gpointer>(window->id)), it->second};
}

// A click that waits when the window is asked to close is dropped, and the close ends the
// program: left waiting, the click would open the file dialog after the window was closed.
// On Windows the click runs at once instead: it opens the dialog, and the close that follows
// is refused by the window the dialog disables. Either way the handler and the close never
// overlap; here the close wins.
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<NativeWindow*>(data);
    dropQueuedClick(*window);
    deliverGuarded([&] { window->events->closeRequested(); });
    return TRUE;  // the window stays until the program ends
}

// The window destroyed from outside (a window manager's forced close, say) is a close. GTK
// would destroy the widget, whose native window is gone, with a trail of criticals as it
// unrealizes it; it is left alone instead, and never touched again: the program ends.
gboolean onDestroyedOutside(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<NativeWindow*>(data);
    window->window = nullptr;
    dropQueuedClick(*window);  // a click on a window that is gone
    deliverGuarded([&] { window->events->closeRequested(); });
    return TRUE;
}

}  // namespace

GtkWindow* nativeWindow(WindowId window) {
    const NativeWindow* found = findWindow(window);
    return found != nullptr && found->window != nullptr ? GTK_WINDOW(found->window) : nullptr;
}

// On Wayland a window cannot raise itself, and there GTK 3 first asks the compositor for an
// activation token and waits for it, without end when none comes (seen under sway).
void bringToFront(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) gtk_window_present(window);
#else
    (void)window;
#endif
}

// From GTK 3's own translations (its gettext domain, which gtk_init binds), as GTK's own
// dialogs label these buttons.
const char* systemLabel(const char* label) { return g_dgettext("gtk30", label); }

}  // namespace gtk

using namespace gtk;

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

    GtkWidget* first = nullptr;
    for (const ButtonLayout& b : layout.buttons) {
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
    windows().add(id, std::move(native));
    return id;
}

void destroyWindow(WindowId window) {
    const std::unique_ptr<NativeWindow> native = windows().remove(window);
    if (native == nullptr) return;
    dropQueuedClick(*native);
    if (GtkWidget* widget = native->window) gtk_widget_destroy(widget);
}

// GTK lays out in its own units and scales by itself: to the program every monitor is at 96
// DPI. The window is placed by its client area; the window manager adds its frame outside it.
std::vector<Monitor> monitors(WindowId /*window*/) {
    GdkDisplay* display = gdk_display_get_default();
    const int count = gdk_display_get_n_monitors(display);
    std::vector<Monitor> all;
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        Monitor found;
        found.area = {area.x, area.y, area.width, area.height};
        found.main = gdk_monitor_is_primary(monitor) != FALSE;
        all.push_back(found);
    }
    return all;
}

void showWindow(WindowId window, const Placement& placement) {
    GtkWindow* native = nativeWindow(window);
    if (native == nullptr) return;
    // On X11 the window goes where it is told; on Wayland a window cannot place itself.
    gtk_window_move(native, placement.frame.left, placement.frame.top);
    gtk_widget_show(GTK_WIDGET(native));
    bringToFront(native);
}

}  // namespace platform
