// A conversion test fixture: the transfer file in a temporary folder, module state reset,
// and helpers to spell records and transfer files line by line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "record_conversion.h"

namespace testsupport {

// Lines joined, each followed by `end`.
inline std::string joinLines(const std::vector<std::string>& lines, const std::string& end) {
    std::string out;
    for (const std::string& line : lines) out += line + end;
    return out;
}

// The bytes of a transfer file holding these lines.
inline std::string transferBytes(const std::vector<std::string>& lines) {
    return joinLines(lines, "\r\n");
}

class ConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir / "WooFqDaz9");
        transfer = dir / "WooFqDaz9" / "DatZData.txt";
        conversion::setTransferFilePath(utf8(transfer));
        conversion::ReleaseModuleState();
        conversion::I = 0;
    }
    void TearDown() override { conversion::setTransferFilePath(""); }

    // Writes a source file and converts it; returns the transfer file's bytes.
    std::string convert(const std::string& sourceBytes, const std::string& name = "record.txt") {
        const fs::path source = dir / fromUtf8(name);
        writeBytes(source, sourceBytes);
        conversion::ConvertSourceFile(utf8(source));
        return readBytes(transfer);
    }

    TempDir dir;
    fs::path transfer;
};

}  // namespace testsupport
