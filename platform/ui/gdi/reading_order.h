// The display order of one line of text read right to left (DT_RTLREADING and its kin).
// The system's text is GBK, which holds no right-to-left letters, so a line is made of
// left-to-right letters, European digits and neutral characters (blanks and punctuation).
// For those the bidirectional algorithm with a right-to-left paragraph comes down to:
// digits at the start of the line and neutrals that do not stand between two left-to-right
// runs read right to left, so they move to the other end of the line, mirrored where they
// have a mirror image (brackets). "abc." shows as ".abc", "(abc)" stays "(abc)".
#pragma once

#include <string>
#include <vector>

// The logical index of each character in display order (left to right on the screen);
// readsRightToLeft, when given, receives per logical index whether that character reads
// right to left (and so shows its mirror image).
std::vector<size_t> RightToLeftDisplayOrder(std::u16string_view line, std::vector<bool>* readsRightToLeft = nullptr);
// The character shown for c when it reads right to left: its mirror image, or c.
char16_t MirroredChar(char16_t c);
