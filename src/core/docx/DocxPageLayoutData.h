#pragma once

#include "core/docx/DocxPageLayout.h"

#include <QImage>
#include <QLineF>
#include <QPen>
#include <QPointF>
#include <QTextDocument>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane {

// What a laid out document holds: the text documents that draw its pages and, per page, where
// each of them goes. The documents are laid out completely before the data is shared and are
// only drawn afterwards; drawing is serialised because a text document is not safe to draw from
// two threads at once.
struct DocxPageLayout::Data {
    // A picture drawn at a fixed place on a page.
    struct Overlay {
        QRectF rect;
        QImage image;
        bool behindText = false;
    };
    // Where one document is drawn on a page: `source` (document coordinates) at `target`.
    struct Piece {
        QTextDocument *document = nullptr;
        QRectF source;
        QPointF target;
    };
    // A line drawn over the text, such as a paragraph's border.
    struct Rule {
        QLineF line;
        QPen pen;
    };
    struct Page {
        DocxPageFacts facts;
        std::vector<Piece> pieces;
        std::vector<Overlay> overlays;
        std::vector<Rule> rules;
    };

    // The device that the documents are laid out for (one layout unit is one point).
    QImage metrics;
    std::vector<std::unique_ptr<QTextDocument>> documents;
    std::vector<Page> pages;
    mutable std::mutex paintMutex;
};

} // namespace tolvane
