/*
 * Sends JSON requests to the local recognition service through one QNetworkAccessManager and
 * records each reply in m_inFlight until it is handled. send builds the URL and request and
 * registers the reply. Each finished handler reads the result, calls forget to unregister the
 * reply and schedule its deletion, then calls the caller's callback. cancelAll empties the set,
 * disconnects this object's handlers and aborts the replies; the destructor relies on it.
 */
#include "ElectronicRecords/OcrClient.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace tolvane {

namespace {

bool isSuccessStatus(QNetworkReply *reply)
{
    // A network error, a missing status, or any status outside 200 to 299 counts as failure. For
    // example, 404 gives false, and so does a 3xx, because redirects are not followed.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return reply->error() == QNetworkReply::NoError && status.isValid() && status.toInt() >= 200
        && status.toInt() < 300;
}

bool isJson(const QByteArray &body)
{
    // accept only validates the text; it does not build a tree.
    return nlohmann::json::accept(body.constData(), body.constData() + body.size());
}

} // namespace

OcrClient::OcrClient(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_network->setProxy(QNetworkProxy::NoProxy);
}

OcrClient::~OcrClient()
{
    cancelAll();
}

QNetworkReply *OcrClient::send(const QByteArray &method, const QString &path, const QByteArray &body)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The transfer time-out aborts a request that goes m_timeoutMsecs without data; finished then
    // fires with an error.
    request.setTransferTimeout(m_timeoutMsecs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Only "GET" uses get; any other method posts the body.
    QNetworkReply *reply = method == "GET" ? m_network->get(request) : m_network->post(request, body);
    m_inFlight.insert(reply);
    return reply;
}

void OcrClient::forget(QNetworkReply *reply)
{
    m_inFlight.remove(reply);
    reply->deleteLater();
}

void OcrClient::checkService(std::function<void(bool)> done)
{
    QNetworkReply *reply = send("GET", QStringLiteral("/api/ocr/get_options"), {});
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        // The && short-circuits, so the body is only read and checked when the status is a
        // success.
        const bool available = isSuccessStatus(reply) && isJson(reply->readAll());
        // The reply is removed from the set before the callback runs, so a cancelAll called from
        // the callback no longer sees it.
        forget(reply);
        done(available);
    });
}

void OcrClient::recognize(const QByteArray &base64, std::function<void(const OcrReply &)> done)
{
    QNetworkReply *reply = send("POST", QStringLiteral("/api/ocr"), ocrRequestBody(base64));
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        OcrReply answer;
        if (isSuccessStatus(reply)) {
            answer = parseOcrReply(reply->readAll());
        } else {
            // Any failed status or network error, a time-out included, becomes Failed with Qt's
            // description of the error.
            answer.status = OcrReply::Status::Failed;
            answer.message = reply->errorString();
        }
        forget(reply);
        done(answer);
    });
}

void OcrClient::cancelAll()
{
    // The set is taken out and left empty first, so the loop walks a copy while replies are
    // aborted.
    const QSet<QNetworkReply *> replies = std::exchange(m_inFlight, {});
    for (QNetworkReply *reply : replies) {
        // Disconnecting before abort means the finished signal that abort causes reaches none of
        // this object's handlers, so no callback runs.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

} // namespace tolvane
