// Cases of text/: CRC-32, code pages, the search fold, number texts and
// the key-value reader.
#include <string.h>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "tests/probe/probe.h"
#include "text/code_page.h"
#include "text/crc32.h"
#include "text/line_reader.h"
#include "text/memory_sink.h"
#include "text/text_tools.h"

namespace {

// Runs the text routines on inputs at the edges of 16-bit and 32-bit arithmetic and prints what
// they return as CRCs, lengths and flags; a wrong result does not stop a case but changes its
// line. The table at the end ties a case name to a function and an input text, which casePage,
// nextNumber and caseSays read. A function opens a Line, takes large blocks from the arena, calls
// fail and returns if one is missing, and otherwise ends with finish.
void crcCheckValues(const char* name, const char*) {
    Line line(name);
    const char* const texts[] = {"", "a", "123456789",
                                 "The quick brown fox jumps over the lazy dog"};
    for (const char* text : texts) {
        line.crcField("crc", text, strlen(text));
    }
    line.finish();
}

// A stream of total bytes, fed in pieces whose sizes cycle through pieces
// (each cut at the end of the 40000-byte block that repeats as the stream).
uint32_t crcOfStream(const char* block, uint32_t blockSize, uint32_t total, const uint32_t* pieces,
                     uint16_t pieceCount) {
    Crc32 crc;
    crc.reset();
    uint32_t done = 0;
    // The loop ends on the byte count, while i wraps to 0 after the last piece. So pieceCount must
    // be at least 1 and some piece above 0, or the loop would never end.
    for (uint16_t i = 0; done < total; i = static_cast<uint16_t>((i + 1u) % pieceCount)) {
        uint32_t at = done % blockSize;
        uint32_t piece = pieces[i];
        // Keeps the read inside the block. The first nine mixed pieces add up to 37162, so the
        // tenth, 65535, is cut to the 2838 bytes left and the next piece starts at the block's
        // first byte.
        if (piece > blockSize - at) {
            piece = blockSize - at;
        }
        // done is below total here, so the subtraction cannot wrap, and the last piece ends
        // exactly on the total.
        if (piece > total - done) {
            piece = total - done;
        }
        crc.update(block + at, piece);
        done += piece;
    }
    return crc.value();
}

// Streams of the lengths the case's text gives.
void crcPastSixtyFourKilobytes(const char* name, const char* text) {
    Line line(name);
    const uint32_t blockSize = 40000;
    char* block = static_cast<char*>(arena::take(blockSize));
    if (block == nullptr) {
        line.fail("no memory");
        return;
    }
    for (uint32_t i = 0; i < blockSize; ++i) {
        block[i] = static_cast<char>(patternByte(1, i));
    }
    // A CRC depends on the bytes and not on how they are split, so the three runs of one total
    // should print the same value: one with whole blocks, one with odd and even sizes, one with
    // small pieces.
    static const uint32_t large[] = {40000};
    static const uint32_t mixed[] = {1, 7, 8, 9, 255, 4096, 32767, 3, 16, 65535};
    static const uint32_t words[] = {2, 4, 6, 8, 10};
    uint32_t total = 0;
    while (nextNumber(text, total)) {
        line.field("bytes", total)
            .hexField("whole", crcOfStream(block, blockSize, total, large, 1))
            .hexField("mixed", crcOfStream(block, blockSize, total, mixed, 10))
            .hexField("small", crcOfStream(block, blockSize, total, words, 5));
    }
    line.finish();
}

// Returns the number of bytes written; out needs room for four and gets no terminator. U+00E9
// takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9. Surrogates are not refused but
// come out as three bytes, and the last branch expects at most U+10FFFF.
uint16_t encodeUtf8(uint32_t codePoint, char* out) {
    if (codePoint < 0x80u) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800u) {
        out[0] = static_cast<char>(0xC0u | (codePoint >> 6));
        out[1] = static_cast<char>(0x80u | (codePoint & 0x3Fu));
        return 2;
    }
    if (codePoint < 0x10000u) {
        out[0] = static_cast<char>(0xE0u | (codePoint >> 12));
        out[1] = static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu));
        out[2] = static_cast<char>(0x80u | (codePoint & 0x3Fu));
        return 3;
    }
    out[0] = static_cast<char>(0xF0u | (codePoint >> 18));
    out[1] = static_cast<char>(0x80u | ((codePoint >> 12) & 0x3Fu));
    out[2] = static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu));
    out[3] = static_cast<char>(0x80u | (codePoint & 0x3Fu));
    return 4;
}

