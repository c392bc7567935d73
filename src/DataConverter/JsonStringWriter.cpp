/*
 * Writes a JSON string literal by copying runs of characters that need no escape with one append
 * each, flushing the run whenever an escaped character interrupts it.
 */
#include "DataConverter/JsonStringWriter.h"

namespace tolvane {

void appendJsonString(QString &out, QStringView text)
{
    static constexpr char16_t hex[] = u"0123456789abcdef";
    out.append(u'"');
    qsizetype plainStart = 0;
    const qsizetype size = text.size();
    const QChar *data = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        // Every unit of 0x20 or above other than the quote and the backslash passes unchanged,
        // including DEL and lone surrogates.
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        // The plain run before the character to escape is flushed first; plainStart then skips
        // that character.
        out.append(text.mid(plainStart, i - plainStart));
        plainStart = i + 1;
        switch (c) {
        case u'"': out.append(u"\\\""); break;
        case u'\\': out.append(u"\\\\"); break;
        case 0x08: out.append(u"\\b"); break;
        case 0x09: out.append(u"\\t"); break;
        case 0x0A: out.append(u"\\n"); break;
        case 0x0C: out.append(u"\\f"); break;
        case 0x0D: out.append(u"\\r"); break;
        default: {
            const char16_t escaped[] = {u'\\', u'u', u'0', u'0', hex[c >> 4], hex[c & 0xF]};
            out.append(QStringView(escaped, 6));
        }
        }
    }
    // Flushes the run after the last escaped character, or the whole text when nothing needed
    // escaping.
    out.append(text.mid(plainStart));
    out.append(u'"');
}

} // namespace tolvane
