#include "app/settings_file.h"

#include <string.h>

#include "base/error_text.h"
#include "settings/settings_tail.h"

namespace {

// UTF-16 shows in its byte order mark, or in the zero byte that stands
// beside each of the first two ASCII letters.
bool looksUtf16(const char* text, int32_t length) {
    if (length < 2) {
        return false;
    }
    const uint8_t first = static_cast<uint8_t>(text[0]);
    const uint8_t second = static_cast<uint8_t>(text[1]);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
        return true;
    }
    if (length < 4) {
        return false;
    }
    const bool little = text[0] != 0 && text[1] == 0 && text[2] != 0 && text[3] == 0;
    const bool big = text[0] == 0 && text[1] != 0 && text[2] == 0 && text[3] != 0;
    return little || big;
}

// Where the last line end of the text lies, or -1.
int32_t lastLineEnd(const char* text, int32_t length) {
    for (int32_t i = length - 1; i >= 0; --i) {
        if (text[i] == '\r' || text[i] == '\n') {
            return i;
        }
    }
    return -1;
}

// The tail past the kept text: the line the limit cut, then the rest of the
// file, in pieces of a small buffer.
SettingsTail::Verdict readTail(FileSystem& files, int16_t handle, const char* cutLine,
                               uint16_t cutLength, const char* firstByte) {
    SettingsTail tail;
    tail.take(cutLine, cutLength);
    tail.take(firstByte, 1);
    char piece[128];
    while (!tail.decided()) {
        int32_t got = files.read(handle, piece, sizeof piece);
        if (got <= 0) {
            break;
        }
        tail.take(piece, static_cast<uint16_t>(got));
    }
    return tail.verdict();
}

}  // namespace

SettingsRead readSettingsFile(FileSystem& files, const char* path, char* text, ErrorText& error) {
    int16_t handle = files.openRead(path);
    if (handle < 0) {
        return SettingsRead::missing;
    }
    int32_t length = files.read(handle, text, settingsTextLimit);
    if (length < 0) {
        files.close(handle);
        return SettingsRead::missing;
    }
    text[length] = '\0';
    if (looksUtf16(text, length)) {
        files.close(handle);
        error.set("%s is UTF-16 text: save it as ASCII or UTF-8", path);
        return SettingsRead::refused;
    }
    SettingsTail::Verdict verdict = SettingsTail::Verdict::remarksOnly;
    const char* end = static_cast<const char*>(memchr(text, 26, static_cast<size_t>(length)));
    const int32_t readable = end != nullptr ? static_cast<int32_t>(end - text) : length;
    char more = '\0';
    if (memchr(text, '\0', static_cast<size_t>(readable)) != nullptr) {
        verdict = SettingsTail::Verdict::zeroByte;
    } else if (end == nullptr && length == settingsTextLimit && files.read(handle, &more, 1) == 1) {
        // A line cut by the limit belongs to the tail, and is not read.
        const int32_t keep = lastLineEnd(text, length) + 1;
        verdict = readTail(files, handle, text + keep, static_cast<uint16_t>(length - keep), &more);
        text[keep] = '\0';
    }
    files.close(handle);
    if (verdict == SettingsTail::Verdict::zeroByte) {
        error.set("%s holds a zero byte: save it as plain text", path);
        return SettingsRead::refused;
    }
    if (verdict == SettingsTail::Verdict::setting) {
        error.set("%s is longer than %u bytes", path, static_cast<unsigned>(settingsTextLimit));
        return SettingsRead::refused;
    }
    return SettingsRead::read;
}