// The code page a case names: its text's leading number, 437 when none.
uint16_t casePage(const char* text) {
    uint16_t page = 0;
    // A null text skips the loop. For "852" page goes 8, 85, 852; any other character ends the
    // number.
    for (const char* p = text; p != nullptr && *p >= '0' && *p <= '9'; ++p)
        page = static_cast<uint16_t>(page * 10u + static_cast<uint16_t>(*p - '0'));
    return page == 0 ? 437 : page;
}

// Every code point from 1 to U+FFFF, and every 4099th past it, converted in
// batches; the CRC of what came out, the lengths, and how many became
// something other than '?'.
void everyCharacter(const char* name, const char* text) {
    Line line(name);
    const uint16_t codePage = casePage(text);
    const uint16_t batchChars = 200;
    char batch[batchChars * 4 + 1];
    Crc32 crc;
    crc.reset();
    uint32_t lengths = 0;
    uint32_t shown = 0;
    // Code point 0 would be a zero byte and end the batch early.
    uint32_t codePoint = 1;
    while (codePoint <= 0x10FFFFu) {
        uint16_t used = 0;
        for (uint16_t i = 0; i < batchChars && codePoint <= 0x10FFFFu; ++i) {
            used = static_cast<uint16_t>(used + encodeUtf8(codePoint, batch + used));
            // U+FFFF still steps by 1, to U+10000; from there steps of 4099 give 256 code points
            // up to the limit.
            codePoint += codePoint < 0x10000u ? 1u : 4099u;
        }
        batch[used] = '\0';
        // Converts in place, so the CRC and the count below read the result from batch. The '?'
        // that U+003F itself gives is not counted as shown.
        int32_t length = convertUtf8(batch, codePage);
        lengths += static_cast<uint32_t>(length);
        crc.update(batch, static_cast<uint32_t>(length));
        for (int32_t i = 0; i < length; ++i) {
            if (batch[i] != '?') {
                ++shown;
            }
        }
    }
    line.hexField("crc", crc.value()).field("length", lengths).field("shown", shown).finish();
}

// Mixes cut sequences, a lead byte before a plain character, an overlong form, stray continuation
// bytes and a surrogate with well-formed texts such as E2 82 AC.
void brokenUtf8(const char* name, const char*) {
    Line line(name);
    const char* const texts[] = {
        "\xC3",         "\xC3(",          "\xE2\x82",         "\xE2\x82\xAC",
        "\xC0\x80",     "a\xEF\xBB\xBFz", "\xF4\x8F\xBF\xBF", "\xF5\x80\x80",
        "\x80\xBF\xFE", "\xC3\xA9\xC3",   "\xED\xA0\x80"};
    for (const char* text : texts) {
        // The conversion writes into its text, so it gets a copy and not the literal.
        char copy[16];
        strcpy(copy, text);
        int32_t length = convertUtf8(copy, 852);
        line.signedField("n", length).crcField("c", copy, static_cast<uint32_t>(length));
    }
    line.finish();
}

// A text longer than a 16-bit signed difference of two pointers holds:
// ASCII first, which the conversion passes over, then accented letters.
void convertLongText(const char* name, const char*) {
    Line line(name);
    const uint16_t length = 40000;
    char* text = static_cast<char*>(arena::take(length + 1u));
    if (text == nullptr) {
        line.fail("no memory");
        return;
    }
    for (uint16_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>('a' + i % 26u);
    }
    // Overwrites the last 1000 bytes with 500 pairs C3 A9, the last at 39998 and 39999. One byte
    // for each pair would leave 39000 + 500 = 39500.
    for (uint16_t i = 39000; i < length; i = static_cast<uint16_t>(i + 2u)) {
        text[i] = '\xC3';
        text[i + 1] = '\xA9';
    }
    text[length] = '\0';
    int32_t converted = convertUtf8(text, 437);
    line.signedField("length", converted)
        .field("strlen", static_cast<uint32_t>(strlen(text)))
        .crcField("crc", text, strlen(text))
        .finish();
}

