#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

namespace tolvane {

// One piece of recognised text: where it lies on the image (in the image's own pixels) and what
// it says.
struct OcrTextBox {
    QPointF topLeft;     // first corner of the box
    QPointF bottomRight; // third corner of the box
    QString text;
    QString end;      // not empty: a line break follows this box's text
    double score = 0; // how sure the recogniser is of the text, 0 to 1
    bool operator==(const OcrTextBox &) const = default;
};

// How a recognition request ended.
struct OcrReply {
    enum class Status {
        Recognized, // `boxes` holds the text found (code 100)
        Refused,    // the service answered with another code; `message` is its text
        Failed,     // no usable answer: network error, error status, time-out, not JSON
    };
    Status status = Status::Failed;
    QList<OcrTextBox> boxes;
    QString message;
};

// The JSON body of a recognition request: {"base64":"…"}.
QByteArray ocrRequestBody(const QByteArray &base64);

// Reads the body of a recognition answer: a JSON object with `code` and `data`. Code 100 gives the
// boxes of `data` (items without a text or without four corners are skipped); any other code gives
// `data` as the message. A body that is not a JSON object, or code 100 without a list, is Failed.
OcrReply parseOcrReply(const QByteArray &body);

// The boxes as the service lists them in `data`: a JSON array (UTF-8, one box a line) of objects
// with `box` (four corners from the top left, clockwise, in whole pixels), `score`, `text` and
// `end`.
QByteArray ocrBoxesJson(const QList<OcrTextBox> &boxes);

} // namespace tolvane
