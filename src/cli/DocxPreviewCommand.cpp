#include "cli/CliFiles.h"
#include "core/docx/DocxPageLayout.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>

namespace tolvane::cli {

// The file name of a page (0-based) in a folder of pages.
static QString pageFileName(int index)
{
    return QStringLiteral("page-%1.png").arg(index + 1, 3, 10, QLatin1Char('0'));
}

// Writes `count` pages, made by `encode`, into the folder `out` as page-001.png, page-002.png,
// …: first into a staging folder beside it, so that a run that fails leaves nothing; then the
// staging folder becomes `out`, or, when `out` exists, its pages are moved in and the pages
// an earlier run left there (page-NNN.png beyond this run's) are removed, so that no old page
// mixes with the new ones. Other files in `out` stay. Gives 0, or prints the reason and gives
// the exit code of the failure.
static int writePageFolder(const QString &out, int count, const std::function<QByteArray(int)> &encode)
{
    auto refuse = [](const QString &message, ErrorKind kind = ErrorKind::Io) { return failWith(message, kind); };
    const QFileInfo target(out);
    if (target.exists() && !target.isDir())
        return refuse(QStringLiteral("%1 is not a folder").arg(out), ErrorKind::Input);
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        return refuse(QStringLiteral("cannot create folder %1").arg(parent));
    QTemporaryDir staging(QDir(parent).filePath(QStringLiteral(".%1.staging-XXXXXX").arg(target.fileName())));
    if (!staging.isValid())
        return refuse(QStringLiteral("cannot create a folder in %1: %2").arg(parent, staging.errorString()));
    for (int i = 0; i < count; ++i) {
        const QByteArray png = encode(i);
        const QString path = staging.filePath(pageFileName(i));
        QFile file(path);
        if (png.isEmpty())
            return refuse(QStringLiteral("cannot draw page %1").arg(i + 1), ErrorKind::Internal);
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush())
            return refuse(
                QStringLiteral("cannot write %1: %2").arg(QDir(out).filePath(pageFileName(i)), file.errorString()));
    }
    std::error_code error;
    if (!target.exists()) {
        std::filesystem::rename(staging.path().toStdU16String(), target.absoluteFilePath().toStdU16String(), error);
        if (error)
            return refuse(
                QStringLiteral("cannot create folder %1: %2").arg(out, QString::fromLocal8Bit(error.message())));
        staging.setAutoRemove(false);
        return 0;
    }
    const QDir folder(target.absoluteFilePath());
    for (int i = 0; i < count; ++i) {
        std::filesystem::rename(staging.filePath(pageFileName(i)).toStdU16String(),
                                folder.filePath(pageFileName(i)).toStdU16String(), error);
        if (error)
            return refuse(QStringLiteral("cannot write %1: %2")
                              .arg(folder.filePath(pageFileName(i)), QString::fromLocal8Bit(error.message())));
    }
    static const QRegularExpression pageName(QStringLiteral("^page-(\\d{3,})\\.png$"));
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = pageName.match(name);
        bool ok = false;
        const qint64 number = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
        if (m.hasMatch() && (!ok || number > count || name != pageFileName(int(number) - 1))
            && !QFile::remove(folder.filePath(name)))
            return refuse(QStringLiteral("cannot remove %1").arg(folder.filePath(name)));
    }
    return 0;
}

// docx-preview IN.docx OUT [--page N] [--dpi D]: lays out the document's pages and writes them
// as PNG images: into the folder OUT as page-001.png, page-002.png, … (replacing the pages of an
// earlier run there), or, when OUT ends with ".png", page N (default 1) into that file. Nothing
// is written unless every page is. Prints the number of pages.
static int runDocxPreview(const CliArguments &args)
{
    const QStringList &positional = args.positional();
    int dpi = 96;
    int page = 0;
    if (args.isSet(QStringLiteral("dpi"))) {
        bool ok = false;
        dpi = args.value(QStringLiteral("dpi")).toInt(&ok);
        if (!ok || dpi < 10 || dpi > 600)
            return failWith(QStringLiteral("--dpi takes a number from 10 to 600"));
    }
    if (args.isSet(QStringLiteral("page"))) {
        bool ok = false;
        page = args.value(QStringLiteral("page")).toInt(&ok);
        if (!ok || page < 1)
            return failWith(QStringLiteral("--page takes a page number from 1"));
    }
    const std::optional<QByteArray> bytes = readArgumentFile(positional[0]);
    if (!bytes)
        return exitCodeFor(ErrorKind::Io);
    auto layout = layoutDocxPages(*bytes);
    if (!layout)
        return failWith(QStringLiteral("%1: %2").arg(positional[0], layout.error().message), layout.error().kind);
    const qreal scale = dpi / 72.0;
    const QString out = positional[1];
    // A page as PNG bytes (empty when it cannot be drawn or encoded).
    auto encode = [&](int index) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const QImage image = layout->pageImage(index, scale);
        QImageWriter writer(&buffer, "png");
        if (image.isNull() || !writer.write(image))
            return QByteArray();
        return bytes;
    };
    if (out.endsWith(u".png", Qt::CaseInsensitive)) {
        const int index = std::max(page, 1) - 1;
        if (index >= layout->pageCount())
            return failWith(QStringLiteral("the document has %1 pages").arg(layout->pageCount()));
        const QByteArray png = encode(index);
        if (png.isEmpty())
            return failWith(QStringLiteral("cannot draw page %1").arg(index + 1), ErrorKind::Internal);
        if (!writeResultFile(out, png))
            return exitCodeFor(ErrorKind::Io);
    } else {
        if (page > 0)
            return failWith(QStringLiteral("--page needs an OUT file ending in .png"));
        if (const int failed = writePageFolder(out, layout->pageCount(), encode))
            return failed;
    }
    writeStdout(QByteArray::number(layout->pageCount()) + '\n');
    return 0;
}

static CliRegistration registration(CliCommand{
    .name = QStringLiteral("docx-preview"),
    .summary = QStringLiteral("lay out a document's pages and write them as PNG images (prints the page count)"),
    .arguments = {{QStringLiteral("IN.docx"), QStringLiteral("the document")},
                  {QStringLiteral("OUTDIR|OUT.png"),
                   QStringLiteral("a folder for every page (page-001.png, …), or a .png file for one page")}},
    .options = {{QStringLiteral("page"), QStringLiteral("N"),
                 QStringLiteral("the page written into OUT.png (default 1)")},
                {QStringLiteral("dpi"), QStringLiteral("D"), QStringLiteral("dots per inch, 10 to 600 (default 96)")}},
    .run = runDocxPreview,
    .needsFonts = true,
});

} // namespace tolvane::cli
