#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tolvane {

// Converts Chinese text to toneless pinyin. Every Chinese character becomes its syllable in lower
// case without tone marks (ü kept, 绿 → lü); a character with several readings takes the reading of
// the known word it stands in (the text is split into known words by the most probable split),
// otherwise its most common reading; any other character passes through unchanged. The dictionary
// is loaded on first use, once, and is safe to use from several threads.
class PinyinConverter {
public:
    // One piece per character of text: its syllable, or the character itself when it has none.
    static QStringList pieces(QStringView text);

    // The syllables and the other characters of text joined with no separator.
    static QString fullPinyin(QStringView text);

    // The first letter of each syllable and the other characters, joined with no separator.
    static QString initials(QStringView text);

    // Appends the full pinyin of text to `full` and its initials to `initials`, from one conversion.
    static void appendReadings(QStringView text, QString &full, QString &initials);

    // The most common reading of one code point, or an empty text when it has none.
    static QString defaultReading(char32_t codePoint);

    // Whether a code point has more than one reading (tones ignored).
    static bool isPolyphone(char32_t codePoint);
};

} // namespace tolvane
