/*
 * Cuts a command-line argument at its dashes and raises a flag for a piece that is a known word;
 * nothing here lowers a flag again.
 */
#include "CCheckCommandLineInfo.h"

#include <string>

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

WCHAR FoldAscii(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

bool SameWord(const std::u16string& piece, const char16_t* word) {
    size_t i = 0;
    // Fails as soon as the piece runs out or differs; the size test below then turns down a piece
    // longer than the word.
    for (; word[i] != 0; ++i)
        if (i >= piece.size() || FoldAscii(piece[i]) != FoldAscii(word[i])) return false;
    return i == piece.size();
}

}  // namespace

void CCheckCommandLineInfo::ParseParam(const WCHAR* param, BOOL, BOOL) {
    if (param == nullptr) return;
    // The framework took one leading '-' or '/'; a second dash goes too.
    if (*param == u'-') ++param;
    const WCHAR* start = param;
    for (const WCHAR* p = param;; ++p) {
        // The closing zero ends a piece as a dash does, and an empty piece matches neither word.
        if (*p == u'-' || *p == 0) {
            TestPiece(start, p);
            if (*p == 0) break;
            start = p + 1;
        }
    }
}

void CCheckCommandLineInfo::TestPiece(const WCHAR* begin, const WCHAR* end) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    const std::u16string piece(begin, end);
    if (SameWord(piece, u"BringToFocus")) m_bBringToFocus = true;
    if (SameWord(piece, u"sync")) m_bSync = true;
}
