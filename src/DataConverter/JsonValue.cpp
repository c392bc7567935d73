/*
 * Holds a JSON value as a type tag with a number, a string, an owned element vector or an owned
 * object, and parses JSON text into that tree. Objects keep names and values in parallel vectors
 * in text order, adding a hash index once they grow past 16 members. Destruction and move
 * assignment take nested containers apart with an explicit stack instead of recursion. JsonReader
 * builds the tree with a stack of open containers: each parsed value is placed into the innermost
 * one, and that container is closed when its bracket follows. parseJson is the only entry to the
 * reader.
 */
#include "DataConverter/JsonValue.h"

#include <charconv>
#include <limits>

using namespace Qt::StringLiterals;

namespace tolvane {

// Members in the order of the text; the hash index is made once an object has more members than
// a linear search handles well.
struct JsonValue::Object {
    // insert builds the index at the moment a 17th name is added, so the index is filled exactly
    // when names.size() exceeds this limit, which is the test find uses.
    static constexpr size_t linearLimit = 16;
    std::vector<QString> names;
    std::vector<JsonValue> values;
    QHash<QString, size_t> index;

    const JsonValue *find(QStringView name) const
    {
        if (names.size() > linearLimit) {
            // The hash lookup needs a QString key, so each lookup in a large object copies the
            // name.
            const auto it = index.constFind(name.toString());
            return it == index.constEnd() ? nullptr : &values[*it];
        }
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return &values[i];
        }
        return nullptr;
    }
};

JsonValue::~JsonValue()
{
    // A scalar owns no children, so it returns before any stack is made.
    if (!m_elements && !m_object)
        return;
    // Nested lists and objects are taken apart with an explicit stack, so that deep nesting
    // cannot exhaust the call stack.
    std::vector<JsonValue> pending;
    // Each child that owns a container is moved into pending before its owner is reset. Resetting
    // therefore destroys only scalars and moved-from shells, whose destructors return at once. The
    // stack grows with the number of pending containers, not with the depth of nesting.
    auto collect = [&pending](JsonValue &v) {
        if (v.m_elements) {
            for (JsonValue &e : *v.m_elements) {
                if (e.m_elements || e.m_object)
                    pending.push_back(std::move(e));
            }
            v.m_elements.reset();
        }
        if (v.m_object) {
            for (JsonValue &e : v.m_object->values) {
                if (e.m_elements || e.m_object)
                    pending.push_back(std::move(e));
            }
            v.m_object.reset();
        }
    };
    collect(*this);
    while (!pending.empty()) {
        // collect leaves v with no children, so its own destructor returns at the first check when
        // v goes out of scope.
        JsonValue v = std::move(pending.back());
        pending.pop_back();
        collect(v);
    }
}

JsonValue::JsonValue(JsonValue &&other) noexcept
    : m_type(other.m_type), m_number(other.m_number), m_string(std::move(other.m_string)),
      m_elements(std::move(other.m_elements)), m_object(std::move(other.m_object))
{
    // Moving the unique pointers leaves them null, and the type is set to Null, so the source
    // reads as an empty null value.
    other.m_type = Type::Null;
}

JsonValue &JsonValue::operator=(JsonValue &&other) noexcept
{
    if (this != &other) {
        // The old contents move into a local first, so they are destroyed through the iterative
        // destructor at the end of the block. Because that tree is still alive until then, other
        // may even be a value nested inside this one.
        JsonValue old(std::move(*this));
        m_type = other.m_type;
        m_number = other.m_number;
        m_string = std::move(other.m_string);
        m_elements = std::move(other.m_elements);
        m_object = std::move(other.m_object);
        other.m_type = Type::Null;
    }
    return *this;
}

JsonValue JsonValue::boolean(bool value)
{
    JsonValue v;
    v.m_type = Type::Boolean;
    // A boolean is stored in m_number as 1 or 0.
    v.m_number = value ? 1 : 0;
    return v;
}

JsonValue JsonValue::number(double value)
{
    JsonValue v;
    v.m_type = Type::Number;
    v.m_number = value;
    return v;
}

JsonValue JsonValue::string(QString value)
{
    JsonValue v;
    v.m_type = Type::String;
    v.m_string = std::move(value);
    return v;
}

