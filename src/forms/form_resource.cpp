// The form resource parser.
#include "form_resource.h"

#include <cctype>

#include "classes.h"

namespace forms {
namespace {

// Reads through one cursor, rest, which nextLine alone advances, keeping lineNumber in step for
// fail. rest is a view, so the text must outlive the parser, while names and values are copied
// into the result.
struct Parser {
    std::string_view rest;  // what is left to parse
    int lineNumber = 0;

    [[noreturn]] void fail(const std::string& what) const {
        throw EComponentError("Form resource, line " + std::to_string(lineNumber) + ": " + what);
    }

    // The next line that holds something, trimmed; false at the end.
    bool nextLine(std::string_view& line) {
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            line = rest.substr(0, end);
            // The last line may lack a line break; rest then becomes empty and the loop ends after
            // it.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            ++lineNumber;
            // Trimming also removes the carriage return of a CRLF line. The cast matters because
            // isspace is undefined for negative char values, which UTF-8 bytes can give.
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) {
                line.remove_prefix(1);
            }
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
                line.remove_suffix(1);
            }
            // Only a leading "#" marks a comment; later in a line it belongs to the value.
            if (!line.empty() && line.front() != '#') return true;
        }
        return false;
    }

    static bool isIdentifier(std::string_view word) {
        if (word.empty() || std::isdigit(static_cast<unsigned char>(word.front()))) return false;
        for (char c : word) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
        }
        return true;
    }

    // "<keyword> Name: ClassName"
    void header(std::string_view line, std::string_view keyword, ResourceObject& object) {
        // The caller has already matched the keyword, so the prefix is there to remove.
        line.remove_prefix(keyword.size());
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) fail("expected 'Name: ClassName'");
        auto trim = [](std::string_view s) {
            while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            return s;
        };
        const auto name = trim(line.substr(0, colon));
        const auto className = trim(line.substr(colon + 1));
        // A second colon stays in the class name and is refused by isIdentifier.
        if (!isIdentifier(name) || !isIdentifier(className)) fail("expected 'Name: ClassName'");
        object.name = std::string(name);
        object.className = std::string(className);
    }

    // Tries string, identifier, then integer. The text must not be empty, since front() is used
    // below; body refuses an empty value before calling.
    ResourceValue value(std::string_view text) const {
        ResourceValue v;
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            v.kind = ResourceValue::Kind::string;
            v.text = std::string(text.substr(1, text.size() - 2));
            if (v.text.find('"') != std::string::npos) fail("a string holds a double quote");
            return v;
        }
        if (isIdentifier(text)) {
            v.kind = ResourceValue::Kind::identifier;
            v.text = std::string(text);
            return v;
        }
        // "-12" is scanned from index 1; a lone "-" has no digits and fails.
        std::size_t i = text.front() == '-' ? 1 : 0;
        if (i == text.size()) fail("bad value");
        for (; i < text.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) fail("bad value");
        }
        v.kind = ResourceValue::Kind::integer;
        v.number = std::stoll(std::string(text));
        return v;
    }

    // The body of an object, up to its "end".
    void body(ResourceObject& object) {
        std::string_view line;
        while (nextLine(line)) {
            if (line == "end") return;
            if (line.rfind("component ", 0) == 0) {
                ResourceObject child;
                header(line, "component ", child);
                // The nested call consumes the child's own "end", so this loop continues with the
                // parent's next line.
                body(child);
                object.children.push_back(std::move(child));
                continue;
            }
            // The first "=" splits the line, so Caption = "a=b" keeps a=b as its text.
            const auto equals = line.find('=');
            if (equals == std::string_view::npos) fail("expected 'Property = value'");
            std::string_view name = line.substr(0, equals);
            std::string_view text = line.substr(equals + 1);
            while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
            while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
            if (!isIdentifier(name) || text.empty()) fail("expected 'Property = value'");
            object.properties.push_back({std::string(name), value(text)});
        }
        fail("missing 'end'");
    }
};

}  // namespace

ResourceObject parseFormResource(std::string_view text) {
    Parser parser{text};
    std::string_view line;
    if (!parser.nextLine(line) || line.rfind("form ", 0) != 0) parser.fail("expected 'form'");
    ResourceObject form;
    parser.header(line, "form ", form);
    parser.body(form);
    // Blank lines and comments may still follow, since nextLine skips them.
    if (parser.nextLine(line)) parser.fail("text after the form's 'end'");
    return form;
}

}  // namespace forms
