/*
 * Builds and reads the JSON exchanged with the recognition service, using nlohmann::json.
 * ocrRequestBody writes the request by plain concatenation. parseOcrReply turns an answer into an
 * OcrReply: code 100 with a data array gives Recognized with the boxes that parse, and any other
 * number gives Refused with data as the message. Unparsable or incomplete answers give Failed with
 * a Chinese message. ocrBoxesJson writes boxes back in the service's box shape, one object per
 * line.
 */
#include "ElectronicRecords/OcrReply.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tolvane {

namespace {

using Json = nlohmann::json;

// Strings come back without quotes, null gives an empty string, and any other value gives its
// compact JSON text: 42 gives "42", {"a":1} gives {"a":1}.
QString toQString(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

std::optional<QPointF> point(const Json &value)
{
    // Elements past the first two are ignored: [3, 4, 9] gives (3, 4).
    if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number())
        return std::nullopt;
    return QPointF(value[0].get<double>(), value[1].get<double>());
}

std::optional<OcrTextBox> textBox(const Json &item)
{
    if (!item.is_object())
        return std::nullopt;
    const auto box = item.find("box");
    const auto text = item.find("text");
    // An item without a box of at least four entries or without a string text yields nothing, and
    // the caller then skips it rather than failing the whole reply.
    if (box == item.end() || !box->is_array() || box->size() < 4 || text == item.end() || !text->is_string())
        return std::nullopt;
    // Only corners 0 and 2 are read, as top left and bottom right. For
    // [[10,20],[50,20],[50,40],[10,40]] this gives (10,20) and (50,40); corners 1 and 3 are never
    // checked.
    const std::optional<QPointF> first = point((*box)[0]);
    const std::optional<QPointF> third = point((*box)[2]);
    if (!first || !third)
        return std::nullopt;
    OcrTextBox out;
    out.topLeft = *first;
    out.bottomRight = *third;
    out.text = QString::fromStdString(text->get<std::string>());
    // When "end" is absent the default is kept; a non-string value becomes its JSON text.
    if (const auto end = item.find("end"); end != item.end())
        out.end = toQString(*end);
    if (const auto score = item.find("score"); score != item.end() && score->is_number())
        out.score = score->get<double>();
    return out;
}

OcrReply failed(const QString &message)
{
    OcrReply reply;
    reply.status = OcrReply::Status::Failed;
    reply.message = message;
    return reply;
}

} // namespace

QByteArray ocrRequestBody(const QByteArray &base64)
{
    QByteArray body;
    body.reserve(base64.size() + 14);
    body.append(R"({"base64":")");
    body.append(base64); // the Base64 alphabet needs no escaping in JSON
    body.append(R"("})");
    return body;
}

OcrReply parseOcrReply(const QByteArray &body)
{
    Json doc;
    try {
        // parse throws on malformed or empty input, and that becomes a Failed reply.
        doc = Json::parse(body.constData(), body.constData() + body.size());
    } catch (const Json::exception &) {
        return failed(QStringLiteral("识别服务的回答不是 JSON"));
    }
    if (!doc.is_object())
        return failed(QStringLiteral("识别服务的回答不是 JSON 对象"));
    const auto code = doc.find("code");
    const auto data = doc.find("data");
    if (code == doc.end() || !code->is_number())
        return failed(QStringLiteral("识别服务的回答缺少 code"));
    OcrReply reply;
    // The code is compared as a double, so 100 and 100.0 both mean success.
    if (code->get<double>() == 100.0) {
        if (data == doc.end() || !data->is_array())
            return failed(QStringLiteral("识别服务的回答缺少识别结果"));
        reply.status = OcrReply::Status::Recognized;
        // Items that textBox rejects are dropped silently; an empty array gives Recognized with no
        // boxes.
        for (const Json &item : *data) {
            if (std::optional<OcrTextBox> box = textBox(item))
                reply.boxes.append(*box);
        }
        return reply;
    }
    reply.status = OcrReply::Status::Refused;
    // For a refusal, the message is data's string or its JSON text, or empty when data is absent.
    reply.message = data == doc.end() ? QString() : toQString(*data);
    return reply;
}

QByteArray ocrBoxesJson(const QList<OcrTextBox> &boxes)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const OcrTextBox &b = boxes[i];
        // Corners are rounded to whole pixels, with halves away from zero: 10.5 becomes 11.
        const auto x1 = std::lround(b.topLeft.x()), y1 = std::lround(b.topLeft.y());
        const auto x3 = std::lround(b.bottomRight.x()), y3 = std::lround(b.bottomRight.y());
        // ordered_json keeps the keys in the order they are set: box, score, text, end.
        nlohmann::ordered_json item;
        // The four corners are rebuilt clockwise from the top left out of the two stored ones:
        // (10,20) and (50,40) give [[10,20],[50,20],[50,40],[10,40]].
        item["box"] = {{x1, y1}, {x3, y1}, {x3, y3}, {x1, y3}};
        // The score is rounded to three decimals: 0.98765 becomes 0.988.
        item["score"] = std::round(b.score * 1000) / 1000;
        item["text"] = b.text.toStdString();
        item["end"] = b.end.toStdString();
        out += i == 0 ? "\n" : ",\n";
        out += QByteArray::fromStdString(item.dump());
    }
    // An empty list gives "[]"; otherwise each item sits on its own line and the closing bracket
    // follows on a new line.
    out += boxes.isEmpty() ? "]" : "\n]";
    return out;
}

} // namespace tolvane