JsonValue JsonValue::array()
{
    JsonValue v;
    v.m_type = Type::Array;
    v.m_elements = std::make_unique<std::vector<JsonValue>>();
    return v;
}

JsonValue JsonValue::object()
{
    JsonValue v;
    v.m_type = Type::Object;
    v.m_object = std::make_unique<Object>();
    return v;
}

size_t JsonValue::size() const
{
    // The size follows the owned storage rather than the type tag, so strings, numbers, booleans
    // and null give 0.
    if (m_elements)
        return m_elements->size();
    if (m_object)
        return m_object->names.size();
    return 0;
}

const JsonValue &JsonValue::at(size_t index) const
{
    // There is no bounds or type check: the value must be an array and index must be below size().
    // The same holds for objects in nameAt and valueAt.
    return (*m_elements)[index];
}

const QString &JsonValue::nameAt(size_t index) const
{
    return m_object->names[index];
}

const JsonValue &JsonValue::valueAt(size_t index) const
{
    return m_object->values[index];
}

const JsonValue *JsonValue::member(QStringView name) const
{
    // On anything but an object there are no members, so this gives null.
    return m_object ? m_object->find(name) : nullptr;
}

void JsonValue::append(JsonValue value)
{
    // The value must have been made by array() or moved from one; otherwise m_elements is null.
    m_elements->push_back(std::move(value));
}

// A repeated name replaces the earlier value at the earlier position, so the last value in the
// text wins while the order of first appearance is kept.
void JsonValue::insert(QString name, JsonValue value)
{
    Object &o = *m_object;
    if (o.names.size() > Object::linearLimit) {
        const auto it = o.index.constFind(name);
        if (it != o.index.constEnd()) {
            o.values[*it] = std::move(value);
            return;
        }
        // The new position is recorded before the push, when names.size() still equals that
        // position.
        o.index.insert(name, o.names.size());
    } else {
        for (size_t i = 0; i < o.names.size(); ++i) {
            if (o.names[i] == name) {
                o.values[i] = std::move(value);
                return;
            }
        }
        // For the 17th name, all 16 existing names are indexed at 0 to 15 and the new one at 16.
        // After the push there are 17 names, so find switches to the hash.
        if (o.names.size() == Object::linearLimit) {
            o.index.reserve(qsizetype(Object::linearLimit) * 2);
            for (size_t i = 0; i < o.names.size(); ++i)
                o.index.insert(o.names[i], i);
            o.index.insert(name, o.names.size());
        }
    }
    o.names.push_back(std::move(name));
    o.values.push_back(std::move(value));
}

namespace {

// Reads JSON text from a string view, without recursion.
class JsonReader {
public:
    // m_begin stays at the start of the text so that error() can report an offset.
    explicit JsonReader(QStringView text) : m_p(text.utf16()), m_begin(m_p), m_end(m_p + text.size()) {}

