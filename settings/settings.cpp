#include "settings/settings.h"

#include <string.h>

#include "text/code_page.h"
#include "text/line_reader.h"
#include "text/text_tools.h"

namespace {

// The anonymous login of a public export: the password is only a short
// identification string, as anonymous FTP asks for.
const char* const defaultServer = "ftp.velkarro.example";
const char* const defaultUser = "anonymous";
const char* const defaultPassword = "dosview@";
const char* const defaultPath = "/WIKI";
const char* const defaultLanguage = "EN";

struct TextKey {
    const char* name;
    char* field;
    uint16_t size;
};

// A folder written with a trailing backslash loses it; a drive root such as
// C:\ keeps it.
void dropTrailingBackslash(char* folder) {
    size_t length = strlen(folder);
    if (length > 3 && folder[length - 1] == '\\') {
        folder[length - 1] = '\0';
    }
}

}  // namespace

Settings::Settings() : port(21), codePage(437), loginGiven(false), strayLine(0) {
    strayWord[0] = '\0';
    copyBounded(server, defaultServer, sizeof server);
    copyBounded(user, defaultUser, sizeof user);
    copyBounded(password, defaultPassword, sizeof password);
    copyBounded(path, defaultPath, sizeof path);
    copyBounded(lang, defaultLanguage, sizeof lang);
    copyBounded(cache, "", sizeof cache);
    copyBounded(source, "", sizeof source);
    copyBounded(proxy, "", sizeof proxy);
}

bool valueInRange(const KeyValueLine& line, uint16_t low, uint16_t high, uint16_t& value) {
    const char* p = line.valueStart;
    const char* end = line.valueStart + line.valueLength;
    while (p < end && (*p == ' ' || *p == '\t')) {
        ++p;
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Every digit counts: a number that wrapped would pass for another one
    // (PORT=65557 for port 21).
    const char* digits = p;
    uint32_t number = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (number <= 0xFFFFu) {
            number = number * 10u + static_cast<uint32_t>(*p - '0');
        }
    }
    // A number cut in two by a blank ("PORT=2 1") may be either half; a
    // word after it reads as a remark and is left alone.
    const char* after = p;
    while (after < end && (*after == ' ' || *after == '\t')) {
        ++after;
    }
    const bool splitNumber = after > p && after < end && *after >= '0' && *after <= '9';
    if (p == digits || negative || splitNumber || number < low || number > high) {
        return false;
    }
    value = static_cast<uint16_t>(number);
    return true;
}

namespace {

// The first word of a line that is no setting: up to a blank or an equals
// sign, so that a value, a password perhaps, is never taken along.
void noteStray(Settings& settings, const KeyValueLine& line, uint16_t number) {
    const char* start = skipBlanks(line.lineStart);
    if (settings.strayLine != 0 || start == line.lineEnd || *start == ';' || *start == '#' ||
        *start == '[') {
        return;
    }
    uint16_t length = 0;
    while (start + length != line.lineEnd && start[length] != ' ' && start[length] != '\t' &&
           start[length] != '=' && length < Settings::strayWordSize - 1) {
        settings.strayWord[length] = start[length];
        ++length;
    }
    settings.strayWord[length] = '\0';
    settings.strayLine = number;
}

void note(SettingsProblem* problem, SettingsProblem::Kind kind, const char* key, uint16_t longest) {
    if (problem != nullptr && problem->kind == SettingsProblem::none) {
        problem->kind = kind;
        problem->key = key;
        problem->longest = longest;
    }
}

}  // namespace

bool parseSettings(Settings& settings, const char* text, SettingsProblem* problem) {
    const TextKey textKeys[] = {
        {"SERVER", settings.server, sizeof settings.server},
        {"USER", settings.user, sizeof settings.user},
        {"PASSWORD", settings.password, sizeof settings.password},
        {"PATH", settings.path, sizeof settings.path},
        {"LANG", settings.lang, sizeof settings.lang},
        {"CACHE", settings.cache, sizeof settings.cache},
        {"SOURCE", settings.source, sizeof settings.source},
        {"PROXY", settings.proxy, sizeof settings.proxy},
    };
    bool valid = true;
    LineReader reader;
    reader.start(text);
    KeyValueLine line;
    uint16_t lineNumber = 0;
    while (reader.next(line)) {
        ++lineNumber;
        if (line.keyStart == nullptr) {
            noteStray(settings, line, lineNumber);
            continue;
        }
        if (line.keyIs("PORT")) {
            if (!valueInRange(line, 1, 65535u, settings.port)) {
                valid = false;
                note(problem, SettingsProblem::port, "PORT", 0);
            }
            continue;
        }
        if (line.keyIs("CODEPAGE")) {
            uint16_t number = 0;
            if (!valueInRange(line, 0, 65535u, number) ||
                !acceptCodePage(number, settings.codePage)) {
                valid = false;
                note(problem, SettingsProblem::codePage, "CODEPAGE", 0);
            }
            continue;
        }
        bool known = false;
        for (const TextKey& key : textKeys) {
            if (line.keyIs(key.name)) {
                known = true;
                const uint16_t longest = static_cast<uint16_t>(key.size - 1);
                // The start-up has its own words for a CACHE or a SOURCE
                // too long for the folders that keep them.  A language is
                // named by its first three letters (LANG=english opens ENG),
                // which the language check then takes or refuses.
                const bool folder = key.field == settings.cache || key.field == settings.source;
                const bool cut = folder || key.field == settings.lang;
                if (line.valueLength > static_cast<int16_t>(longest) && !cut) {
                    valid = false;
                    note(problem, SettingsProblem::tooLong, key.name, longest);
                    break;
                }
                line.copyValue(key.field, key.size);
                if (key.field == settings.user || key.field == settings.password) {
                    settings.loginGiven = true;
                }
                break;
            }
        }
        if (!known) {
            noteStray(settings, line, lineNumber);
        }
    }
    upcase(settings.lang);
    dropTrailingBackslash(settings.cache);
    dropTrailingBackslash(settings.source);
    return valid;
}
