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

Settings::Settings() : port(21), codePage(437), loginGiven(false) {
    copyBounded(server, defaultServer, sizeof server);
    copyBounded(user, defaultUser, sizeof user);
    copyBounded(password, defaultPassword, sizeof password);
    copyBounded(path, defaultPath, sizeof path);
    copyBounded(lang, defaultLanguage, sizeof lang);
    copyBounded(cache, "", sizeof cache);
    copyBounded(source, "", sizeof source);
    copyBounded(proxy, "", sizeof proxy);
}

uint16_t valueAsNumber(const KeyValueLine& line) {
    // Only the first seven characters count, so a long value cannot run the
    // number far past what 16 bits hold before it wraps.
    char digits[8];
    line.copyValue(digits, sizeof digits);
    return static_cast<uint16_t>(parseDecimal(digits));
}

bool parseSettings(Settings& settings, const char* text) {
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
    while (reader.next(line)) {
        if (line.keyStart == nullptr) {
            continue;
        }
        if (line.keyIs("PORT")) {
            settings.port = valueAsNumber(line);
            continue;
        }
        if (line.keyIs("CODEPAGE")) {
            if (!acceptCodePage(valueAsNumber(line), settings.codePage)) {
                valid = false;
            }
            continue;
        }
        for (const TextKey& key : textKeys) {
            if (line.keyIs(key.name)) {
                line.copyValue(key.field, key.size);
                if (key.field == settings.user || key.field == settings.password) {
                    settings.loginGiven = true;
                }
                break;
            }
        }
    }
    upcase(settings.lang);
    dropTrailingBackslash(settings.cache);
    dropTrailingBackslash(settings.source);
    return valid;
}