    // Each pass of the outer loop reads one value, or opens a container and moves on to its first
    // value. The inner loop then places the finished value and closes every container whose
    // closing bracket follows.
    Result<JsonValue> read()
    {
        // Lists and objects being filled; for an object, the name of the member being read.
        struct Frame {
            JsonValue value;
            QString name;
        };
        std::vector<Frame> stack;
        for (;;) {
            // A value starts here.
            skipSpace();
            // This fails on empty text and on text that ends where a value is needed, such as
            // "[1,".
            if (m_p == m_end)
                return error();
            JsonValue value;
            const char16_t c = *m_p;
            if (c == u'{' || c == u'[') {
                ++m_p;
                skipSpace();
                const bool isObject = c == u'{';
                // An empty {} or [] is complete at once. Otherwise a frame is pushed, and for an
                // object its first name and colon are read before the first value.
                if (m_p < m_end && *m_p == (isObject ? u'}' : u']')) {
                    ++m_p;
                    value = isObject ? JsonValue::object() : JsonValue::array();
                } else {
                    stack.push_back(Frame{isObject ? JsonValue::object() : JsonValue::array(), QString()});
                    if (isObject && !readName(stack.back().name))
                        return error();
                    continue;
                }
            } else if (c == u'"') {
                QString s;
                if (!readString(s))
                    return error();
                value = JsonValue::string(std::move(s));
            } else if (c == u't' || c == u'f' || c == u'n') {
                if (literal(u"true"))
                    value = JsonValue::boolean(true);
                else if (literal(u"false"))
                    value = JsonValue::boolean(false);
                else if (!literal(u"null"))
                    return error();
            } else {
                // Every other character is tried as a number, so a stray character such as ']'
                // after a comma fails here: "[1,]" is refused.
                double number = 0;
                if (!readNumber(number))
                    return error();
                value = JsonValue::number(number);
            }
            // The value is complete: place it, closing the containers that end after it.
            for (;;) {
                // With no container open, the value is the whole document, and anything but spaces
                // after it fails.
                if (stack.empty()) {
                    skipSpace();
                    if (m_p != m_end)
                        return error();
                    return value;
                }
                Frame &top = stack.back();
                if (top.value.isArray())
                    top.value.append(std::move(value));
                else
                    top.value.insert(std::move(top.name), std::move(value));
                skipSpace();
                if (m_p == m_end)
                    return error();
                // After a comma an object reads its next name and colon, then the outer loop reads
                // the value; so "{"a":1,}" fails in readName.
                const char16_t next = *m_p++;
                if (next == u',') {
                    if (top.value.isObject() && !readName(top.name))
                        return error();
                    break;
                }
                // A closing bracket must match the innermost container: "[1}" fails here.
                if (next != (top.value.isArray() ? u']' : u'}'))
                    return error();
                // The closed container becomes the finished value for the container below it, or
                // the result when none is left.
                value = std::move(top.value);
                stack.pop_back();
            }
        }
    }

private:
    std::unexpected<Error> error() const
    {
        // The offset counts UTF-16 units from 1. For "[1,]" the reader stands at ']', index 3, so
        // the message names character 4.
        return fail(u"不是有效的JSON：第%1个字符附近有误"_s.arg(qsizetype(m_p - m_begin) + 1));
    }

    void skipSpace()
    {
        // Only these four characters count as JSON whitespace; others such as U+00A0 or form feed
        // fail.
        while (m_p < m_end && (*m_p == u' ' || *m_p == u'\t' || *m_p == u'\n' || *m_p == u'\r'))
            ++m_p;
    }

