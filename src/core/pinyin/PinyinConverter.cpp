#include "core/pinyin/PinyinConverter.h"

#include "core/pinyin/PinyinData.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvane {

namespace {

// Costs of one segment of the split, standing for negative log probabilities: a known word is more
// probable than a character that stands in no known word. So the split that leaves the fewest
// characters outside known words wins, then the one with the fewest words. Costs are integers so
// that ties are exact; a tie keeps the split whose last word starts earliest (is longest).
constexpr int kWordCost = 3;
constexpr int kCharCost = 5;

struct Dictionary {
    std::vector<QString> syllables;
    std::vector<QChar> initials;
    std::vector<bool> bmpPolyphone;
    std::vector<char32_t> otherPolyphones;
    // Word text → offset of its syllables in wordSyllables.
    std::unordered_map<std::u16string_view, std::uint32_t> words;
    std::vector<std::uint16_t> wordSyllables;
    int longestWord = 0;

    Dictionary()
    {
        using namespace pinyindata;
        QHash<QByteArray, std::uint16_t> indexOf;
        syllables.reserve(size_t(syllableCount));
        for (int i = 0; i < syllableCount; ++i) {
            syllables.push_back(QString::fromUtf8(pinyindata::syllables[i]));
            initials.push_back(syllables.back().at(0));
            indexOf.insert(QByteArray(pinyindata::syllables[i]), std::uint16_t(i));
        }
        bmpPolyphone.assign(0x10000, false);
        for (int i = 0; i < polyphoneCount; ++i) {
            if (polyphones[i] < 0x10000)
                bmpPolyphone[polyphones[i]] = true;
            else
                otherPolyphones.push_back(polyphones[i]);
        }
        words.reserve(size_t(phraseCount));
        for (int i = 0; i < phraseCount; ++i) {
            const std::u16string_view text(phrases[i].text);
            const auto offset = std::uint32_t(wordSyllables.size());
            int count = 0;
            for (const QByteArray &s : QByteArray(phrases[i].reading).split(' ')) {
                wordSyllables.push_back(indexOf.value(s));
                ++count;
            }
            words.emplace(text, offset);
            longestWord = std::max(longestWord, count);
        }
    }

    int syllableOf(char32_t cp) const
    {
        using namespace pinyindata;
        if (cp >= tableFirst && cp <= tableLast)
            return int(table[cp - tableFirst]) - 1;
        const CharReading *end = extraChars + extraCharCount;
        const CharReading *it =
            std::lower_bound(extraChars, end, cp, [](const CharReading &r, char32_t c) { return r.codePoint < c; });
        return it != end && it->codePoint == cp ? int(it->syllable) : -1;
    }

