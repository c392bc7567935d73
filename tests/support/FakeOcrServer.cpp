/*
 * A loopback HTTP server for tests. Each new connection's socket is parented to this object and
 * its readyRead goes to readFrom(), which waits until a whole request (headers plus a
 * Content-Length body) is in the socket's buffer. It then records the request in `requests`, picks
 * an Answer by method and path, and sends it through answer(). Recognition answers come from
 * `ocrAnswers` in turn, and while `holdRecognition` is on they wait in `m_held` until
 * releaseHeld().
 */
#include "support/FakeOcrServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTcpSocket>

namespace tolvane::test {

FakeOcrServer::FakeOcrServer(QObject *parent) : QObject(parent)
{
    // One newConnection signal can stand for several queued connections, so the loop drains all of
    // them.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        }
    });
}

bool FakeOcrServer::start()
{
    // Port 0 lets the system choose a free port; port() reports the chosen one afterwards.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

int FakeOcrServer::recognitionRequests() const
{
    int n = 0;
    // Counts by exact path and ignores the method, so /api/ocr/get_options is never counted.
    for (const Request &r : requests)
        n += r.path == "/api/ocr" ? 1 : 0;
    return n;
}

void FakeOcrServer::readFrom(QTcpSocket *socket)
{
    // The whole request is collected in the socket's buffer until its body is complete.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    // peek() leaves the bytes in the socket, so each readyRead parses again from the start.
    // Without a blank line, the headers are not complete yet.
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Splitting on '\n' and trimming each line also drops the '\r' of each CRLF.
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    Request request;
    // "POST /api/ocr HTTP/1.1" gives method "POST" and path "/api/ocr"; a query string would stay
    // part of the path and match nothing.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Header names are lowercased before comparing because HTTP header names are
        // case-insensitive.
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "content-type")
            request.contentType = value;
    }
    // For example, headers ending at offset 100 with Content-Length 20 need at least 124 buffered
    // bytes.
    if (data.size() < headerEnd + 4 + length)
        return;
    // Only this request's bytes are consumed; anything after them stays in the buffer.
    socket->read(headerEnd + 4 + length);
    request.body = data.mid(headerEnd + 4, length);
    requests.append(request);

    Answer reply;
    if (request.path == "/api/ocr/get_options" && request.method == "GET") {
        reply = optionsAnswer;
    } else if (request.path == "/api/ocr" && request.method == "POST") {
        // The index is clamped to the last answer, so with two answers the third and later
        // requests get the second. With an empty list the index is -1, and value() returns a
        // default Answer (Json, empty body).
        reply = ocrAnswers.value(qMin<qsizetype>(m_ocrServed, ocrAnswers.size() - 1));
        // The counter advances for every recognition request, held or not.
        ++m_ocrServed;
        if (holdRecognition) {
            m_held.append({socket, reply});
            // The signal fires even for a held request, so a test can wait for its arrival before
            // releasing it.
            Q_EMIT requestReceived();
            return;
        }
    } else {
        // Any other method or path gets the error status.
        reply = {Mode::Status500, {}};
    }
    answer(socket, reply);
    Q_EMIT requestReceived();
}

void FakeOcrServer::answer(QTcpSocket *socket, const Answer &reply)
{
    // A stalled request gets no bytes and the socket stays open, so the client has to time out.
    if (reply.mode == Mode::Stall)
        return;
    QByteArray body = reply.body;
    QByteArray status = "200 OK";
    // The NotJson body is still sent with Content-Type application/json.
    if (reply.mode == Mode::NotJson)
        body = "<html><body>Bad Gateway</body></html>";
    if (reply.mode == Mode::Status500) {
        status = "500 Internal Server Error";
        body = R"({"code":500,"data":"error"})";
    }
    // Content-Length is taken from the final body; "Connection: close" matches the disconnect that
    // follows.
    QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket->write(response);
    socket->disconnectFromHost();
}

void FakeOcrServer::releaseHeld()
{
    // Taking the list and leaving it empty means a second call sends nothing twice. QPointer
    // entries whose socket is gone are skipped.
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, reply] : held) {
        if (socket)
            answer(socket, reply);
    }
}

QByteArray FakeOcrServer::boxesAnswer(const QList<std::tuple<QRect, QString, QString>> &boxes)
{
    QJsonArray data;
    for (const auto &[rect, text, end] : boxes) {
        // Corners go clockwise from the top-left, computed with left + width rather than
        // QRect::right(). For example, QRect(10, 20, 30, 40) gives [10,20], [40,20], [40,60],
        // [10,60].
        const QJsonArray corners{QJsonArray{rect.left(), rect.top()},
                                 QJsonArray{rect.left() + rect.width(), rect.top()},
                                 QJsonArray{rect.left() + rect.width(), rect.top() + rect.height()},
                                 QJsonArray{rect.left(), rect.top() + rect.height()}};
        // The score is fixed, and the third tuple element becomes "end".
        data.append(QJsonObject{{"box", corners}, {"score", 0.99}, {"text", text}, {"end", end}});
    }
    // Code 100 is the same success code as the default entry in `ocrAnswers`.
    return QJsonDocument(QJsonObject{{"code", 100}, {"data", data}}).toJson(QJsonDocument::Compact);
}

} // namespace tolvane::test
