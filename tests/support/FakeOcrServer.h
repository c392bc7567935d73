#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

namespace tolvane::test {

// A stand-in for the local text recognition service: a tiny HTTP server on 127.0.0.1 that
// answers GET /api/ocr/get_options and POST /api/ocr as told, and records what it was asked.
class FakeOcrServer : public QObject {
    Q_OBJECT
public:
    // How the server answers a request.
    enum class Mode {
        Json,      // status 200 and `body`
        NotJson,   // status 200 and a body that is not JSON
        Status500, // an error status
        Stall,     // reads the request and never answers
    };
    struct Answer {
        Mode mode = Mode::Json;
        QByteArray body;
    };
    // One request as received.
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QByteArray body;
    };

    explicit FakeOcrServer(QObject *parent = nullptr);
    // Listens on 127.0.0.1 on a free port; false when it cannot.
    bool start();
    quint16 port() const { return m_server.serverPort(); }

    // The answer to the availability check.
    Answer optionsAnswer{Mode::Json, R"({"ocr.language":{"title":"语言"}})"};
    // The answers to recognition requests, in turn; the last one repeats.
    QList<Answer> ocrAnswers{{Mode::Json, R"({"code":100,"data":[]})"}};
    // Recognition answers are held back until releaseHeld() while this is on.
    bool holdRecognition = false;

    // What was asked so far.
    QList<Request> requests;
    // Number of POST /api/ocr requests so far.
    int recognitionRequests() const;
    // Sends the recognition answers held back so far, oldest first.
    void releaseHeld();

    // A success answer with one box per (text, end) from the given corners.
    static QByteArray boxesAnswer(const QList<std::tuple<QRect, QString, QString>> &boxes);

Q_SIGNALS:
    // A request has been read completely.
    void requestReceived();

private:
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Answer &answer);

    QTcpServer m_server;
    int m_ocrServed = 0;
    QList<QPair<QPointer<QTcpSocket>, Answer>> m_held;
};

} // namespace tolvane::test
