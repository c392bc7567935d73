#include "ExcelSearchTools/screens/SimilarityScreen.h"

#include "core/text/JsNumber.h"

#include <QCheckBox>

using namespace Qt::StringLiterals;

namespace tolvane {

SimilarityScreen::SimilarityScreen(Services &services, QWidget *parent) : LookupScreen(services, parent)
{
    setObjectName(u"similarity"_s);
    m_pinyin = new QCheckBox(u"加入拼音对比"_s, this);
    m_pinyin->setObjectName(u"pinyinCheck"_s);
    addToolbarWidget(m_pinyin);
    connect(m_pinyin, &QCheckBox::toggled, this, [this] { refresh(); });
}

void SimilarityScreen::refresh()
{
    m_ranking = rankBySimilarity(table(), keyColumn(), query(), m_pinyin->isChecked());
    QList<LookupTableModel::Column> columns = pastedColumns();
    const qsizetype weightColumn = table().columnIndex(kWeightColumn);
    // The weight replaces a pasted "权重" column while a query is set, or comes last.
    auto weightText = [this, weightColumn](qsizetype row) -> QString {
        if (!m_ranking.weights.empty())
            return formatJsNumber(m_ranking.weights[size_t(row)]);
        return weightColumn >= 0 ? table().cellText(row, weightColumn) : QString();
    };
    // Weights show whole (0.6666666666666666): the column is as wide as its longest number.
    if (weightColumn >= 0) {
        columns[weightColumn].text = weightText;
        columns[weightColumn].fitText = true;
    } else if (!table().columns.isEmpty()) {
        columns.append({kWeightColumn.toString(), weightText, true});
    }
    showRows(std::move(columns), m_ranking.order);
}

} // namespace tolvane
