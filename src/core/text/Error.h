#pragma once

#include <QString>
#include <expected>
#include <utility>

namespace tolvane {

// A failure the user can read: operations that can fail return Result<T>.
struct Error {
    QString message;
};

// The value of an operation, or the Error that stopped it.
template <class T>
using Result = std::expected<T, Error>;

// Shorthand for returning a failure: `return fail(u"..."_s);`
inline std::unexpected<Error> fail(QString message)
{
    return std::unexpected<Error>(Error{std::move(message)});
}

} // namespace tolvane
