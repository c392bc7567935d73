#include "ElectronicRecords/screens/CategorizerScreen.h"

#include "ElectronicRecords/OcrClient.h"
#include "ElectronicRecords/OcrTextLayout.h"
#include "ElectronicRecords/screens/OcrTextLayer.h"
#include "ElectronicRecords/screens/ScanImageView.h"
#include "ui/MessageService.h"
#include "ui/Services.h"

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
        ++m_ocrSerial;
        m_recognition = false;
        m_boxes.clear();
        updateLayer();
        return;
    }
    // The box shows checked only once the service has answered.
    m_recognitionBox->setChecked(false);
    m_checking = true;
    updateEnabled();
    m_ocr->checkService([this](bool available) {
        m_checking = false;
        if (available) {
            m_services.messages->success(u"文本识别开启成功"_s);
            m_recognition = true;
            m_recognitionBox->setChecked(true);
            startRecognition();
            recomputeScale();
        } else {
            m_services.messages->toastWithLinks(
                MessageKind::Error, ocrFailureText(),
                {{u"下载地址1："_s + ocrDownloadAddress1(), ocrDownloadAddress1()},
                 {u"下载地址2："_s + ocrDownloadAddress2(), ocrDownloadAddress2()}});
            m_recognition = false;
            m_recognitionBox->setChecked(false);
        }
        updateEnabled();
        updateLayer();
        Q_EMIT recognitionFinished();
    });
}

void CategorizerScreen::startRecognition()
{
    if (m_image.isNull() || m_imageText.isEmpty())
        return;
    const quint64 serial = ++m_ocrSerial;
    const QString scan = m_selected;
    m_ocr->recognize(m_imageText, [this, serial, scan](const OcrReply &reply) {
        // Only the answer for the picture still shown, asked for last, applies.
        if (serial != m_ocrSerial || scan != m_selected || !m_recognition) {
            Q_EMIT recognitionFinished();
            return;
        }
        switch (reply.status) {
        case OcrReply::Status::Recognized:
            m_boxes = reply.boxes;
            break;
        case OcrReply::Status::Refused:
            m_services.messages->error(reply.message);
            break;
        case OcrReply::Status::Failed:
            m_recognition = false;
            m_recognitionBox->setChecked(false);
            m_services.messages->error(ocrFailureText());
            break;
        }
        updateLayer();
        Q_EMIT recognitionFinished();
    });
}

void CategorizerScreen::updateLayer()
{
    OcrTextLayer *layer = m_view->textLayer();
    if (layer->boxes() != m_boxes)
        layer->setBoxes(m_boxes);
    layer->setScale(m_layerScale);
    layer->setVisible(m_recognition && !m_image.isNull());
    if (layer->isVisible())
        layer->raise();
}

void CategorizerScreen::recomputeScale()
{
    m_layerScale = ocrLayerScale(m_view->displayedWidth(), m_naturalSize.width(), m_layerScale);
    m_view->textLayer()->setScale(m_layerScale);
}

} // namespace tolvane
