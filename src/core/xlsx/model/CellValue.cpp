/*
 * Builds and reads cell values. Each factory sets the kind, a number slot and a text slot, and for
 * rich text, links and formulas it also sets a reference-counted Detail that holds the rarer
 * parts. Accessors check both the kind and whether a detail is present before reading, and give an
 * empty result otherwise. A formula stores its cached result in two places: its own number and
 * text slots, and the result's kind and detail inside its Detail. formulaResult puts these back
 * together. A detail is only written right after it is created, and the with* methods copy it
 * first, so other values holding the old detail are not affected.
 */
#include "core/xlsx/model/CellValue.h"

namespace tolvane {

// One Detail type serves every kind that needs one, and each kind fills only its own fields. The
// reference count comes from the DetailCount base, so a new Detail starts at one reference.
struct CellValue::Detail : CellValue::DetailCount {
    QList<RichTextRun> runs;
    QString linkTarget;
    QString formula;
    FormulaShare share = FormulaShare::None;
    QString ref;
    int sharedIndex = -1;
    QList<std::pair<QString, QString>> attributes;
    Kind resultKind = Kind::Empty;
    // The cached result's own detail, such as its runs or link target. It is shared by pointer
    // rather than copied.
    DetailPointer resultDetail;
    bool operator==(const Detail &o) const
    {
        // Pointer equality, which includes both being null, is checked first. Otherwise two
        // separately built but equal result details still compare equal by content.
        bool sameResultDetail = (resultDetail == o.resultDetail)
            || (resultDetail && o.resultDetail
                && *static_cast<const Detail *>(resultDetail.get())
                    == *static_cast<const Detail *>(o.resultDetail.get()));
        return runs == o.runs && linkTarget == o.linkTarget && formula == o.formula && share == o.share && ref == o.ref
            && sharedIndex == o.sharedIndex && attributes == o.attributes && resultKind == o.resultKind
            && sameResultDetail;
    }
};

const CellValue::Detail *CellValue::detail() const
{
    // This downcast relies on every m_detail set in this file coming from a new Detail.
    return static_cast<const Detail *>(m_detail.get());
}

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
    auto *detail = new Detail();
    v.m_detail = DetailPointer(detail);
    // The joined runs are also kept in m_text, so plainText needs no detail. For example, runs
    // "ab" and "c" give "abc".
    for (const RichTextRun &run : runs)
        v.m_text += run.text;
    detail->runs = std::move(runs);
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
    // Storing 1.0 or 0.0 makes numberValue give 1 or 0, and booleanValue tests this slot.
    v.m_number = value ? 1.0 : 0.0;
    return v;
}

CellValue CellValue::link(QString display, QString target)
{
    CellValue v;
    v.m_kind = Kind::Link;
    v.m_text = std::move(display);
    auto *detail = new Detail();
    v.m_detail = DetailPointer(detail);
    detail->linkTarget = std::move(target);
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
    // resolved turns a formula given as the cached result into its own result. A formula therefore
    // never holds another formula as its result. The result's number and text go into this value's
    // own slots.
    CellValue base = cachedResult.resolved();
    CellValue v;
    v.m_kind = Kind::Formula;
    v.m_number = base.m_number;
    v.m_text = base.m_text;
    auto *detail = new Detail();
    v.m_detail = DetailPointer(detail);
    detail->formula = std::move(formulaText);
    detail->share = share;
    detail->ref = std::move(ref);
    detail->sharedIndex = sharedIndex;
    detail->resultKind = base.m_kind;
    detail->resultDetail = base.m_detail;
    return v;
}

QString CellValue::plainText() const
{
    switch (m_kind) {
    case Kind::Text:
    case Kind::RichText:
    case Kind::Link:
    case Kind::Error: return m_text;
    default: return QString();
    }
}

QList<RichTextRun> CellValue::runs() const
{
    return m_kind == Kind::RichText && m_detail ? detail()->runs : QList<RichTextRun>();
}

QString CellValue::linkTarget() const
{
    return m_kind == Kind::Link && m_detail ? detail()->linkTarget : QString();
}

QString CellValue::formulaText() const
{
    return m_kind == Kind::Formula && m_detail ? detail()->formula : QString();
}

CellValue CellValue::formulaResult() const
{
    if (m_kind != Kind::Formula || !m_detail)
        return {};
    CellValue v;
    v.m_kind = detail()->resultKind;
    // The number and text were copied into the formula's slots by sharedFormula, so only the kind
    // and detail come from Detail.
    v.m_number = m_number;
    v.m_text = m_text;
    v.m_detail = detail()->resultDetail;
    return v;
}

FormulaShare CellValue::formulaShare() const
{
    return m_kind == Kind::Formula && m_detail ? detail()->share : FormulaShare::None;
}

QString CellValue::formulaRef() const
{
    return m_kind == Kind::Formula && m_detail ? detail()->ref : QString();
}

int CellValue::formulaSharedIndex() const
{
    return m_kind == Kind::Formula && m_detail ? detail()->sharedIndex : -1;
}

QList<std::pair<QString, QString>> CellValue::formulaAttributes() const
{
    return m_kind == Kind::Formula && m_detail ? detail()->attributes : QList<std::pair<QString, QString>>();
}

CellValue CellValue::withFormulaAttributes(QList<std::pair<QString, QString>> attributes) const
{
    if (m_kind != Kind::Formula || !m_detail)
        return *this;
    CellValue v = *this;
    // This is copy-on-write. The DetailCount copy constructor starts the copy at one reference,
    // and the original detail keeps its other holders unchanged.
    auto *detail = new Detail(*this->detail());
    v.m_detail = DetailPointer(detail);
    detail->attributes = std::move(attributes);
    return v;
}

CellValue CellValue::withSharedIndex(int sharedIndex) const
{
    if (m_kind != Kind::Formula || !m_detail)
        return *this;
    CellValue v = *this;
    auto *detail = new Detail(*this->detail());
    v.m_detail = DetailPointer(detail);
    detail->sharedIndex = sharedIndex;
    return v;
}

bool CellValue::operator==(const CellValue &other) const
{
    if (m_kind != other.m_kind || m_text != other.m_text)
        return false;
    // m_number != m_number holds only for NaN, so two NaN numbers count as equal here, while NaN
    // against a number does not.
    if (m_number != other.m_number && !(m_number != m_number && other.m_number != other.m_number))
        return false;
    // The same detail, or no detail on either side, means equal. If only one side has a detail,
    // the values differ.
    if (m_detail == other.m_detail)
        return true;
    if (!m_detail || !other.m_detail)
        return false;
    return *detail() == *other.detail();
}

} // namespace tolvane
