#include "core/xlsx/model/CellValue.h"

namespace tolvane {

struct CellValue::Detail {
    QList<RichTextRun> runs;
    QString linkTarget;
    QString formula;
    FormulaShare share = FormulaShare::None;
    QString ref;
    int sharedIndex = -1;
    QList<std::pair<QString, QString>> attributes;
    Kind resultKind = Kind::Empty;
    std::shared_ptr<const Detail> resultDetail;
    bool operator==(const Detail &o) const
    {
        bool sameResultDetail = (resultDetail == o.resultDetail)
            || (resultDetail && o.resultDetail && *resultDetail == *o.resultDetail);
        return runs == o.runs && linkTarget == o.linkTarget && formula == o.formula && share == o.share
            && ref == o.ref && sharedIndex == o.sharedIndex && attributes == o.attributes
            && resultKind == o.resultKind && sameResultDetail;
    }
};

CellValue CellValue::number(double value)
{
    CellValue v;
    v.m_kind = Kind::Number;
    v.m_number = value;
    return v;
}

CellValue CellValue::text(QString value)
{
    CellValue v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(value);
    return v;
}

CellValue CellValue::richText(QList<RichTextRun> runs)
{
    CellValue v;
    v.m_kind = Kind::RichText;
    auto detail = std::make_shared<Detail>();
    for (const RichTextRun &run : runs)
        v.m_text += run.text;
    detail->runs = std::move(runs);
    v.m_detail = std::move(detail);
    return v;
}

CellValue CellValue::date(double serial)
{
    CellValue v;
    v.m_kind = Kind::Date;
    v.m_number = serial;
    return v;
}

CellValue CellValue::boolean(bool value)
{
    CellValue v;
    v.m_kind = Kind::Boolean;
    v.m_number = value ? 1.0 : 0.0;
    return v;
}

CellValue CellValue::link(QString display, QString target)
{
    CellValue v;
    v.m_kind = Kind::Link;
    v.m_text = std::move(display);
    auto detail = std::make_shared<Detail>();
    detail->linkTarget = std::move(target);
    v.m_detail = std::move(detail);
    return v;
}

CellValue CellValue::error(QString code)
{
    CellValue v;
    v.m_kind = Kind::Error;
    v.m_text = std::move(code);
    return v;
}

CellValue CellValue::formula(QString formulaText, const CellValue &cachedResult)
{
    return sharedFormula(std::move(formulaText), FormulaShare::None, QString(), -1, cachedResult);
}

CellValue CellValue::formula(QString formulaText)
{
    return sharedFormula(std::move(formulaText), FormulaShare::None, QString(), -1, CellValue());
}

CellValue CellValue::sharedFormula(QString formulaText, FormulaShare share, QString ref, int sharedIndex,
                                   const CellValue &cachedResult)
{
    CellValue base = cachedResult.resolved();
    CellValue v;
    v.m_kind = Kind::Formula;
    v.m_number = base.m_number;
    v.m_text = base.m_text;
    auto detail = std::make_shared<Detail>();
    detail->formula = std::move(formulaText);
    detail->share = share;
    detail->ref = std::move(ref);
    detail->sharedIndex = sharedIndex;
    detail->resultKind = base.m_kind;
    detail->resultDetail = base.m_detail;
    v.m_detail = std::move(detail);
    return v;
}

QString CellValue::plainText() const
{
    switch (m_kind) {
    case Kind::Text:
    case Kind::RichText:
    case Kind::Link:
    case Kind::Error:
        return m_text;
    default:
        return QString();
    }
}

QList<RichTextRun> CellValue::runs() const
{
    return m_kind == Kind::RichText && m_detail ? m_detail->runs : QList<RichTextRun>();
}

QString CellValue::linkTarget() const
{
    return m_kind == Kind::Link && m_detail ? m_detail->linkTarget : QString();
}

QString CellValue::formulaText() const
{
    return m_kind == Kind::Formula && m_detail ? m_detail->formula : QString();
}

CellValue CellValue::formulaResult() const
{
    if (m_kind != Kind::Formula || !m_detail)
        return {};
    CellValue v;
    v.m_kind = m_detail->resultKind;
    v.m_number = m_number;
    v.m_text = m_text;
    v.m_detail = m_detail->resultDetail;
    return v;
}

FormulaShare CellValue::formulaShare() const
{
    return m_kind == Kind::Formula && m_detail ? m_detail->share : FormulaShare::None;
}

QString CellValue::formulaRef() const
{
    return m_kind == Kind::Formula && m_detail ? m_detail->ref : QString();
}

int CellValue::formulaSharedIndex() const
{
    return m_kind == Kind::Formula && m_detail ? m_detail->sharedIndex : -1;
}

QList<std::pair<QString, QString>> CellValue::formulaAttributes() const
{
    return m_kind == Kind::Formula && m_detail ? m_detail->attributes : QList<std::pair<QString, QString>>();
}

CellValue CellValue::withFormulaAttributes(QList<std::pair<QString, QString>> attributes) const
{
    if (m_kind != Kind::Formula || !m_detail)
        return *this;
    CellValue v = *this;
    auto detail = std::make_shared<Detail>(*m_detail);
    detail->attributes = std::move(attributes);
    v.m_detail = std::move(detail);
    return v;
}

CellValue CellValue::withSharedIndex(int sharedIndex) const
{
    if (m_kind != Kind::Formula || !m_detail)
        return *this;
    CellValue v = *this;
    auto detail = std::make_shared<Detail>(*m_detail);
    detail->sharedIndex = sharedIndex;
    v.m_detail = std::move(detail);
    return v;
}

bool CellValue::operator==(const CellValue &other) const
{
    if (m_kind != other.m_kind || m_text != other.m_text)
        return false;
    if (m_number != other.m_number && !(m_number != m_number && other.m_number != other.m_number))
        return false;
    if (m_detail == other.m_detail)
        return true;
    if (!m_detail || !other.m_detail)
        return false;
    return *m_detail == *other.m_detail;
}

} // namespace tolvane
