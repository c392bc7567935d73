#include "cli/CliFiles.h"
#include "core/docx/DocxPageLayout.h"

#include <QDir>
#include <QImageWriter>

namespace tolvane::cli {

// docx-preview IN.docx OUT [--page N] [--dpi D]: lays out the document's pages and writes them
// as PNG images: into the folder OUT as page-001.png, page-002.png, …, or, when OUT ends with
// ".png", page N (default 1) into that file. Prints the number of pages.
static int runDocxPreview(const QStringList &args)
{
    QStringList positional;
    int dpi = 96;
    int page = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if ((args[i] == u"--dpi" || args[i] == u"--page") && i + 1 < args.size()) {
            bool ok = false;
            const int value = args[i + 1].toInt(&ok);
            if (args[i] == u"--dpi") {
                if (!ok || value < 10 || value > 600)
                    return failWith(QStringLiteral("--dpi takes a number from 10 to 600"));
                dpi = value;
            } else {
                if (!ok || value < 1)
                    return failWith(QStringLiteral("--page takes a page number from 1"));
                page = value;
            }
            ++i;
        } else if (args[i].startsWith(u"--")) {
            return failWith(QStringLiteral("unknown option %1").arg(args[i]));
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2)
        return failWith(QStringLiteral("usage: docx-preview IN.docx OUT [--page N] [--dpi D]"));
    const std::optional<QByteArray> bytes = readArgumentFile(positional[0]);
    if (!bytes)
        return 2;
    auto layout = layoutDocxPages(*bytes);
    if (!layout)
        return failWith(QStringLiteral("%1: %2").arg(positional[0], layout.error().message));
    const qreal scale = dpi / 72.0;
    const QString out = positional[1];
    auto save = [&](int index, const QString &path) {
        const QImage image = layout->pageImage(index, scale);
        QImageWriter writer(path, "png");
        if (image.isNull() || !writer.write(image)) {
            failWith(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
            return false;
        }
        return true;
    };
    if (out.endsWith(u".png", Qt::CaseInsensitive)) {
        const int index = std::max(page, 1) - 1;
        if (index >= layout->pageCount())
            return failWith(QStringLiteral("the document has %1 pages").arg(layout->pageCount()));
        if (!save(index, out))
            return 2;
    } else {
        if (page > 0)
            return failWith(QStringLiteral("--page needs an OUT file ending in .png"));
        if (!QDir().mkpath(out))
            return failWith(QStringLiteral("cannot create folder %1").arg(out));
        for (int i = 0; i < layout->pageCount(); ++i) {
            if (!save(i, QDir(out).filePath(QStringLiteral("page-%1.png").arg(i + 1, 3, 10, QLatin1Char('0')))))
                return 2;
        }
    }
    writeStdout(QByteArray::number(layout->pageCount()) + '\n');
    return 0;
}

static CliRegistration registration({QStringLiteral("docx-preview"),
                                     QStringLiteral("docx-preview IN.docx OUTDIR|OUT.png [--page N] [--dpi D]"),
                                     QStringLiteral("lay out a document's pages and write them as PNG images (prints the page count)"),
                                     runDocxPreview, true});

} // namespace tolvane::cli
