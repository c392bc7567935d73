#pragma once

#include "ElectronicRecords/OcrReply.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tolvane {

// Talks to the local text recognition service over plain HTTP on 127.0.0.1 (never through a
// proxy, never to another host). Every request gives up after a time-out. Answers come back on
// this object's thread through the callbacks; none is called after cancelAll or destruction.
class OcrClient : public QObject {
    Q_OBJECT

public:
    // The service's port.
    static constexpr quint16 defaultPort = 1224;
    // How long a request may go without an answer.
    static constexpr int defaultTimeoutMsecs = 30000;

    explicit OcrClient(QObject *parent = nullptr);
    // Abandons the requests in flight without calling back.
    ~OcrClient() override;

    // The port on 127.0.0.1 the service listens on.
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    // The time-out of each request, in milliseconds.
    void setTimeout(int msecs) { m_timeoutMsecs = msecs; }

    // Asks GET /api/ocr/get_options; `done(true)` when the answer has a success status and a JSON
    // body.
    void checkService(std::function<void(bool available)> done);

    // Sends POST /api/ocr with the image in Base64 and hands over the answer.
    void recognize(const QByteArray &base64, std::function<void(const OcrReply &)> done);

    // Abandons every request in flight; their callbacks are not called.
    void cancelAll();

private:
    QNetworkReply *send(const QByteArray &method, const QString &path, const QByteArray &body);
    void forget(QNetworkReply *reply);

    QNetworkAccessManager *m_network;
    QSet<QNetworkReply *> m_inFlight;
    quint16 m_port = defaultPort;
    int m_timeoutMsecs = defaultTimeoutMsecs;
};

} // namespace tolvane
