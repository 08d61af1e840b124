#include "text/hidden_secret.h"

#include <string.h>

#include "text/text_tools.h"

void hideSecret(char* text, const char* secret) {
    if (secret == nullptr) {
        return;
    }
    size_t secretLength = strlen(secret);
    if (secretLength < shortestSecretPart) {
        return;
    }
    char* p = text;
    while (*p != '\0') {
        size_t longest = 0;
        for (size_t from = 0; from + shortestSecretPart <= secretLength; ++from) {
            size_t matched = 0;
            while (from + matched < secretLength && p[matched] != '\0' &&
                   toUpperAscii(p[matched]) == toUpperAscii(secret[from + matched])) {
                ++matched;
            }
            if (matched > longest) {
                longest = matched;
            }
        }
        // What follows a blotted run is looked at afresh: a part that began
        // inside the run and goes on past it is a part of its own.
        if (longest >= shortestSecretPart) {
            memset(p, '*', longest);
            p += longest;
        } else {
            ++p;
        }
    }
}
