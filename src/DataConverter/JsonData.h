#pragma once

#include "DataConverter/JsonValue.h"
#include "core/text/Error.h"

#include <QStringView>
#include <memory>

namespace tolvane {

// JSON data that has a table form: a list whose first element is an object (rows of named
// cells) or a list (rows of cells in order), an empty list, or a single object. Member order is
// the order of the JSON text. The value is shared read-only, so copies are cheap and may be
// handed to a worker thread.
struct JsonData {
    std::shared_ptr<const JsonValue> value;

    // True when the data is a list (and not a single object).
    bool isList() const;
    // Number of rows: the list's elements, 0 for an object.
    size_t rowCount() const;
};

// Parses `text` as JSON and checks that it has a table form. Fails on text that is not JSON,
// on a string, number, true, false or null, on a list whose first element is none of an object
// or a list, and on a list holding null after its first element.
Result<JsonData> parseJsonData(QStringView text);

} // namespace tolvane
