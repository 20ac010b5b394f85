// Result codes of the partition files and their cache manager: 0 success,
// every failure negative. Nothing in the Bloom library throws.
#pragma once

#include <cstdint>

enum EZuvo_CC_Errs : int32_t {
    EZuvo_CC_Success = 0,
    EZuvo_CC_NoSlot = -1,          // no slot could be found or freed for a file
    EZuvo_CC_FileError = -2,       // open, read, copy or delete failed; read or seek past the end; path set twice
    EZuvo_CC_NoMemory = -4,        // memory, a file handler or a filter could not be obtained
    EZuvo_CC_BufferTooSmall = -6,  // the caller's buffer is too small
    EZuvo_CC_NotLoaded = -18,      // no path, or the file was never loaded; the filter has no file
    EZuvo_CC_BitReadError = -20,   // a byte of the bit array could not be read
    EZuvo_CC_BadVersion = -50,     // version above 1
    EZuvo_CC_BadHeader = -51,      // the header could not be read, or its counts and offsets do not fit the file
    EZuvo_CC_BadLength = -52,      // the file's length does not match its header
};

// The partition kinds, by the first character of a file's name (either case).
enum EZuvoApTypes : int32_t {
    EZuvoApVerified = 0,  // "V": access points that reach the internet
    EZuvoApCaptive = 1,   // "C": access points behind a captive portal
    EZuvoApThird = 2,     // "A": loaded and listed, never asked about
    EZuvoApUnused3 = 3,   // rows 3 to 5 exist and are never filled
    EZuvoApUnused4 = 4,
    EZuvoApUnused5 = 5,
    EZuvoApIgnored = 6,  // any other first character: the file is ignored
    EZuvoApKinds = 7,
};
