/*
 * Lays out the screen both converters share and keeps its result state: the converter's text,
 * whether the user has edited the box, and the workbook the preview shows. Pressing "确定" in the
 * dialog calls the subclass's convert, which sets the text with setResultText and usually starts
 * buildWorkbook. m_build runs the builds and reports busy changes through setBusy, which disables
 * export and preview meanwhile. Copy and export read resultText, so edits in the box are what
 * leave the screen.
 */
#include "DataConverter/screens/ConverterScreen.h"

#include "ui/Theme.h"

#include "ui/PasteTableDialog.h"
#include "ui/FlowLayout.h"
#include "ui/ResultPreviewDialog.h"
#include "ui/WorkbookPreview.h"
#include "ui/MessageService.h"
#include "ui/Services.h"
#include "host/ClipboardService.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include "core/async/RunInBackground.h"

using namespace Qt::StringLiterals;

namespace tolvane {

ConverterScreen::ConverterScreen(Services &services, const Texts &texts, QWidget *parent)
    : QWidget(parent), m_services(services), m_lineBreak(texts.lineBreak)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *toolbarBox = new QWidget(this);
    // Widgets that addToolbarWidget adds later are reparented to this box and follow the three
    // buttons.
    m_toolbar = new FlowLayout(toolbarBox, 10);
    m_inputButton = new QPushButton(texts.inputButton, toolbarBox);
    m_inputButton->setObjectName(u"inputButton"_s);
    m_inputButton->setProperty("primary", true);
    m_copyButton = new QPushButton(u"复制结果"_s, toolbarBox);
    m_copyButton->setObjectName(u"copyButton"_s);
    m_exportButton = new QPushButton(u"导出结果"_s, toolbarBox);
    m_exportButton->setObjectName(u"exportButton"_s);
    m_toolbar->addWidget(m_inputButton);
    m_toolbar->addWidget(m_copyButton);
    m_toolbar->addWidget(m_exportButton);
    layout->addWidget(toolbarBox);

    m_resultBox = new QPlainTextEdit(this);
    m_resultBox->setObjectName(u"resultText"_s);
    m_resultBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_resultBox->setTabChangesFocus(false);
    // Indentation and tab-separated columns line up in a fixed-pitch font; Chinese text falls
    // back to the window's font.
    const QFont textFont = m_resultBox->font();
    QFont mono = textFont;
    // The last family is the window's own font, used when none of the fixed-pitch ones is
    // installed.
    mono.setFamilies({u"Consolas"_s, u"DejaVu Sans Mono"_s, u"Noto Sans Mono"_s, textFont.family()});
    mono.setStyleHint(QFont::Monospace);
    m_resultBox->setFont(mono);
    // A line holding Chinese text is as tall as the taller of the two fonts.
    const int lineHeight = qMax(QFontMetrics(mono).lineSpacing(), QFontMetrics(textFont).lineSpacing()) + 1;
    // Sixteen lines at that height, plus a fixed 14 pixels.
    m_resultBox->setFixedHeight(lineHeight * 16 + 14);
    layout->addWidget(m_resultBox);

    auto *previewRow = new QHBoxLayout;
    previewRow->addStretch();
    m_previewButton = new QPushButton(u"预览表格"_s, this);
    m_previewButton->setObjectName(u"previewButton"_s);
    m_previewButton->setProperty("primary", true);
    previewRow->addWidget(m_previewButton);
    previewRow->addStretch();
    layout->addLayout(previewRow);
    m_busyLabel = new QLabel(u"正在生成表格…"_s, this);
    m_busyLabel->setObjectName(u"busyText"_s);
    m_busyLabel->setAlignment(Qt::AlignCenter);
    m_busyLabel->setStyleSheet(theme::themed(u"color: @textSecondary;"_s));
    m_busyLabel->hide();
    layout->addWidget(m_busyLabel);
    layout->addStretch();

    // Made once and reused, so its text stays between openings.
    m_dialog = new PasteTableDialog(this, texts.dialogTitle, texts.dialogPlaceholder);

    connect(m_inputButton, &QPushButton::clicked, this, [this] {
        m_dialog->open();
        // Focus goes to the box after opening so a paste lands in it at once.
        m_dialog->textBox()->setFocus();
    });
    connect(m_dialog, &PasteTableDialog::accepted, this, [this] { convert(m_dialog->text()); });
    connect(m_copyButton, &QPushButton::clicked, this, [this] {
        // Copies resultText, so edits the user made in the box are what is copied.
        m_services.clipboard->writeText(resultText());
        m_services.messages->success(u"复制成功"_s);
    });
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportClicked(); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { openPreview(); });
    // textChanged also fires for the screen's own setPlainText; m_settingResult keeps that from
    // counting as an edit.
    connect(m_resultBox, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingResult)
            m_resultEdited = true;
    });
}

QString ConverterScreen::resultText() const
{
    // Until the user edits, the stored string is returned untouched, so the converter's own line
    // breaks survive exactly.
    if (!m_resultEdited)
        return m_resultText;
    // The raw text keeps non-breaking spaces; each paragraph break is a line break of the result.
    QString raw = m_resultBox->document()->toRawText();
    // For example, with m_lineBreak "\r\n" an edited two-line box gives "line1\r\nline2".
    raw.replace(QChar::ParagraphSeparator, m_lineBreak);
    return raw;
}

void ConverterScreen::addToolbarWidget(QWidget *widget)
{
    widget->setParent(m_inputButton->parentWidget());
    // The flow layout puts items at the top of their line: as tall as the buttons, check boxes
    // and labels sit level with them.
    widget->setFixedHeight(m_inputButton->sizeHint().height());
    m_toolbar->addWidget(widget);
}

void ConverterScreen::setResultText(const QString &text)
{
    m_resultText = text;
    m_settingResult = true;
    // The flag is raised around setPlainText so the textChanged handler ignores it; m_resultEdited
    // is cleared after it, so the new text counts as unedited.
    m_resultBox->setPlainText(text);
    m_settingResult = false;
    m_resultEdited = false;
}

void ConverterScreen::setResultWorkbook(std::optional<QByteArray> workbook)
{
    // Passing std::nullopt clears it, and the preview then opens on an empty workbook.
    m_workbook = std::move(workbook);
}

void ConverterScreen::buildWorkbook(std::function<Result<QByteArray>()> build,
                                    std::function<void(Result<QByteArray>)> done)
{
    // A later build replaces this one: its result is never shown.
    m_build.run(this, std::move(build), [this, done](const Result<QByteArray> &built) {
        // Memory running out is told as such, not as the tool's own failure text.
        if (!built && built.error().kind == ErrorKind::OutOfMemory) {
            services().messages->error(built.error().message);
            return;
        }
        done(built);
    });
}

void ConverterScreen::openPreview()
{
    if (!m_previewDialog)
        m_previewDialog = new ResultPreviewDialog(this);
    // An empty QByteArray stands for "no workbook" when none is held.
    m_previewDialog->open(m_workbook.value_or(QByteArray()));
}

void ConverterScreen::setBusy(bool busy)
{
    // Only export and preview depend on the workbook; the input and copy buttons stay enabled
    // while building.
    m_busyLabel->setVisible(busy);
    m_exportButton->setEnabled(!busy);
    m_previewButton->setEnabled(!busy);
}

} // namespace tolvane