    bool isPolyphone(char32_t cp) const
    {
        if (cp < 0x10000)
            return bmpPolyphone[cp];
        return std::binary_search(otherPolyphones.begin(), otherPolyphones.end(), cp);
    }
};

const Dictionary &dictionary()
{
    static const Dictionary dict; // built on first use; thread-safe static initialisation
    return dict;
}

// One code point of the text being converted.
struct Unit {
    qsizetype offset; // in UTF-16 code units
    int length;       // 1 or 2 code units
    int syllable;     // index into the syllables, or -1 when the character passes through
};

// Splits text into code points and gives each its syllable (or -1), using known words around
// characters with several readings. Fills `units` (plus one end marker with the text's length).
void convert(const Dictionary &dict, QStringView text, std::vector<Unit> &units)
{
    units.clear();
    bool anyPolyphone = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp = text[i].unicode();
        int len = 1;
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            len = 2;
        }
        const int syllable = dict.syllableOf(cp);
        anyPolyphone = anyPolyphone || (syllable >= 0 && dict.isPolyphone(cp));
        units.push_back({i, len, syllable});
        i += len;
    }
    const auto count = units.size();
    units.push_back({n, 0, -1});
    if (!anyPolyphone || count < 2)
        return;

    // Most probable split: cost[j] is the lowest cost of text up to unit j.
    thread_local std::vector<int> cost, from, polyBefore, plainBefore;
    thread_local std::vector<std::int64_t> word;
    cost.assign(count + 1, INT_MAX);
    from.assign(count + 1, 0);
    word.assign(count + 1, -1);
    polyBefore.assign(count + 1, 0);
    plainBefore.assign(count + 1, 0);
    for (size_t i = 0; i < count; ++i) {
        const Unit &u = units[i];
        const char32_t cp = u.length == 2 ? QChar::surrogateToUcs4(text[u.offset], text[u.offset + 1])
                                          : char32_t(text[u.offset].unicode());
        polyBefore[i + 1] = polyBefore[i] + (u.syllable >= 0 && dict.isPolyphone(cp) ? 1 : 0);
        plainBefore[i + 1] = plainBefore[i] + (u.syllable < 0 ? 1 : 0);
    }
    cost[0] = 0;
    const auto *chars = reinterpret_cast<const char16_t *>(text.utf16());
    for (size_t i = 0; i < count; ++i) {
        if (cost[i] == INT_MAX)
            continue;
        if (cost[i] + kCharCost < cost[i + 1]) {
            cost[i + 1] = cost[i] + kCharCost;
            from[i + 1] = int(i);
            word[i + 1] = -1;
        }
        const size_t last = std::min(count, i + size_t(dict.longestWord));
        for (size_t j = i + 2; j <= last; ++j) {
            if (plainBefore[j] != plainBefore[i])
                break; // known words hold only Chinese characters
            if (polyBefore[j] == polyBefore[i])
                continue; // every known word holds a character with several readings
            const std::u16string_view piece(chars + units[i].offset, size_t(units[j].offset - units[i].offset));
            const auto it = dict.words.find(piece);
            if (it == dict.words.end())
                continue;
            if (cost[i] + kWordCost < cost[j]) {
                cost[j] = cost[i] + kWordCost;
                from[j] = int(i);
                word[j] = it->second;
            }
        }
    }
    for (size_t j = count; j > 0;) {
        const size_t i = size_t(from[j]);
        if (word[j] >= 0) {
            for (size_t k = i; k < j; ++k)
                units[k].syllable = dict.wordSyllables[size_t(word[j]) + (k - i)];
        }
        j = i;
    }
}

std::vector<Unit> &scratchUnits()
{
    thread_local std::vector<Unit> units;
    return units;
}

} // namespace

QStringList PinyinConverter::pieces(QStringView text)
{
    const Dictionary &dict = dictionary();
    std::vector<Unit> &units = scratchUnits();
    convert(dict, text, units);
    QStringList out;
    out.reserve(qsizetype(units.size()) - 1);
    for (size_t i = 0; i + 1 < units.size(); ++i) {
        const Unit &u = units[i];
        out.append(u.syllable >= 0 ? dict.syllables[size_t(u.syllable)] : text.mid(u.offset, u.length).toString());
    }
    return out;
}

void PinyinConverter::appendReadings(QStringView text, QString &full, QString &initials)
{
    const Dictionary &dict = dictionary();
    std::vector<Unit> &units = scratchUnits();
    convert(dict, text, units);
    for (size_t i = 0; i + 1 < units.size(); ++i) {
        const Unit &u = units[i];
        if (u.syllable >= 0) {
            full.append(dict.syllables[size_t(u.syllable)]);
            initials.append(dict.initials[size_t(u.syllable)]);
        } else {
            const QStringView piece = text.mid(u.offset, u.length);
            full.append(piece);
            initials.append(piece);
        }
    }
}

QString PinyinConverter::fullPinyin(QStringView text)
{
    QString full, initials;
    appendReadings(text, full, initials);
    return full;
}

QString PinyinConverter::initials(QStringView text)
{
    QString full, initials;
    appendReadings(text, full, initials);
    return initials;
}

QString PinyinConverter::defaultReading(char32_t codePoint)
{
    const Dictionary &dict = dictionary();
    const int s = dict.syllableOf(codePoint);
    return s >= 0 ? dict.syllables[size_t(s)] : QString();
}

bool PinyinConverter::isPolyphone(char32_t codePoint)
{
    const Dictionary &dict = dictionary();
    return dict.syllableOf(codePoint) >= 0 && dict.isPolyphone(codePoint);
}

} // namespace tolvane
