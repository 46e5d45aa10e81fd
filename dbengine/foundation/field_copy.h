// CopyFieldValue: moves one value between two dataset fields of possibly different kinds,
// as the table import, copy and restructure and the SQL engine's row moves need it.
#pragma once

class TField;

// Copies source's current value into dest, by source's kind:
//  - a byte string into a BLOB: its bytes;
//  - variable-length bytes: dest changes only when the two values differ;
//  - 64-bit integers: a null clears dest, a 64-bit dest takes the 64-bit value as it is;
//  - BLOB to BLOB: the bytes, less a leading 8-byte length header {uint16 1, uint16 256,
//    int32 n} whose n is the size of the rest (the header old binary values carry);
//  - wide text to a binary BLOB and back: the text as UTF-16 code units, no terminator;
//  - any other value to a 64-bit integer field: the source's value as a 64-bit integer
//    (a boolean as 0 or 1), a null source making dest null;
//  - otherwise the platform's field assignment.
// REQUIRES: both fields bound to open datasets, dest's dataset in edit or insert mode.
void CopyFieldValue(TField* source, TField* dest);
