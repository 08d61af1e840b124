// Cases of settings/: QUARVEL.CFG with values at and past their limits.
#include <string.h>

#include "settings/settings.h"
#include "tests/probe/probe.h"

namespace {

// Server, user and password are shown as CRCs over their whole length and the other settings in
// plain form, so a text cut one character earlier or later still changes the line.
void report(Line& line, const Settings& settings, bool valid) {
    line.flag("valid", valid)
        .field("port", settings.port)
        .field("codepage", settings.codePage)
        .textField("lang", settings.lang)
        .crcField("server", settings.server, strlen(settings.server))
        .crcField("user", settings.user, strlen(settings.user))
        .crcField("password", settings.password, strlen(settings.password))
        .textField("path", settings.path)
        .textField("cache", settings.cache)
        .textField("source", settings.source)
        .finish();
}

void settingsCase(const char* name, const char* text) {
    Settings settings;
    Line line(name);
    // The parse is an argument of report and fills settings by reference, so it has finished
    // before report reads the first field.
    report(line, settings, parseSettings(settings, text));
}

// A value past 32767 characters: the reader keeps the first 32767 of it,
// and the settings the part that fits.
void settingsLongLine(const char* name, const char* caseText) {
    Line line(name);
    uint32_t length = 0;
    nextNumber(caseText, length);
    // The 40 spare bytes cover the 18 characters before the value, the 10 after it and the closing
    // null, 29 in all.
    char* text = static_cast<char*>(arena::take(length + 40u));
    if (text == nullptr) {
        line.fail("no memory");
        return;
    }
    // PORT stands before the long value and LANG after it, so the result line shows whether
    // reading went on past the oversized line.
    strcpy(text, "PORT=99\nPASSWORD=\"");
    char* p = text + strlen(text);
    for (uint32_t i = 0; i < length; ++i) {
        *p++ = static_cast<char>('a' + i % 26u);
    }
    strcpy(p, "\"\nLANG=hu\n");
    Settings settings;
    report(line, settings, parseSettings(settings, text));
}

}  // namespace

// Several numbers look valid once cut down: in 16 bits 65536 becomes 0 and 66388 becomes 852, and
// in 32 bits 4294967317 becomes 21. The row of nulls marks the end of the table, as no count goes
// with it, so new cases go above it.
const ProbeCase settingsCases[] = {
    {"settings defaults", settingsCase, ""},
    {"settings PORT 65535", settingsCase, "PORT=65535"},
    {"settings PORT 65536", settingsCase, "PORT = 65536"},
    {"settings PORT 99999999", settingsCase, "port=99999999"},
    {"settings PORT -1", settingsCase, "PORT=-1"},
    {"settings PORT 4294967317", settingsCase, "PORT=4294967317"},
    {"settings PORT 0008080 and blanks", settingsCase, "PORT =   0008080  \r\n"},
    {"settings CODEPAGE 852", settingsCase, "CODEPAGE=852"},
    {"settings CODEPAGE 66388", settingsCase, "CODEPAGE=66388"},
    {"settings CODEPAGE 850", settingsCase, "CODEPAGE=850\nPORT=2121"},
    {"settings CODEPAGE empty", settingsCase, "CODEPAGE="},
    {"settings LANG of four letters", settingsCase, "LANG=deut"},
    {"settings texts at their sizes", settingsCase,
     "SERVER=a23456789b123456789c123456789d123456789e123456789f123456789g123456789h12345678\n"
     "USER=\"  u23456789v123456789w123456789x12345678\"\n"
     "PASSWORD=p26078332z691612842z606671508a152488445m\n"
     "PATH=/WIKI/sub/folder\nCACHE=C:\\QV\\CACHE\\\nSOURCE=A:\\\n"},
    {"settings comments and odd lines", settingsCase,
     ";PORT=1\n#PORT=2\n[PORT=3]\nPORT\n=5\n  PORT\t=\t7\t\n\x1APORT=9"},
    {"settings PASSWORD of 32766 characters in quotes", settingsLongLine, "32766"},
    {"settings PASSWORD of 40000 characters in quotes", settingsLongLine, "40000"},
    {nullptr, nullptr, nullptr},
};
