/*
 * Reads an image file and prints the recognized text boxes as one JSON line. It uses either the
 * built-in TesseractRecognizer or, with --service, an OcrClient that asks the recognition service
 * on the port given by --port. The service path sends the file's raw bytes base64-encoded without
 * decoding them, while the built-in path first decodes them with QImage. Both paths end in
 * printBoxes, so the output has the same shape either way.
 */
#include "cli/CliCommand.h"

#include "ElectronicRecords/OcrClient.h"
#include "ElectronicRecords/TesseractRecognizer.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>

namespace tolvane::cli {

namespace {

int printBoxes(const QList<OcrTextBox> &boxes)
{
    writeStdout(ocrBoxesJson(boxes) + '\n');
    return 0;
}

// Runs a local QEventLoop until the client's callback hands over the reply, which turns the
// asynchronous request into a blocking call.
int viaService(const QByteArray &bytes, quint16 port)
{
    OcrClient client;
    client.setPort(port);
    QEventLoop loop;
    OcrReply answer;
    // The callback captures answer and loop by reference; both live in this frame until exec
    // returns.
    client.recognize(bytes.toBase64(), [&](const OcrReply &reply) {
        answer = reply;
        loop.quit();
    });
    loop.exec();
    // Recognized prints the boxes, and Refused passes the service's own message on with the
    // default error kind. Failed falls through to the Io error that names the port.
    switch (answer.status) {
    case OcrReply::Status::Recognized: return printBoxes(answer.boxes);
    case OcrReply::Status::Refused: return failWith(answer.message);
    case OcrReply::Status::Failed: break;
    }
    return failWith(QStringLiteral("识别服务没有回答（127.0.0.1:%1）：%2").arg(port).arg(answer.message),
                    ErrorKind::Io);
}

int run(const CliArguments &args)
{
    const QString path = args[0];
    const bool service = args.isSet(QStringLiteral("service"));
    quint16 port = OcrClient::defaultPort;
    if (args.isSet(QStringLiteral("port"))) {
        bool ok = false;
        const uint value = args.value(QStringLiteral("port")).toUInt(&ok);
        // The value is parsed as unsigned and range-checked before it is narrowed to quint16, so
        // "70000" is refused instead of wrapping to 4464.
        if (!ok || value == 0 || value > 65535)
            return failWith(QStringLiteral("--port needs a port number"));
        port = quint16(value);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("%1: %2").arg(path, file.errorString()), ErrorKind::Io);
    const QByteArray bytes = file.readAll();
    if (service)
        return viaService(bytes, port);
    // QImage::fromData picks the format from the bytes; a null image means no available image
    // reader could decode them.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return failWith(QStringLiteral("%1: 无法读取此图片").arg(path));
    TesseractRecognizer engine;
    Result<QList<OcrTextBox>> boxes = engine.recognize(image);
    if (!boxes)
        return failWith(boxes.error());
    return printBoxes(*boxes);
}

const CliRegistration registration(CliCommand{
    .name = QStringLiteral("ocr"),
    .summary = QStringLiteral("print the text recognised on IMAGE as JSON boxes, by the built-in engine or, with "
                              "--service, by the recognition service on 127.0.0.1"),
    .arguments = {{QStringLiteral("IMAGE"), QStringLiteral("the picture to read")}},
    .options = {{QStringLiteral("service"),
                 {},
                 QStringLiteral("ask the recognition service instead of the built-in engine")},
                {QStringLiteral("port"), QStringLiteral("N"),
                 QStringLiteral("with --service: the service's port (default %1)").arg(OcrClient::defaultPort)}},
    .run = run,
});

} // namespace

} // namespace tolvane::cli
