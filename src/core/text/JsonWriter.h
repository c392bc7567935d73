#pragma once

#include <QByteArray>
#include <QStringView>
#include <functional>
#include <string_view>

namespace tolvane {

// Writes JSON text as UTF-8 piece by piece. The caller lays out the structure (brackets,
// commas, line breaks) with raw(); string() writes a string literal with exact escapes: the
// quotation mark and the reverse solidus escaped, \b \t \n \f \r for those control characters,
// \u00xx (lower-case hex) for the other characters below U+0020, every other character as
// itself (a lone surrogate as "?", as Qt's UTF-8 encoder writes it). With a sink, the text is
// handed over in chunks as the buffer fills, so that large outputs stream through a small
// buffer; without one it gathers in memory until take().
class JsonWriter {
public:
    // Receives a chunk of the text.
    using Sink = std::function<void(QByteArrayView)>;

    // A writer that keeps the text in memory.
    JsonWriter() = default;
    // A writer that hands the text to `sink` in chunks of about `chunkSize` bytes.
    explicit JsonWriter(Sink sink, qsizetype chunkSize = qsizetype(1) << 16);
    // Hands what is left to the sink.
    ~JsonWriter();
    JsonWriter(const JsonWriter &) = delete;
    JsonWriter &operator=(const JsonWriter &) = delete;

    // Appends text as it is (punctuation, numbers, true, false, null, white space).
    void raw(std::string_view text);
    // Appends one character as it is.
    void raw(char c);
    // Appends a string literal.
    void string(QStringView text);
    // Hands the buffered text to the sink (nothing without one).
    void flush();
    // The text gathered so far (without a sink); the writer is empty afterwards.
    QByteArray take();
    // Reserves room for `bytes` more bytes of text (without a sink).
    void reserve(qsizetype bytes);
    // The text gathered and not yet handed to a sink.
    QByteArrayView text() const { return QByteArrayView(m_buffer.constData(), m_size); }
    // Forgets the text not yet handed to a sink, keeping the buffer's room.
    void clear() { m_size = 0; }

private:
    // Room for `bytes` more bytes after the text; gives where they go.
    char *room(qsizetype bytes)
    {
        if (m_buffer.size() - m_size < bytes)
            grow(bytes);
        return m_buffer.data() + m_size;
    }
    void grow(qsizetype bytes);
    void maybeFlush()
    {
        if (m_sink && m_size >= m_chunkSize)
            flush();
    }
    Sink m_sink;
    qsizetype m_chunkSize = 0;
    // The text is the first m_size bytes; the rest of the array is room to write into, so that
    // writing a piece costs no call into the array.
    QByteArray m_buffer;
    qsizetype m_size = 0;
};

} // namespace tolvane
