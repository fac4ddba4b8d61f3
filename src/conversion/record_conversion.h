// The record conversion: the source record copied into the transfer file, or the blank
// transfer file written, and the state both keep from one run to the next.
#pragma once

#include <cstddef>
#include <string>

#include "text_file.h"

namespace conversion {

// The state of the conversion. It lives as long as the program and keeps its values from
// one run to the next.
extern TextFile SOUBORREAD;     // the source file
extern TextFile SOUBORWRITE;    // the transfer file
extern std::string DATUMCELK;   // the line in work; after a run, line 10 as written
extern std::string DATUMCELK1;  // line 11
extern std::string DATUMCELK2;  // line 12
extern std::string DATUMCELK3;  // line 13
extern std::string PRVNI;       // line 2 transliterated twice; then its first byte
extern std::string POSLEDNI;    // the last byte of line 13
extern std::size_t I;           // the length of line 13

// Copies the first 13 lines of the file at `path` (UTF-8) into the transfer file: lines
// 1, 2 and 4 to 7 transliterated, the byte-order mark dropped from line 1, the marker put
// in front of line 10. On a failure both files are closed, the transfer file is left
// empty (or untouched, when the failure came before it was opened), and the failure is
// raised.
void ConvertSourceFile(const std::string& path);

// Writes the blank transfer file of 19 lines. On a failure as above.
void WriteBlankTransferFile();

// Empties the module's strings, as the program does when it ends.
void ReleaseModuleState();

// The transfer file's path on this platform. Tests point it elsewhere with
// setTransferFilePath; an empty path restores the fixed one.
std::string transferFilePath();
void setTransferFilePath(std::string path);

}  // namespace conversion
