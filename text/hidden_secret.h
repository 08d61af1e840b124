// A password, or the token made from it, that outside text may repeat: a
// server's answer can hold what the program sent it.
#ifndef QUARVEL_TEXT_HIDDEN_SECRET_H
#define QUARVEL_TEXT_HIDDEN_SECRET_H

#include <stddef.h>

// A part of a secret this long is as good as the whole to whoever reads it:
// a line cut at its end, or a message cut at 79 characters, keeps only the
// beginning of a secret that a server repeated.
const size_t shortestSecretPart = 4;

// Blots out with '*' every run of shortestSecretPart or more characters of
// text that stands anywhere in secret, in any letter case.  A shorter
// secret is left alone: blotting it would blot ordinary words and numbers
// along with it.
void hideSecret(char* text, const char* secret);

#endif