// Folds all 256 byte values one by one, then compares them with searchFoldTable, so the function
// and the table are checked against each other for the case's page.
void searchFold(const char* name, const char* text) {
    Line line(name);
    const uint16_t codePage = casePage(text);
    uint8_t folded[256];
    for (uint16_t c = 0; c < 256; ++c) {
        folded[c] = foldForSearch(static_cast<uint8_t>(c), codePage);
    }
    line.crcField("fold", folded, sizeof folded)
        .flag("table", memcmp(folded, searchFoldTable(codePage), sizeof folded) == 0)
        .finish();
}

// One high byte stands at each of 32 places in turn and sets the bit of that place when it is
// noticed, so a clear bit names the place that was missed.
void highBytes(const char* name, const char*) {
    Line line(name);
    char text[40];
    uint32_t found = 0;
    for (uint16_t at = 0; at < 32; ++at) {
        memset(text, 'a', sizeof text);
        text[at] = static_cast<char>(0x80 + at);
        if (hasHighBytes(text, 32)) {
            found |= 1ul << at;
        }
    }
    // Two texts that should find nothing: 31 plain characters, and below one whose only high byte
    // lies just past the given length of 2.
    line.hexField("at", found).flag("none", hasHighBytes("plain ascii text, longer than 8", 31));
    line.flag("short", hasHighBytes("ab\xC3", 2)).finish();
}

// The numbers sit around 2^16, 2^31, 2^32 and 2^64, with signs, blanks, leading zeros and trailing
// letters. The offset where parsing stopped is printed too, as the value alone does not show how
// much was read.
void decimalTexts(const char* name, const char*) {
    Line line(name);
    const char* const texts[] = {"0",          "65535",      "65536",      "2147483647",
                                 "2147483648", "4294967295", "4294967296", "18446744073709551617",
                                 "-1",         "+7",         " \t42x",     "abc",
                                 "-0",         "0065536",    "99999999999"};
    for (const char* text : texts) {
        const char* end = nullptr;
        uint32_t value = parseDecimal(text, &end);
        line.field("v", value).field("at", static_cast<uint32_t>(end - text));
    }
    line.finish();
}

// 100000000 needs more than 32 bits, while 0FFFFFFFF has as many digits and still fits. The value
// and the offset are printed even when ok is false, so what a refused text leaves behind is
// compared too.
void hexTexts(const char* name, const char*) {
    Line line(name);
    const char* const texts[] = {
        "0",         "ffff",      "10000",       "7FFFFFFF", "80000000",         "FFFFFFFF",
        "100000000", "0FFFFFFFF", " 1a2B3c4D z", "g",        "00000000000000001"};
    for (const char* text : texts) {
        uint32_t value = 0;
        const char* end = nullptr;
        bool ok = parseHex32(text, value, &end);
        line.flag("ok", ok).hexField("v", value).field("at", static_cast<uint32_t>(end - text));
    }
    line.finish();
}

// Five writes of 7000 make 35000 of the 40000 bytes; the sixth wants 2000 more than are left, so
// the used fields show what a full sink does.
void memorySinkLarge(const char* name, const char*) {
    Line line(name);
    const uint16_t capacity = 40000;
    char* buffer = static_cast<char*>(arena::take(capacity));
    const uint16_t pieceSize = 7000;
    char* piece = static_cast<char*>(arena::take(pieceSize));
    if (buffer == nullptr || piece == nullptr) {
        line.fail("no memory");
        return;
    }
    for (uint16_t i = 0; i < pieceSize; ++i) {
        piece[i] = static_cast<char>('a' + i % 26);
    }
    MemorySink sink(buffer, capacity);
    ErrorText error;
    for (uint16_t i = 0; i < 6; ++i) {
        sink.write(piece, pieceSize, error);
        line.field("used", sink.usedBytes());
    }
    line.field("length", static_cast<uint32_t>(strlen(buffer)))
        .crcField("crc", buffer, strlen(buffer))
        .finish();
}

