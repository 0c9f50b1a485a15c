// Builds the text library (.SLB) from readable message sources.
//
// Each message is one file in the source folder, named NNN-label.txt: NNN is the message number,
// the rest (up to 20 characters) its label. Files are UTF-8; the text is stored in code page 437.
// Every line break becomes CR LF, except the break at the very end of the file and a break
// preceded by a backslash (which joins the lines). Codes between braces:
//   {F n}  foreground n (0-16)       {B n}  background n (0-7)
//   {P r,c} cursor to row r, col c   {J k}  k columns to the right
//   {ESC} {CR} {LF} {BEL}  single bytes      {#n}  the byte n      {{  a "{"      {@}  a literal "@"
// Macro fields are written as they stand: @GAMENAME@, @~~~BBS~~~@ ... A field is as wide as it is
// written, both "@" included; a "~" anywhere centres the value. Every "@" must have its partner
// on the same line and every field must name a value (GAMENAME, VERSION, COPYRIGHT, BBSTYPE,
// COMMENT, ADJ, CONFIGSYSOP, CONFIGBBS, BBS, SYSOP, FN); anything else stops the build with the
// file name and line number.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/slb_source.h"

namespace {

// Writes `bytes` beside `path` and renames it over, so a build never sees half a file.
void WriteWhole(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    std::filesystem::rename(tmp, path);
}

}  // namespace

int main(int argc, char** argv) {
    const bool names = argc == 4 && std::string(argv[1]) == "--names";
    if (argc != 3 && !names) {
        std::cerr << "usage: slbc <message folder> <output.SLB>\n"
                     "       slbc --names <message folder> <message_numbers.h>\n";
        return 2;
    }
    try {
        if (names) {
            const std::string header = quill::MessageNumbersHeader(quill::LoadMessageFolder(argv[2]));
            // An unchanged header keeps its time stamp, so nothing is rebuilt for nothing.
            std::ifstream old(argv[3], std::ios::binary);
            std::stringstream was;
            was << old.rdbuf();
            if (!old || was.str() != header) WriteWhole(argv[3], header);
            return 0;
        }
        auto messages = quill::LoadMessageFolder(argv[1]);
        WriteWhole(argv[2], quill::BuildLibrary(messages));
    } catch (const std::exception& e) {
        std::cerr << "slbc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
