/* Waits until a window with the given title is mapped on the X display, then prints its id
 * and a time in milliseconds. Event-driven: it sees the map as the X server reports it,
 * which polling tools miss by up to their interval.
 *
 *   xwaitmap [-t timeout_ms] title                 the CLOCK_MONOTONIC time of the map
 *   xwaitmap [-t timeout_ms] title -- command…     starts the command once it listens, and
 *                                                  prints the time from its start to the map
 *
 * Exit 0 when mapped, 1 on timeout. A window already mapped when it starts counts at once. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static int has_title(Display* dpy, Window w, const char* title) {
    Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    int match = 0;
    if (XGetWindowProperty(dpy, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != NULL) {
        match = strcmp((const char*)data, title) == 0;
        XFree(data);
        if (match) return 1;
    }
    char* name = NULL;
    if (XFetchName(dpy, w, &name) && name != NULL) {
        match = strcmp(name, title) == 0;
        XFree(name);
    }
    return match;
}

static int viewable(Display* dpy, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

static int ignore_errors(Display* dpy, XErrorEvent* e) {
    (void)dpy;
    (void)e;
    return 0; /* windows come and go while we look at them */
}

/* Watches w and its children for structure and property changes; returns a mapped window with
 * the title. What was mapped or named before the watch began is seen by looking. */
static Window watch(Display* dpy, Window w, const char* title) {
    XSelectInput(dpy, w, SubstructureNotifyMask | StructureNotifyMask | PropertyChangeMask);
    if (viewable(dpy, w) && has_title(dpy, w, title)) return w;
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; i++) found = watch(dpy, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

int main(int argc, char** argv) {
    int timeout = 30000;
    int arg = 1;
    if (argc > 2 && strcmp(argv[1], "-t") == 0) {
        timeout = atoi(argv[2]);
        arg = 3;
    }
    if (arg >= argc || (arg + 1 < argc && strcmp(argv[arg + 1], "--") != 0) ||
        (arg + 1 < argc && arg + 2 >= argc)) {
        fprintf(stderr, "usage: xwaitmap [-t timeout_ms] title [-- command args...]\n");
        return 2;
    }
    const char* title = argv[arg];
    char** command = arg + 2 < argc ? argv + arg + 2 : NULL;
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xwaitmap: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    const double deadline = now_ms() + timeout;
    Window found = watch(dpy, DefaultRootWindow(dpy), title);
    double started = 0;
    if (command) {
        XSync(dpy, False); /* listening before the command can map anything */
        started = now_ms();
        const pid_t child = fork();
        if (child == 0) {
            /* Its output is not ours: whatever it starts must not hold our stdout open. */
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, STDOUT_FILENO);
            execvp(command[0], command);
            _exit(127);
        }
        if (child < 0) return 2;
    }
    while (!found) {
        while (!found && XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            /* A window may be mapped, named or reparented into a window manager's frame before
             * it is watched: it is looked at once it is. */
            if (e.type == CreateNotify) {
                found = watch(dpy, e.xcreatewindow.window, title);
            } else if (e.type == ReparentNotify) {
                found = watch(dpy, e.xreparent.window, title);
            } else if (e.type == MapNotify) {
                if (has_title(dpy, e.xmap.window, title)) found = e.xmap.window;
            } else if (e.type == PropertyNotify) {
                if (viewable(dpy, e.xproperty.window) &&
                    has_title(dpy, e.xproperty.window, title)) {
                    found = e.xproperty.window;
                }
            }
        }
        if (found) break;
        const double left = deadline - now_ms();
        if (left <= 0) return 1;
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, (int)(left < 50 ? left : 50));
    }
    printf("0x%lx %.1f\n", (unsigned long)found, now_ms() - started);
    return 0;
}
