// The component layer on its own: form resources, the file-open dialog's accepted name, the
// error box's text, and the button's press.
#include "forms.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "application.h"
#include "dialogs.h"
#include "embedded_resources.h"
#include "facts.h"
#include "form_resource.h"
#include "stdctrls.h"
#include "support/files.h"
#include "support/scripted_platform.h"

namespace {

using testsupport::utf8;

// Returns a pointer into o.properties, valid while o lives, or null when no property has that
// name; of duplicates the first wins. The tests dereference the result unchecked, so a property
// missing from the resource crashes the test instead of failing an expectation.
const forms::ResourceProperty* find(const forms::ResourceObject& o, const std::string& name) {
    for (const auto& p : o.properties) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

TEST(FormResource, TheMainWindowsResource) {
    const auto text = forms::embeddedResource("TFORM1");
    ASSERT_TRUE(text.has_value());
    const forms::ResourceObject form = forms::parseFormResource(*text);
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.className, "TForm1");
    EXPECT_EQ(find(form, "Caption")->value.text, "Setup");
    EXPECT_EQ(find(form, "ClientWidth")->value.number, 400);
    EXPECT_EQ(find(form, "ClientHeight")->value.number, 197);
    EXPECT_EQ(find(form, "Left")->value.number, 546);
    EXPECT_EQ(find(form, "Top")->value.number, 300);
    EXPECT_EQ(find(form, "Position")->value.text, "poDesktopCenter");
    EXPECT_EQ(find(form, "OnCreate")->value.text, "FormCreate");
    ASSERT_EQ(form.children.size(), 2u);
    const auto& dialog = form.children[0];
    EXPECT_EQ(dialog.className, "TOpenDialog");
    EXPECT_EQ(find(dialog, "InitialDir")->value.text, std::string(facts::kDataFolder) + "\\");
    EXPECT_EQ(find(dialog, "DefaultExt")->value.text, ".txt");
    const auto& button = form.children[1];
    EXPECT_EQ(button.name, "Setup");
    EXPECT_EQ(find(button, "OnClick")->value.text, "SetupClick");
    EXPECT_EQ(find(button, "TabOrder")->value.number, 0);
}

TEST(FormResource, MalformedTextIsRefusedWithItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "line 0: expected 'form'"},
        {"component X: TButton\nend\n", "line 1: expected 'form'"},
        {"form F: TForm1\n  Left = 1\n", "line 2: missing 'end'"},
        {"form F TForm1\nend\n", "line 1: expected 'Name: ClassName'"},
        {"form F: TForm1\n  Left 1\nend\n", "line 2: expected 'Property = value'"},
        {"form F: TForm1\n  Left = 1x\nend\n", "line 2: bad value"},
        {"form F: TForm1\nend\nend\n", "line 3: text after the form's 'end'"},
    };
    for (const auto& [text, message] : cases) {
        try {
            forms::parseFormResource(text);
            // Reached when the parser did not throw. An exception of another type passes the
            // handler below, and the test framework fails the test for it.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const forms::EComponentError& e) {
            // A substring search, so the exception's text may have more around the expected part.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
                << e.what() << " / expected " << message;
        }
    }
    // The accepted side of the same rules: a comment line before the form, a negative number, a
    // bare word as a value, and a backslash in a quoted string, which stands for itself and starts
    // no escape.
    const auto parsed = forms::parseFormResource(
        "# comment\nform F: TForm1\n  Caption = \"a b\\c\"\n  Top = -5\n  Position = "
        "poDesigned\nend\n");
    EXPECT_EQ(find(parsed, "Caption")->value.text, "a b\\c");
    EXPECT_EQ(find(parsed, "Top")->value.number, -5);
}

// A form of two buttons, the second in the resource first in tab order.
class TTwoButtons : public forms::TForm {
  public:
    using TForm::TForm;
    // The resource below is registered under this name in upper case.
    const char* ClassName() const override { return "TTwoButtons"; }
};

// Later comes first in the resource but has TabOrder 1, so First, with 0, has to lead in the log.
// Neither sets a size, and Later sets no position: the expected line also pins the defaults, 75x25
// at 0,0.
TEST(Form, ButtonsReachThePlatformInTabOrder) {
    scripted::reset();
    scripted::addResource("TTWOBUTTONS", R"(form TwoButtons: TTwoButtons
  Caption = "Two"
  ClientWidth = 200
  ClientHeight = 100
  component Later: TButton
    Caption = "Later"
    TabOrder = 1
  end
  component First: TButton
    Caption = "First"
    Left = 10
    TabOrder = 0
  end
end
)");
    TTwoButtons* form = nullptr;
    forms::Application.CreateForm(form);
    EXPECT_EQ(scripted::log().back(),
              "create window \"Two\" 200x100, button \"First\" at 10,0 size 75x25, button "
              "\"Later\" at 0,0 size 75x25");
    forms::Application.Free();
}

// The framework builds a new fixture for each test, so the folder and the dialog start fresh; the
// scripted platform's state is global and has to be reset.
class OpenDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { scripted::reset(); }
    testsupport::TempDir dir;
    forms::TOpenDialog dialog{nullptr};
};

