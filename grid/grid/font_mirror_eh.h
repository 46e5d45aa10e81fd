// Fonts that mirror a default font until the user assigns them: a column's, its title's and
// its footers' fonts copy their default silently (the copy is not an assignment).
#pragma once

class TFont;

// Whether a and b describe the same font (and, with withColor, the same colour).
bool SameFontFace(TFont* a, TFont* b, bool withColor);
// Copies source into dest with dest's change event detached.
void CopyFontSilently(TFont* dest, TFont* source);
// Copies source into dest silently when the two differ.
void MirrorFont(TFont* dest, TFont* source, bool withColor);
