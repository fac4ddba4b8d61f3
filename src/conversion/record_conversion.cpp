// ConvertSourceFile and WriteBlankTransferFile, step by step.
#include "record_conversion.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "bezdiakr.h"
#include "facts.h"
#include "native_path.h"

namespace conversion {

TextFile SOUBORREAD;
TextFile SOUBORWRITE;
std::string DATUMCELK;
std::string DATUMCELK1;
std::string DATUMCELK2;
std::string DATUMCELK3;
std::string PRVNI;
std::string POSLEDNI;
std::size_t I = 0;

namespace {

std::string& transferPathOverride() {
    static std::string path;
    return path;
}

bool transliterated(int line) {
    return std::find(std::begin(facts::kTransliteratedLines), std::end(facts::kTransliteratedLines),
                     line) != std::end(facts::kTransliteratedLines);
}

// Drops the first UTF-8 byte-order mark in the line, wherever it stands.
void dropByteOrderMark(std::string& line) {
    const auto at = line.find("\xEF\xBB\xBF");
    if (at != std::string::npos) line.erase(at, 3);
}

// Puts ")" + last byte of line 13 + " " in front of line 10, unless line 10 already begins
// with ")" or line 2 begins with that same byte. A byte that is not there (an empty line)
// counts as the empty string.
void applyMarkerPrefix() {
    if (!DATUMCELK.empty() && DATUMCELK.front() == ')') return;
    PRVNI.resize(PRVNI.empty() ? 0 : 1);
    I = DATUMCELK3.size();
    POSLEDNI = I == 0 ? std::string() : DATUMCELK3.substr(I - 1, 1);
    if (PRVNI != POSLEDNI) DATUMCELK.insert(0, ")" + POSLEDNI + " ");
}

// Releases both files when a failure leaves an operation, the transfer file left empty.
class CloseOnFailure {
  public:
    CloseOnFailure() = default;
    CloseOnFailure(const CloseOnFailure&) = delete;
    CloseOnFailure& operator=(const CloseOnFailure&) = delete;
    ~CloseOnFailure() {
        if (!done_) {
            SOUBORREAD.abandon();
            SOUBORWRITE.abandon();
        }
    }
    void done() { done_ = true; }

  private:
    bool done_ = false;
};

}  // namespace

std::string transferFilePath() {
    const std::string& chosen = transferPathOverride();
    return chosen.empty() ? paths::nativePath(facts::kTransferFile) : chosen;
}

void setTransferFilePath(std::string path) { transferPathOverride() = std::move(path); }

void ConvertSourceFile(const std::string& path) {
    CloseOnFailure guard;
    SOUBORREAD.bind(path);
    SOUBORREAD.openForInput();
    SOUBORWRITE.bind(transferFilePath());
    SOUBORWRITE.openForOutput(&SOUBORREAD);

    // Lines 1 to 9, each stored as it is read: the name and the address lines transliterated
    // (facts::kTransliteratedLines); line 1 without its byte-order mark; PRVNI line 2
    // transliterated once more.
    for (int line = 1; line <= 9; ++line) {
        SOUBORREAD.readLine(DATUMCELK);
        if (transliterated(line)) DATUMCELK = BEZDIAKR(std::move(DATUMCELK));
        if (line == 1) dropByteOrderMark(DATUMCELK);
        if (line == 2) PRVNI = BEZDIAKR(DATUMCELK);
        SOUBORWRITE.writeLine(DATUMCELK);
    }

    // Lines 10 to 13: read all four, then the marker, then store them.
    SOUBORREAD.readLine(DATUMCELK);
    SOUBORREAD.readLine(DATUMCELK1);
    SOUBORREAD.readLine(DATUMCELK2);
    SOUBORREAD.readLine(DATUMCELK3);
    applyMarkerPrefix();
    SOUBORWRITE.writeLine(DATUMCELK);
    SOUBORWRITE.writeLine(DATUMCELK1);
    SOUBORWRITE.writeLine(DATUMCELK2);
    SOUBORWRITE.writeLine(DATUMCELK3);

    SOUBORREAD.close();
    SOUBORWRITE.close();
    guard.done();
}

void WriteBlankTransferFile() {
    CloseOnFailure guard;
    SOUBORWRITE.bind(transferFilePath());
    SOUBORWRITE.openForOutput();
    for (int line = 1; line <= facts::kBlankLines; ++line) {
        SOUBORWRITE.writeLine(line == facts::kBlankDateLine ? facts::kBlankDate : "");
    }
    SOUBORWRITE.close();
    guard.done();
}

void ReleaseModuleState() {
    for (std::string* s : {&PRVNI, &POSLEDNI, &DATUMCELK, &DATUMCELK1, &DATUMCELK2, &DATUMCELK3}) {
        std::string().swap(*s);
    }
}

}  // namespace conversion
