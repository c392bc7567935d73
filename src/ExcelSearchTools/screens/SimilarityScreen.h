#pragma once

#include "ExcelSearchTools/Similarity.h"
#include "ExcelSearchTools/screens/LookupScreen.h"

class QCheckBox;

namespace tolvane {

// Similarity search: every row scored against the query ("权重") and sorted, best first;
// "加入拼音对比" compares search keys instead of the key values.
class SimilarityScreen : public LookupScreen {
    Q_OBJECT
public:
    explicit SimilarityScreen(Services &services, QWidget *parent = nullptr);
    QCheckBox *pinyinCheck() const { return m_pinyin; }

protected:
    void refresh() override;

private:
    QCheckBox *m_pinyin;
    SimilarityRanking m_ranking;
};

} // namespace tolvane
