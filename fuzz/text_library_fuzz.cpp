// Fuzzes the text library renderer on the local screen: the input is a whole .SLB file (held in
// memory) and its first byte picks the message drawn. A damaged library must end in a RunTimeError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "terminal/text_library.h"
#include "testing/fakes.h"
#include "testing/memory_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill;
    if (size < 1) return 0;
    static testing::MemoryFileSystem files;
    static testing::TestSession t(testing::TestSession::Platform{nullptr, &files, nullptr});
    files.write(t.s.GameFile(".SLB"), std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    t.console.setWindow(1, 25);
    t.console.gotoRC(1, 1);
    try {
        ShowConsoleMessage(t.s, 1 + data[0] % 8, (data[0] & 0x80) != 0);
    } catch (const RunTimeError&) {
        // A damaged library is reported before anything is drawn.
    }
    return 0;
}
