/*
 * Each write asks room() for space past m_size, writes bytes straight into m_buffer and then
 * advances m_size; room() grows the array only when it is short. raw(text) and string() then hand
 * the whole buffer to the sink once m_size reaches the chunk size, while raw(char) never does. The
 * destructor flushes what is left; without a sink the text waits for take().
 */
#include "core/text/JsonWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tolvane {

JsonWriter::JsonWriter(Sink sink, qsizetype chunkSize) : m_sink(std::move(sink)), m_chunkSize(chunkSize)
{
    // The room past chunkSize means a piece that crosses the chunk size usually fits before the
    // flush that follows it.
    m_buffer.resize(chunkSize + 4096);
}

JsonWriter::~JsonWriter()
{
    flush();
}

void JsonWriter::grow(qsizetype bytes)
{
    // Growth at least doubles: a 2000-byte buffer holding 1900 bytes asked for 300 becomes 4000
    // bytes.
    m_buffer.resize(std::max(m_size + bytes, m_buffer.size() * 2));
}

void JsonWriter::raw(std::string_view text)
{
    std::memcpy(room(qsizetype(text.size())), text.data(), text.size());
    m_size += qsizetype(text.size());
    maybeFlush();
}

void JsonWriter::raw(char c)
{
    *room(1) = c;
    // There is no flush check here, so the buffer can pass chunkSize until the next raw(text) or
    // string().
    ++m_size;
}

void JsonWriter::string(QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    // At most three bytes per UTF-16 unit, or six for an escaped control character.
    char *const start = room(2 + text.size() * 6);
    char *out = start;
    *out++ = '"';
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *out++ = char(c);
                continue;
            }
            *out++ = '\\';
            switch (c) {
            case u'"': *out++ = '"'; break;
            case u'\\': *out++ = '\\'; break;
            case 0x08: *out++ = 'b'; break;
            case 0x09: *out++ = 't'; break;
            case 0x0A: *out++ = 'n'; break;
            case 0x0C: *out++ = 'f'; break;
            case 0x0D: *out++ = 'r'; break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[c >> 4];
                *out++ = hex[c & 0xF];
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate followed by a low one is read as one code point: D83D DE00 gives
            // 0x1F600, written as four bytes.
            if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
                *out++ = char(0xF0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3F));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            } else {
                *out++ = '?';
            }
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    *out++ = '"';
    m_size += out - start;
    maybeFlush();
}

void JsonWriter::flush()
{
    // Without a sink this does nothing, so the text stays for take().
    if (!m_sink || m_size == 0)
        return;
    m_sink(text());
    // Only the size is reset; the array keeps its room for the next chunk.
    m_size = 0;
}

QByteArray JsonWriter::take()
{
    m_buffer.truncate(m_size);
    m_size = 0;
    // The writer is left with an empty array, which room() regrows on the next write.
    return std::exchange(m_buffer, QByteArray());
}

void JsonWriter::reserve(qsizetype bytes)
{
    // Nothing is written; the array grows only when the room left is short.
    room(bytes);
}

} // namespace tolvane
