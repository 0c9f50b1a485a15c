/*
 * Sorts each argument into a setting, the drop-file path or a plain word. The words are joined by
 * single spaces and upper-cased into the tail, and each flag is then a substring search of that
 * tail. ParseCommandTail only splits a text at blanks and hands the pieces on.
 */
#include "door/command_line.h"

#include <cstdlib>

#include "common/number.h"
#include "door/config.h"

namespace quill {
namespace {

const char* const kWords[] = {"SETUP", "EDIT", "LOCAL", "FOSSIL", "SPLIT", "ALIAS", "TELNET", "UTF8", "MONITOR"};

bool IsSwitch(const std::string& arg) {
    // A lone slash, or anything not starting with one, is no switch. /bbs/x upper-cases to BBS/X
    // and matches no word, so it stays a path.
    if (arg.size() < 2 || arg[0] != '/') return false;
    const std::string word = UpperCase(arg.substr(1));
    for (const char* w : kWords)
        if (word == w) return true;
    return false;
}

// A whole decimal number (blanks around it allowed); false for anything else.
bool WholeNumber(const std::string& text, long& out) {
    const std::string t = TrimBlanks(text);
    // At most nine digits keeps the value below 1e9, so the cast to int cannot overflow. A minus
    // sign is no digit, so SOCKET=-1 comes out as -1 by rejection.
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    out = std::strtol(t.c_str(), nullptr, 10);
    return true;
}

// "NAME=value" with NAME one of `name` (any case): the value; false otherwise.
bool Setting(const std::string& arg, const char* name, std::string& value) {
    const auto eq = arg.find('=');
    // Only the name is upper-cased, and it must match whole: NODES=1 is not NODE. The value keeps
    // its case.
    if (eq == std::string::npos || UpperCase(arg.substr(0, eq)) != name) return false;
    value = arg.substr(eq + 1);
    return true;
}

// A plain substring test, so SETUPX sets SETUP, and LOCALFOSSIL sets both words.
bool Has(const std::string& tail, const char* word) { return tail.find(word) != std::string::npos; }

// The word after MONITOR in the tail ("" when it is the last).
std::string WordAfterMonitor(const std::string& tail) {
    std::string word, previous;
    // The loop runs one past the end so that the last word is closed too.
    for (size_t i = 0; i <= tail.size(); ++i) {
        if (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') {
            word += tail[i];
            continue;
        }
        if (word.empty()) continue;
        if (previous == "MONITOR" || previous == "/MONITOR") return word;
        previous = word;
        word.clear();
    }
    return {};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    std::string words;
    for (const std::string& arg : args) {
        std::string value;
        long n = 0;
        if (Setting(arg, "NODE", value)) {
            c.node = TrimBlanks(value);
        } else if (Setting(arg, "SOCKET", value)) {
            c.socketGiven = true;
            c.socket = WholeNumber(value, n) ? static_cast<int>(n) : -1;
        } else if (Setting(arg, "CONNECT", value)) {
            c.connectGiven = true;
            // The last colon splits host from port. CONNECT=6021 uses the default host, and
            // CONNECT=:7000 gives an empty host that is then defaulted.
            const auto colon = value.rfind(':');
            c.connectHost = colon == std::string::npos ? "127.0.0.1" : value.substr(0, colon);
            if (c.connectHost.empty()) c.connectHost = "127.0.0.1";
            const std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
            // A port outside 1 to 65535, or not a number, becomes 0, as with CONNECT=99999.
            c.connectPort = WholeNumber(port, n) && n > 0 && n < 65536 ? static_cast<int>(n) : 0;
        } else if (arg.find('/') != std::string::npos && !IsSwitch(arg)) {
            if (c.dropFile.empty()) c.dropFile = arg;
        } else {
            if (!words.empty()) words += ' ';
            words += arg;
        }
    }
    std::string tail = UpperCase(words);
    size_t first = 0;
    while (first < tail.size() && (tail[first] == ' ' || tail[first] == '\t')) ++first;
    c.tail = tail.substr(first);
    c.setup = Has(c.tail, "SETUP");
    c.edit = Has(c.tail, "EDIT");
    c.local = Has(c.tail, "LOCAL");
    const std::string alone = TrimBlanks(c.tail);
    // Help is asked only when the help word is the whole tail and LOCAL is absent, so LOCAL ?
    // gives no help.
    c.usage = !c.local && (alone == "?" || alone == "-H" || alone == "--HELP");
    c.fossil = Has(c.tail, "FOSSIL");
    c.split = Has(c.tail, "SPLIT");
    c.alias = Has(c.tail, "ALIAS");
    c.telnet = Has(c.tail, "TELNET");
    c.utf8 = Has(c.tail, "UTF8");
    c.monitor = Has(c.tail, "MONITOR");
    if (c.monitor) {
        c.monitorNode = WordAfterMonitor(c.tail);
        // With no word after MONITOR, the NODE= setting stands in.
        if (c.monitorNode.empty()) c.monitorNode = c.node;
    }
    return c;
}

CommandLine ParseCommandTail(const std::string& tail) {
    std::vector<std::string> args;
    std::string arg;
    for (char ch : tail) {
        if (ch == ' ' || ch == '\t') {
            if (!arg.empty()) args.push_back(arg);
            arg.clear();
        } else {
            arg += ch;
        }
    }
    if (!arg.empty()) args.push_back(arg);
    return ParseCommandLine(args);
}

}  // namespace quill