TEST_F(OpenDialogTest, AcceptedNameGetsTheDefaultExtensionOnlyWhenNeeded) {
    testsupport::writeBytes(dir / "README", "");
    std::filesystem::create_directory(dir / "folder");
    dialog.DefaultExt = ".txt";
    const std::pair<std::string, std::string> cases[] = {
        {utf8(dir / "abc"), utf8(dir / "abc.txt")},          // typed, no such file
        {utf8(dir / "README"), utf8(dir / "README")},        // an existing file
        {utf8(dir / "notes.csv"), utf8(dir / "notes.csv")},  // has an extension
        {utf8(dir / "folder"), utf8(dir / "folder.txt")},    // a folder is not a file
        {utf8(dir / "missing" / "x"), utf8(dir / "missing" / "x.txt")},
        {utf8(dir.path()) + "/\xC4\x8D",
         utf8(dir.path()) + "/\xC4\x8D.txt"},  // č reaches us as C4 8D
    };
    // One dialog serves all the cases, so FileName still holds the previous answer when the next
    // one comes in.
    for (const auto& [chosen, accepted] : cases) {
        scripted::answerDialog(chosen);
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.FileName, accepted);
    }
}

TEST_F(OpenDialogTest, WhatThePlatformIsAskedAndCancel) {
    dialog.InitialDir = "C:\\Zorvanith\\ZDatabase";
    dialog.Filter = "*.txt";
    dialog.DefaultExt = ".txt";
    dialog.FileName = "kept";
    scripted::answerDialog(std::nullopt);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "kept");
    const auto& request = scripted::lastDialog();
    EXPECT_EQ(request.title, facts::kDialogTitle);
    EXPECT_EQ(request.initialDir, "C:\\Zorvanith\\ZDatabase");
    ASSERT_EQ(request.fileTypes.size(), 1u);
    EXPECT_EQ(request.fileTypes[0].pattern, "*.txt");
    EXPECT_EQ(request.defaultExt, "txt");
    EXPECT_EQ(request.fileName, "kept");
    EXPECT_TRUE(request.sizing);
    EXPECT_TRUE(request.detailView);
    EXPECT_FALSE(request.owner.has_value());

    dialog.Filter = "Text files|*.txt|All files|*.*";
    scripted::answerDialog(std::nullopt);
    dialog.Execute();
    ASSERT_EQ(scripted::lastDialog().fileTypes.size(), 2u);
    EXPECT_EQ(scripted::lastDialog().fileTypes[1].label, "All files");
    EXPECT_EQ(scripted::lastDialog().fileTypes[1].pattern, "*.*");
}

// Application is global, so it is freed on both sides of a test. One test here leaves it
// terminated with the title "Migration", while another expects the caption "project1" and a box
// that is shown.
class ErrorBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scripted::reset();
        forms::Application.Free();
    }
    void TearDown() override { forms::Application.Free(); }

    // A template so that the throw keeps the failure's own type: taken as a std::exception, a
    // bad_alloc would be sliced to its base.
    template <class Failure>
    static void raise(const Failure& failure) {
        try {
            throw failure;
        } catch (...) {
            // Called inside the handler, while the exception is still the current one; the
            // argument does not carry it.
            forms::Application.HandleException(nullptr);
        }
    }
    static void fail(const std::string& message) { raise(std::runtime_error(message)); }
    // The log line of a box answered with OK. The message is given as it should appear, with its
    // full stop.
    static std::string box(const std::string& caption, const std::string& message) {
        return "error box \"" + caption + "\" \"" + message +
               "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the "
               "program.\" -> OK";
    }
};

TEST_F(ErrorBoxTest, MessageCaptionAndWhenItIsShown) {
    fail("not initialised");  // shown nowhere
    forms::Application.Initialize();
    // Six failures follow but four answers are enough, as the first and the last show no box.
    for (int i = 0; i < 4; ++i) scripted::answerBox(true);
    fail("File not found");
    fail("Already ends.");
    fail("");
    forms::Application.Title = "Migration";
    fail("x");
    forms::Application.Terminate();
    fail("after termination");  // shown nowhere
    // The whole log is compared, so an extra box would fail the test. A full stop is added to
    // "File not found", not doubled after "Already ends.", and not put after an empty message.
    EXPECT_EQ(scripted::log(),
              (std::vector<std::string>{"initialize", box("project1", "File not found."),
                                        box("project1", "Already ends."), box("project1", ""),
                                        box("Migration", "x.")}));
}

// The text of bad_alloc's what() depends on the standard library, so a fixed message is expected
// in its place.
TEST_F(ErrorBoxTest, OutOfMemoryIsSaidInWords) {
    forms::Application.Initialize();
    scripted::answerBox(true);
    raise(std::bad_alloc());
    EXPECT_EQ(scripted::log(),
              (std::vector<std::string>{"initialize", box("project1", "Out of memory.")}));
}

// Click runs OnClick with the button itself as sender, then the form's ModalResult is checked: a
// button without a result of its own leaves it at mrNone, and one with 1 passes that on to the
// form.
TEST(Button, ClickFromCodeTakesTheUsersPath) {
    forms::TForm form(nullptr);
    forms::TButton button(&form);
    forms::TObject* sender = nullptr;
    button.OnClick = [&](forms::TObject* s) { sender = s; };
    button.Click();
    EXPECT_EQ(sender, &button);
    EXPECT_EQ(form.ModalResult, forms::mrNone);
    button.ModalResult = 1;
    button.Click();
    EXPECT_EQ(form.ModalResult, 1);
}

}  // namespace
