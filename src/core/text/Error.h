#pragma once

#include <QString>
#include <expected>
#include <utility>

namespace tolvane {

// What kind of failure an Error reports: screens and the command line choose what to say or
// which exit code to give by this, never by the text.
enum class ErrorKind {
    Input,       // what was given (a file, a template, a value, an option) cannot be used as it is
    Record,      // one record of the data cannot be used; the message names it ("第 3 条数据…")
    Io,          // a file or folder could not be opened, read, written, moved or made
    OutOfMemory, // the work needed more memory than there was
    Internal,    // the program itself failed (an unexpected exception, a missing part of it)
};

// A failure the user can read: operations that can fail return Result<T>.
struct Error {
    QString message;
    ErrorKind kind = ErrorKind::Input;
};

// The value of an operation, or the Error that stopped it.
template <class T>
using Result = std::expected<T, Error>;

// Shorthand for returning a failure: `return fail(u"..."_s);`, or with its kind when the input
// is not to blame: `return fail(u"无法写入…"_s, ErrorKind::Io);`.
inline std::unexpected<Error> fail(QString message, ErrorKind kind = ErrorKind::Input)
{
    return std::unexpected<Error>(Error{std::move(message), kind});
}

// The one text for work cut short because memory ran out.
inline QString outOfMemoryMessage()
{
    return QStringLiteral("数据量过大，内存不足");
}

// The error of work cut short because memory ran out.
inline Error outOfMemoryError()
{
    return Error{outOfMemoryMessage(), ErrorKind::OutOfMemory};
}

} // namespace tolvane