// A KEY = "value" line whose value is longer than a 16-bit signed
// difference of two pointers holds.
void lineReaderLongValue(const char* name, const char* caseText) {
    Line line(name);
    uint32_t valueLength = 0;
    nextNumber(caseText, valueLength);
    const bool quoted = caseSays(caseText, "quoted");
    // The 32 extra bytes cover the fixed parts: 6 for "KEY = ", 2 for the quotes, 8 for the NEXT
    // line and its line ends, 1 for the terminator.
    char* text = static_cast<char*>(arena::take(valueLength + 32u));
    if (text == nullptr) {
        line.fail("no memory");
        return;
    }
    strcpy(text, "KEY = ");
    char* p = text + strlen(text);
    if (quoted) {
        *p++ = '"';
    }
    for (uint32_t i = 0; i < valueLength; ++i) {
        *p++ = static_cast<char>('A' + i % 23u);
    }
    if (quoted) {
        *p++ = '"';
    }
    strcpy(p, "\nNEXT=1\n");
    LineReader reader;
    reader.start(text);
    KeyValueLine kv;
    while (reader.next(kv)) {
        char value[24];
        kv.copyValue(value, sizeof value);
        line.flag("key", kv.keyStart != nullptr)
            .signedField("length", kv.valueLength)
            .textField("value", value);
    }
    line.finish();
}

// The status lines of a transfer's progress, with byte counts at and past
// 16 bits.
class LastStatus : public StatusSink {
public:
    void status(const char* text) override {
        // strncpy adds no terminator when the text is 63 characters or longer, so the last byte is
        // set by hand.
        strncpy(last, text, sizeof last - 1);
        last[sizeof last - 1] = '\0';
    }
    char last[64];
};

void progressTexts(const char* name, const char*) {
    Line line(name);
    const uint32_t counts[] = {0, 2048, 32767, 32768, 65535, 65536, 2147483648u, 4294967295u};
    LastStatus sink;
    for (uint32_t bytes : counts) {
        sink.progress("EN P0065535.TXT", bytes);
        line.text(" [").text(sink.last).text("]");
    }
    line.finish();
}

}  // namespace

// The third value of a row must be what its function reads: "852" is a page for casePage, "40000
// quoted" a length and a word for lineReaderLongValue. 200003 makes five whole blocks of the
// stream and three bytes.
const ProbeCase textCases[] = {
    {"crc32 check values", crcCheckValues, nullptr},
    {"crc32 of 65535 to 65537 bytes in pieces", crcPastSixtyFourKilobytes, "65535 65536 65537"},
    {"crc32 of 200003 bytes in pieces", crcPastSixtyFourKilobytes, "200003"},
    {"code page 437 of every character", everyCharacter, "437"},
    {"code page 852 of every character", everyCharacter, "852"},
    {"code page 850 of every character", everyCharacter, "850"},
    {"code page 737 of every character", everyCharacter, "737"},
    {"code page 857 of every character", everyCharacter, "857"},
    {"code page 866 of every character", everyCharacter, "866"},
    {"code page 775 of every character", everyCharacter, "775"},
    {"code page 855 of every character", everyCharacter, "855"},
    {"code page 869 of every character", everyCharacter, "869"},
    {"broken UTF-8", brokenUtf8, nullptr},
    {"code page conversion of 40000 bytes", convertLongText, nullptr},
    {"search fold 437", searchFold, "437"},
    {"search fold 852", searchFold, "852"},
    {"search fold 850", searchFold, "850"},
    {"search fold 737", searchFold, "737"},
    {"search fold 857", searchFold, "857"},
    {"search fold 866", searchFold, "866"},
    {"search fold 775", searchFold, "775"},
    {"search fold 855", searchFold, "855"},
    {"search fold 869", searchFold, "869"},
    {"high bytes", highBytes, nullptr},
    {"decimal texts", decimalTexts, nullptr},
    {"hexadecimal texts", hexTexts, nullptr},
    {"memory sink of 40000 bytes", memorySinkLarge, nullptr},
    {"progress texts", progressTexts, nullptr},
    {"key-value line of 32767 characters", lineReaderLongValue, "32767"},
    {"key-value line of 32768 characters", lineReaderLongValue, "32768"},
    {"key-value line of 40000 characters in quotes", lineReaderLongValue, "40000 quoted"},
    {nullptr, nullptr, nullptr},
};
