// The GTK backend's window on a real display (the test runs under a virtual X display): how a
// click reaches the program, and what a close does to a click that waits.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform.h"

namespace {

class Recorder : public platform::WindowEvents {
  public:
    void buttonClicked(int id) override { events.push_back("click " + std::to_string(id)); }
    void closeRequested() override { events.push_back("close"); }
    std::vector<std::string> events;
};

class GtkWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { platform::initialize({}); }

    void SetUp() override {
        platform::WindowLayout layout;
        layout.caption = "Setup";
        layout.clientWidth = 400;
        layout.clientHeight = 197;
        layout.buttons.push_back({7, 130, 38, 75, 25, "Setup"});
        window = platform::createWindow(layout, recorder);
        platform::showWindow(window, {96, {760, 441, 400, 197}, {760, 441, 400, 197}});
        platform::processMessages();
    }
    void TearDown() override { platform::destroyWindow(window); }

    GtkWindow* gtkWindow() const { return GTK_WINDOW(reinterpret_cast<GtkWidget*>(window)); }

    GtkButton* button() const {
        GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(gtkWindow()));
        GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
        GtkButton* first = GTK_BUTTON(children->data);
        g_list_free(children);
        return first;
    }

    Recorder recorder;
    platform::WindowId window = 0;
};

TEST_F(GtkWindowTest, AClickReachesTheProgramFromTheMainLoopOnce) {
    gtk_button_clicked(button());
    gtk_button_clicked(button());  // while the first waits: dropped
    EXPECT_TRUE(recorder.events.empty()) << "delivered inside the signal";
    platform::processMessages();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"click 7"}));
}

TEST_F(GtkWindowTest, AClickWaitingWhenTheWindowIsAskedToCloseIsDropped) {
    // The close box pressed right after Setup: the close arrives before the click, which waits
    // for the main loop, is delivered. (On Windows the click runs first, and its dialog makes
    // the window refuse the close.)
    gtk_button_clicked(button());
    gtk_window_close(gtkWindow());
    platform::processMessages();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"close"}));
}

}  // namespace