    bool literal(QStringView word)
    {
        // The whole word must match, so "tru" fails. "nullx" matches null and then fails in the
        // trailing-text check.
        if (m_end - m_p < word.size() || QStringView(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    // A member name and its colon, the reader standing before the name.
    bool readName(QString &name)
    {
        skipSpace();
        if (m_p == m_end || *m_p != u'"' || !readString(name))
            return false;
        skipSpace();
        if (m_p == m_end || *m_p != u':')
            return false;
        ++m_p;
        return true;
    }

    static int hexValue(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // Four hexadecimal digits after "\u".
    bool readHex4(char16_t &unit)
    {
        // Exactly four digits, upper or lower case, must follow; on failure m_p does not move.
        if (m_end - m_p < 4)
            return false;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(m_p[i]);
            if (h < 0)
                return false;
            v = v * 16 + h;
        }
        m_p += 4;
        unit = char16_t(v);
        return true;
    }

    bool readString(QString &out)
    {
        // The reader must stand on the opening quote.
        ++m_p; // the opening quote
        const char16_t *start = m_p;
        // Plain text up to the closing quote needs no copy step by step.
        while (m_p < m_end && *m_p != u'"' && *m_p != u'\\' && *m_p >= 0x20)
            ++m_p;
        // A string without escapes is copied in one step straight from the text.
        if (m_p < m_end && *m_p == u'"') {
            out = QString(reinterpret_cast<const QChar *>(start), m_p - start);
            ++m_p;
            return true;
        }
        // The plain prefix is kept; the rest is read unit by unit from the first backslash or
        // control character.
        out = QString(reinterpret_cast<const QChar *>(start), m_p - start);
        while (m_p < m_end) {
            const char16_t c = *m_p++;
            if (c == u'"')
                return true;
            // A raw control character inside a string is invalid JSON and fails.
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                out.append(QChar(c));
                continue;
            }
            if (m_p == m_end)
                return false;
            const char16_t e = *m_p++;
            switch (e) {
            case u'"': out.append(u'"'); break;
            case u'\\': out.append(u'\\'); break;
            case u'/': out.append(u'/'); break;
            case u'b': out.append(QChar(0x08)); break;
            case u'f': out.append(QChar(0x0C)); break;
            case u'n': out.append(u'\n'); break;
            case u'r': out.append(u'\r'); break;
            case u't': out.append(u'\t'); break;
            case u'u': {
                char16_t unit = 0;
                if (!readHex4(unit))
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A high surrogate takes the low one that follows; alone it is U+FFFD.
                    char16_t low = 0;
                    const char16_t *save = m_p;
                    if (m_end - m_p >= 6 && m_p[0] == u'\\' && m_p[1] == u'u') {
                        m_p += 2;
                        if (readHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                            out.append(QChar(unit));
                            out.append(QChar(low));
                            break;
                        }
                    }
                    m_p = save;
                    out.append(QChar(QChar::ReplacementCharacter));
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    out.append(QChar(QChar::ReplacementCharacter));
                } else {
                    out.append(QChar(unit));
                }
                break;
            }
            default: return false;
            }
        }
        // Reaching the end of the text without a closing quote fails.
        return false;
    }

    static bool isDigit(const char16_t *p, const char16_t *end) { return p < end && *p >= u'0' && *p <= u'9'; }

    // A number by the JSON grammar. Beyond the range of a double it becomes an infinity (or a
    // zero below it), as a JavaScript program reads it.
    bool readNumber(double &number)
    {
        // The grammar is checked by hand, and only the checked span goes to from_chars. magnitude,
        // the position of the first non-zero digit relative to the point, tells an overflow from
        // an underflow when from_chars reports out of range.
        const char16_t *start = m_p;
        const char16_t *p = m_p;
        const bool negative = p < m_end && *p == u'-';
        if (negative)
            ++p;
        if (!isDigit(p, m_end))
            return false;
        // The position of the first significant digit relative to the decimal point.
        long long magnitude = 0;
        bool significant = false;
        // Only a single leading zero is taken, so in "01" the 1 is left and then fails as trailing
        // text or as a missing separator.
        if (*p == u'0') {
            ++p;
        } else {
            while (isDigit(p, m_end)) {
                ++magnitude;
                ++p;
            }
            significant = true;
        }
        if (p < m_end && *p == u'.') {
            ++p;
            if (!isDigit(p, m_end))
                return false;
            while (isDigit(p, m_end)) {
                // Leading fractional zeros move the first significant digit right: "0.001e400"
                // gives magnitude -2 and exponent 400, a sum of 398 above 0, so infinity;
                // "123e-400" gives 3 - 400, below 0, so zero.
                if (!significant) {
                    if (*p != u'0')
                        significant = true;
                    else
                        --magnitude;
                }
                ++p;
            }
        }
        long long exponent = 0;
        if (p < m_end && (*p == u'e' || *p == u'E')) {
            ++p;
            bool negativeExponent = false;
            if (p < m_end && (*p == u'+' || *p == u'-'))
                negativeExponent = *p++ == u'-';
            if (!isDigit(p, m_end))
                return false;
            while (isDigit(p, m_end)) {
                // Once the exponent reaches 10^9 it stops growing, so no long long overflow
                // occurs; the remaining digits are still consumed.
                if (exponent < 1000000000)
                    exponent = exponent * 10 + (*p - u'0');
                ++p;
            }
            if (negativeExponent)
                exponent = -exponent;
        }
        m_p = p;
        // The checked span holds only ASCII digits, the sign, the point and e or E, so narrowing
        // each unit to char keeps it unchanged.
        std::string latin(size_t(p - start), '\0');
        for (size_t i = 0; i < latin.size(); ++i)
            latin[i] = char(start[i]);
        const auto [end, ec] = std::from_chars(latin.data(), latin.data() + latin.size(), number);
        if (ec == std::errc::result_out_of_range) {
            const bool huge = significant && magnitude + exponent > 0;
            // A number whose digits are all zeros has significant false and gives zero.
            number = huge ? std::numeric_limits<double>::infinity() : 0.0;
            if (negative)
                number = -number;
            return true;
        }
        // from_chars must use the whole span that the grammar check accepted, or the number fails.
        return ec == std::errc() && end == latin.data() + latin.size();
    }

    const char16_t *m_p;
    const char16_t *m_begin;
    const char16_t *m_end;
};

} // namespace

Result<JsonValue> parseJson(QStringView text)
{
    return JsonReader(text).read();
}

} // namespace tolvane
