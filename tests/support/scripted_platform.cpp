// The scripted backend: answers from queues, calls into a log.
#include "scripted_platform.h"

#include <deque>
#include <map>
#include <stdexcept>

#include "embedded_resources.h"
#include "windows_frame.h"

namespace scripted {
namespace {

// The layout is a copy, but events is a borrowed pointer: the program's WindowEvents object must
// stay alive until destroyWindow or reset drops this entry.
struct Window {
    platform::WindowLayout layout;
    platform::WindowEvents* events = nullptr;
};

enum class Action { click, close, wait };

// Shared by the script calls, which fill it, and the platform functions, which use it up. The
// queues are read from the front, so answers come out in the order they were given.
struct State {
    // A nullopt entry is a cancelled dialog; an empty queue is something else and ends the run
    // with kUnanswered.
    std::deque<std::optional<std::string>> dialogAnswers;
    std::deque<int> boxAnswers;  // 1 OK, 0 Cancel, -1 fail to show
    // The number is the button id for a click and an unused 0 for the other two.
    std::deque<std::pair<Action, int>> actions;
    std::vector<std::string> log;
    std::map<platform::WindowId, Window> windows;
    platform::WindowId nextWindow = 1;
    std::vector<scripted::Monitor> monitors{{{0, 0, 1920, 1080}, 96}};
    // Only the presence of a name counts; the bool is not read.
    std::map<std::string, bool> removed;
    std::map<std::string, std::string> added;
    std::function<std::string()> sleepNote;
    std::function<std::string()> dialogNote;
    platform::OpenDialogRequest lastDialog;
    std::string icon;
};

// Built on the first call, so it is ready whichever function comes first.
State& state() {
    static State s;
    return s;
}

// Throwing instead of exiting unwinds the program's own frames and lets the test process go on.
[[noreturn]] void end(int code) { throw platform::ProcessEnded{code}; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// Assigns over the same object, so references got earlier from log(), lastDialog() or icon() stay
// bound and show the cleared values. Window ids start at 1 again.
void reset() { state() = State{}; }
void answerDialog(std::optional<std::string> path) {
    state().dialogAnswers.push_back(std::move(path));
}
void answerBox(bool ok) { state().boxAnswers.push_back(ok ? 1 : 0); }
void failBox() { state().boxAnswers.push_back(-1); }
void userClicks(int buttonId) { state().actions.push_back({Action::click, buttonId}); }
void userCloses() { state().actions.push_back({Action::close, 0}); }
void setDesktop(platform::Rect desktop) { state().monitors = {{desktop, 96}}; }
void setMonitors(std::vector<Monitor> monitors) { state().monitors = std::move(monitors); }
void removeResource(const std::string& name) { state().removed[name] = true; }
void addResource(const std::string& name, std::string text) {
    state().added[name] = std::move(text);
}
void userWaits() { state().actions.push_back({Action::wait, 0}); }
void onSleep(std::function<std::string()> note) { state().sleepNote = std::move(note); }
void onDialog(std::function<std::string()> note) { state().dialogNote = std::move(note); }
const std::vector<std::string>& log() { return state().log; }
const platform::OpenDialogRequest& lastDialog() { return state().lastDialog; }
const std::string& icon() { return state().icon; }

}  // namespace scripted

namespace platform {

using scripted::quoted;
using scripted::state;

void initialize(std::string_view iconPng) {
    state().icon = iconPng;
    state().log.push_back("initialize");
}

std::optional<std::string> findResource(std::string_view name) {
    // Removal is looked at first, so a name both removed and added is not found; an added text in
    // turn hides an embedded one of the same name.
    if (state().removed.count(std::string(name))) return std::nullopt;
    if (const auto added = state().added.find(std::string(name)); added != state().added.end())
        return added->second;
    const auto embedded = forms::embeddedResource(name);
    if (!embedded) return std::nullopt;
    return std::string(*embedded);
}

WindowId createWindow(const WindowLayout& layout, WindowEvents& events) {
    std::string line = "create window " + quoted(layout.caption) + " " +
                       std::to_string(layout.clientWidth) + "x" +
                       std::to_string(layout.clientHeight);
    for (const ButtonLayout& b : layout.buttons) {
        line += ", button " + quoted(b.caption) + " at " + std::to_string(b.left) + "," +
                std::to_string(b.top) + " size " + std::to_string(b.width) + "x" +
                std::to_string(b.height);
    }
    state().log.push_back(line);
    const WindowId id = state().nextWindow++;
    state().windows[id] = {layout, &events};
    return id;
}

void destroyWindow(WindowId window) {
    state().windows.erase(window);
    state().log.push_back("destroy window");
}

// The first monitor listed is the main display; the window's frame is Windows 10's.
std::vector<Monitor> monitors(WindowId) {
    std::vector<Monitor> all;
    for (const scripted::Monitor& m : state().monitors) {
        // all.empty() is read before the element goes in, so it is true for the first monitor
        // alone.
        all.push_back({m.area, m.dpi, all.empty(), testsupport::windows10Frame(m.dpi)});
    }
    return all;
}

void showWindow(WindowId, const Placement& placement) {
    const Rect& at = placement.frame;
    const Rect& client = placement.client;
    state().log.push_back("show window at " + std::to_string(at.left) + "," +
                          std::to_string(at.top) + " (client " + std::to_string(client.width) +
                          "x" + std::to_string(client.height) + ", " +
                          std::to_string(placement.dpi) + " dpi)");
}

// Delivers what the native backends would: nothing but ProcessEnded may come back, anything
// else would have crossed a native callback and is logged as the fault it is.
template <class F>
void deliver(F&& event) {
    try {
        event();
    } catch (const ProcessEnded&) {
        // Without this handler the catch-all below would log the end of the run as a fault and the
        // loop in processMessages would carry on.
        throw;
    } catch (...) {
        state().log.push_back("FAULT: an exception crossed the native callback");
    }
}

// Every action waiting now, up to the end of the batch.
void processMessages() {
    auto& actions = state().actions;
    // Actions left when the last window goes stay queued.
    while (!actions.empty() && !state().windows.empty()) {
        // Copied before the pop, since the handler runs after the entry has left the queue.
        const auto [action, id] = actions.front();
        actions.pop_front();
        // Looked up afresh for each action because a handler may destroy its window. With several
        // open, the lowest id gets the event.
        WindowEvents* events = state().windows.begin()->second.events;
        // The marker is already popped, so the next call starts the following batch: with click,
        // click, wait, close queued, the first call delivers both clicks and the second the close.
        if (action == scripted::Action::wait) return;
        if (action == scripted::Action::click) {
            state().log.push_back("user clicks button " + std::to_string(id));
            deliver([&] { events->buttonClicked(id); });
        } else {
            state().log.push_back("user closes the window");
            deliver([&] { events->closeRequested(); });
        }
    }
}

void waitMessage() {
    // With actions still queued this returns at once, and they are left for processMessages to
    // take.
    if (state().actions.empty()) {
        state().log.push_back("waiting for the user");
        scripted::end(scripted::kWaitingForUser);
    }
}

std::optional<std::string> showOpenDialog(const OpenDialogRequest& request) {
    // Stored before the answer is looked for, so lastDialog() is right even when the run ends
    // here.
    state().lastDialog = request;
    std::string types;
    for (const FileType& t : request.fileTypes) types += " " + quoted(t.label) + "=" + t.pattern;
    // The note runs while the line is being built, so whatever it logs itself comes before this
    // line.
    state().log.push_back("file dialog " + quoted(request.title) + " in " + request.initialDir +
                          ", types" + types + ", default extension " + request.defaultExt +
                          ", owner " + (request.owner ? "window" : "none") +
                          (state().dialogNote ? " " + state().dialogNote() : ""));
    if (state().dialogAnswers.empty()) scripted::end(scripted::kUnanswered);
    auto answer = state().dialogAnswers.front();
    state().dialogAnswers.pop_front();
    return answer;
}

bool showErrorBox(const std::string& caption, const std::string& text,
                  std::optional<WindowId> owner) {
    std::string line = "error box " + quoted(caption) + " " + quoted(text);
    // A question mark means the owner's id is not among the open windows, for example after
    // destroyWindow.
    if (owner) line += state().windows.count(*owner) ? " owned by the window" : " owned by ?";
    if (state().boxAnswers.empty()) {
        state().log.push_back(line);
        scripted::end(scripted::kUnanswered);
    }
    const int answer = state().boxAnswers.front();
    state().boxAnswers.pop_front();
    // The failing entry is used up, but no line is logged for the box.
    if (answer < 0) throw std::runtime_error("the error box cannot be shown");
    state().log.push_back(line + " -> " + (answer ? "OK" : "Cancel"));
    return answer == 1;
}

void showNotice(const std::string& caption, const std::string& text) {
    state().log.push_back("notice box " + quoted(caption) + " " + quoted(text));
}

void sleep(unsigned milliseconds) {
    std::string line = "sleep " + std::to_string(milliseconds);
    if (state().sleepNote) line += " " + state().sleepNote();
    state().log.push_back(line);
}

void endProcess(int exitCode) {
    // Logged first, because end() throws and nothing after it would run.
    state().log.push_back("end " + std::to_string(exitCode));
    scripted::end(exitCode);
}

std::string executableName() { return "project1"; }

}  // namespace platform
