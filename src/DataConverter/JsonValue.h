#pragma once

#include "core/text/Error.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace tolvane {

// A JSON value as the converters read it: null, a boolean, a number (a double; numbers beyond
// its range are infinities or zeros, as a JavaScript program reads them), a string, a list, or
// an object whose members keep the order of the text and are found through a hash index. A
// repeated member name keeps its first place and takes its last value. Nesting of any depth is
// built and freed without recursion.
class JsonValue {
public:
    // The kind of value.
    enum class Type : quint8 { Null, Boolean, Number, String, Array, Object };

    // Null.
    JsonValue() = default;
    ~JsonValue();
    JsonValue(JsonValue &&other) noexcept;
    JsonValue &operator=(JsonValue &&other) noexcept;
    JsonValue(const JsonValue &) = delete;
    JsonValue &operator=(const JsonValue &) = delete;

    // A boolean.
    static JsonValue boolean(bool value);
    // A number.
    static JsonValue number(double value);
    // A string.
    static JsonValue string(QString value);
    // An empty list.
    static JsonValue array();
    // An object without members.
    static JsonValue object();

    // The kind of value.
    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isArray() const { return m_type == Type::Array; }
    bool isObject() const { return m_type == Type::Object; }
    // The boolean (false for other kinds).
    bool toBool() const { return m_type == Type::Boolean && m_number != 0; }
    // The number (0 for other kinds).
    double toNumber() const { return m_type == Type::Number ? m_number : 0.0; }
    // The string (empty for other kinds).
    const QString &toString() const { return m_string; }

    // Elements of a list, members of an object, 0 otherwise.
    size_t size() const;
    // True when size() is 0.
    bool empty() const { return size() == 0; }
    // The element at a position of a list.
    const JsonValue &at(size_t index) const;
    // The name of the member at a position of an object.
    const QString &nameAt(size_t index) const;
    // The value of the member at a position of an object.
    const JsonValue &valueAt(size_t index) const;
    // The value of the member named `name`, or null when the object has none (or this is no object).
    const JsonValue *member(QStringView name) const;

    // Appends an element to a list.
    void append(JsonValue value);
    // Sets a member of an object: a new name goes last, a known one keeps its place.
    void insert(QString name, JsonValue value);

private:
    struct Object;
    Type m_type = Type::Null;
    double m_number = 0.0;
    QString m_string;
    std::unique_ptr<std::vector<JsonValue>> m_elements;
    std::unique_ptr<Object> m_object;
};

// Reads JSON text (RFC 8259). A lone surrogate escape (\ud800 without its pair) gives U+FFFD.
// Fails on text that is not JSON, naming the position of the fault.
Result<JsonValue> parseJson(QStringView text);

} // namespace tolvane
