#pragma once

// The compiled pinyin dictionary (generated into PinyinData.cpp by tools/pinyin/generate.mjs).
// Only PinyinConverter reads it.

#include <cstdint>

namespace tolvane::pinyindata {

// A character outside the dense table and the index of its default syllable.
struct CharReading {
    char32_t codePoint;
    std::uint16_t syllable;
};

// A known word and its syllables (lower case, no tone marks, separated by single spaces).
struct PhraseReading {
    const char16_t *text;
    const char *reading;
};

// Every syllable, sorted, UTF-8 ("lü" holds a non-ASCII letter).
extern const char *const syllables[];
// Number of entries in `syllables`.
extern const int syllableCount;
// First and last code point of the dense table.
extern const char32_t tableFirst;
extern const char32_t tableLast;
// Default syllable index + 1 of each code point from tableFirst to tableLast; 0 = no reading.
extern const std::uint16_t table[];
// Characters outside the dense table, sorted by code point.
extern const CharReading extraChars[];
// Number of entries in `extraChars`.
extern const int extraCharCount;
// Characters with more than one reading (ignoring tones), sorted.
extern const char32_t polyphones[];
// Number of entries in `polyphones`.
extern const int polyphoneCount;
// Known words that hold at least one character with several readings, sorted by text.
extern const PhraseReading phrases[];
// Number of entries in `phrases`.
extern const int phraseCount;

} // namespace tolvane::pinyindata
