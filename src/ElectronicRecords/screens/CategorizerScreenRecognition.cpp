/*
 * Switches text recognition on and off for the shown scan and applies its results. Switching on
 * first asks the OCR service and, if it is unavailable, loads the built-in recognizer on a worker;
 * either path ends in enableRecognition or refuseRecognition, both emitting recognitionFinished.
 * m_ocrSerial is a shared counter raised by each request, each new picture and switching off;
 * every reply is checked against it, the selected scan and the engine, so outdated answers are
 * dropped. Recognized boxes go to m_boxes, are matched against owner names into m_pageOwners and
 * are drawn by the text layer.
 */
#include "ElectronicRecords/screens/CategorizerScreen.h"

#include "ElectronicRecords/OcrClient.h"
#include "ElectronicRecords/OcrTextLayout.h"
#include "ElectronicRecords/TextRecognizer.h"
#include "ElectronicRecords/screens/OcrTextLayer.h"
#include "ElectronicRecords/screens/ScanImageView.h"
#include "core/async/RunInBackground.h"
#include "ui/MessageService.h"
#include "ui/Services.h"
#include "ui/SuggestBox.h"

#include <QCheckBox>

using namespace Qt::StringLiterals;

namespace tolvane {

QString CategorizerScreen::ocrFailureText()
{
    return u"文本识别失败！请开启Umi-OCR并且启用HTTP服务"_s;
}

void CategorizerScreen::switchRecognition(bool on)
{
    if (!on) {
        // Raising the serial makes any reply still on its way be ignored.
        ++*m_ocrSerial;
        m_recognition = false;
        m_engine = OcrEngine::None;
        m_boxes.clear();
        m_pageOwners.clear();
        updateLayer();
        return;
    }
    // The box shows checked only once an engine is ready. The service is asked first each time;
    // nothing is remembered from one switch to the next.
    m_recognitionBox->setChecked(false);
    // m_checking locks the box and starts its spinner through updateEnabled.
    m_checking = true;
    updateEnabled();
    m_ocr->checkService([this](bool available) {
        if (available)
            enableRecognition(OcrEngine::Service, u"文本识别开启成功"_s);
        else
            useBuiltInEngine();
    });
}

void CategorizerScreen::useBuiltInEngine()
{
    const std::shared_ptr<TextRecognizer> recognizer = m_services.recognizer;
    if (!recognizer) {
        // Without a recognizer the switch is refused at once.
        refuseRecognition(u"内置识别不可用"_s);
        return;
    }
    // The first load reads the language data: on a worker, like the recognitions.
    runInBackground(
        this, [recognizer] { return recognizer->load(); },
        [this](const Result<void> &loaded) {
            if (loaded)
                enableRecognition(OcrEngine::BuiltIn, u"文本识别开启成功（内置识别）"_s);
            else
                refuseRecognition(loaded.error().message);
        });
}

void CategorizerScreen::enableRecognition(OcrEngine engine, const QString &toast)
{
    m_checking = false;
    m_services.messages->success(toast);
    m_recognition = true;
    m_engine = engine;
    m_recognitionBox->setChecked(true);
    // Recognition starts only if a picture is already loaded; otherwise showScan starts it when
    // one is.
    startRecognition();
    recomputeScale();
    updateEnabled();
    updateLayer();
    Q_EMIT recognitionFinished();
}

void CategorizerScreen::refuseRecognition(const QString &missing)
{
    m_checking = false;
    // The toast joins the failure text with the reason in brackets and offers two download links.
    m_services.messages->toastWithLinks(MessageKind::Error, ocrFailureText() + u"（"_s + missing + u"）"_s,
                                        {{u"下载地址1："_s + ocrDownloadAddress1(), ocrDownloadAddress1()},
                                         {u"下载地址2："_s + ocrDownloadAddress2(), ocrDownloadAddress2()}});
    m_recognition = false;
    m_engine = OcrEngine::None;
    m_recognitionBox->setChecked(false);
    updateEnabled();
    updateLayer();
    Q_EMIT recognitionFinished();
}

void CategorizerScreen::startRecognition()
{
    // Both the decoded picture and its base64 text are needed, so nothing is asked while a scan is
    // loading or unreadable.
    if (m_image.isNull() || m_imageText.isEmpty())
        return;
    // Pre-increment makes this request the latest one.
    const quint64 serial = ++*m_ocrSerial;
    if (m_engine == OcrEngine::BuiltIn) {
        startBuiltInRecognition(serial);
        return;
    }
    const QString scan = m_selected;
    m_ocr->recognize(m_imageText, [this, serial, scan](const OcrReply &reply) {
        // Only the answer for the picture still shown, asked for last, applies.
        if (serial != *m_ocrSerial || scan != m_selected || m_engine != OcrEngine::Service) {
            Q_EMIT recognitionFinished();
            return;
        }
        switch (reply.status) {
        case OcrReply::Status::Recognized: applyBoxes(reply.boxes); break;
        // A refusal shows the service's message but leaves recognition on; only a failure below
        // switches it off.
        case OcrReply::Status::Refused: m_services.messages->error(reply.message); break;
        case OcrReply::Status::Failed:
            m_recognition = false;
            m_engine = OcrEngine::None;
            m_recognitionBox->setChecked(false);
            m_services.messages->error(ocrFailureText());
            break;
        }
        updateLayer();
        Q_EMIT recognitionFinished();
    });
}

void CategorizerScreen::startBuiltInRecognition(quint64 serial)
{
    const std::shared_ptr<TextRecognizer> recognizer = m_services.recognizer;
    // The worker gets its own reference to the counter, so it can read the latest serial without
    // touching the screen.
    const std::shared_ptr<std::atomic<quint64>> latest = m_ocrSerial;
    const QImage image = m_image;
    const QString scan = m_selected;
    runInBackground(
        this,
        [recognizer, latest, image, serial] {
            // A job that is no longer the last one asked for stops at the engine's next check.
            return recognizer->recognize(image, [latest, serial] { return latest->load() != serial; });
        },
        [this, serial, scan](const Result<QList<OcrTextBox>> &boxes) {
            // The same checks as for service replies, with the built-in engine expected.
            if (serial != *m_ocrSerial || scan != m_selected || m_engine != OcrEngine::BuiltIn) {
                Q_EMIT recognitionFinished();
                return;
            }
            if (boxes)
                applyBoxes(*boxes);
            else
                m_services.messages->error(u"文本识别失败："_s + boxes.error().message);
            updateLayer();
            Q_EMIT recognitionFinished();
        });
}

void CategorizerScreen::applyBoxes(const QList<OcrTextBox> &boxes)
{
    m_boxes = boxes;
    updatePageOwners();
}

void CategorizerScreen::updatePageOwners()
{
    m_pageOwners = namesFoundIn(m_boxes, m_owners.names);
}

void CategorizerScreen::offerPageOwners()
{
    // Suggestions are offered only for an empty owner field with owners found on the page and no
    // list already open.
    if (!m_owner->text().isEmpty() || m_pageOwners.isEmpty() || m_owner->suggestionsVisible())
        return;
    QList<SuggestBox::Option> options;
    for (const KeySuggestion &s : m_owners.suggestions(QString(), m_pageOwners))
        options.append({s.value, s.label});
    m_owner->setSuggestions(options);
}

void CategorizerScreen::updateLayer()
{
    OcrTextLayer *layer = m_view->textLayer();
    // setBoxes resets the layer's selection, so it is called only when the boxes changed.
    if (layer->boxes() != m_boxes)
        layer->setBoxes(m_boxes);
    layer->setScale(m_layerScale);
    // The layer shows only with recognition on and a picture present.
    layer->setVisible(m_recognition && !m_image.isNull());
    if (layer->isVisible())
        layer->raise();
}

void CategorizerScreen::recomputeScale()
{
    m_layerScale = ocrLayerScale(m_view->displayedWidth(), m_naturalSize.width(), m_layerScale);
    // The layer relayouts only when the new scale differs.
    m_view->textLayer()->setScale(m_layerScale);
}

} // namespace tolvane
