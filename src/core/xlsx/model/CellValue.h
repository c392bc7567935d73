#pragma once

#include "core/xlsx/model/CellStyle.h"

#include <QAtomicInt>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace tolvane {

// One run of rich text: its text and, when it has one, its own font.
struct RichTextRun {
    QString text;
    std::optional<StyleFont> font;
    bool operator==(const RichTextRun &) const = default;
};

// How a formula is shared with other cells.
enum class FormulaShare : quint8 { None, Shared, Array, DataTable };

// The value of a cell. Small and cheap to copy: text is implicitly shared and the rarer
// parts (rich runs, formula details, link target) sit behind a shared pointer.
class CellValue {
public:
    // What kind of value a cell holds.
    enum class Kind : quint8 { Empty, Number, Text, RichText, Date, Boolean, Link, Formula, Error };

    // The empty value.
    CellValue() = default;
    // A number.
    static CellValue number(double value);
    // A text.
    static CellValue text(QString value);
    // Rich text made of runs.
    static CellValue richText(QList<RichTextRun> runs);
    // A date/time as a serial day number of the workbook's date system.
    static CellValue date(double serial);
    // A boolean.
    static CellValue boolean(bool value);
    // A hyperlink: display text and target address.
    static CellValue link(QString display, QString target);
    // An error code such as "#N/A".
    static CellValue error(QString code);
    // A formula (text without the leading "=") with its cached result (empty for none;
    // a formula result is never itself a formula).
    static CellValue formula(QString formulaText, const CellValue &cachedResult);
    // A formula without a cached result.
    static CellValue formula(QString formulaText);
    // A formula that takes part in sharing: shared (si, ref on the master), array or data table.
    static CellValue sharedFormula(QString formulaText, FormulaShare share, QString ref, int sharedIndex,
                                   const CellValue &cachedResult);

    // The kind of value.
    Kind kind() const { return m_kind; }
    // True for the empty value.
    bool isEmpty() const { return m_kind == Kind::Empty; }
    // The number of a number or date (serial) cell; 1/0 for booleans; 0 otherwise.
    double numberValue() const { return m_number; }
    // True for a true boolean.
    bool booleanValue() const { return m_kind == Kind::Boolean && m_number != 0.0; }
    // Plain text: the text, the runs joined, the link's display text or the error code;
    // empty for other kinds.
    QString plainText() const;
    // The runs of rich text (empty for other kinds).
    QList<RichTextRun> runs() const;
    // The link target (empty for other kinds).
    QString linkTarget() const;
    // The formula text without "=" (empty for other kinds).
    QString formulaText() const;
    // The cached result of a formula (the empty value when it has none or is no formula).
    CellValue formulaResult() const;
    // How the formula is shared.
    FormulaShare formulaShare() const;
    // The range of a shared master, array or data table formula ("" when none).
    QString formulaRef() const;
    // The shared-formula group index (-1 when not shared).
    int formulaSharedIndex() const;
    // Attributes of the formula element other than t, ref and si, kept as written (name, value pairs).
    QList<std::pair<QString, QString>> formulaAttributes() const;
    // Returns the same formula with other attributes carried.
    CellValue withFormulaAttributes(QList<std::pair<QString, QString>> attributes) const;
    // Returns the same shared formula with a new shared-group index.
    CellValue withSharedIndex(int sharedIndex) const;
    // The value itself when not a formula, else its cached result.
    CellValue resolved() const { return m_kind == Kind::Formula ? formulaResult() : *this; }

    bool operator==(const CellValue &other) const;

private:
    struct Detail;
    // The reference count of a Detail, in a base the header knows, so that copying a value
    // stays inline and takes one pointer, while Detail is defined with the code that uses it.
    struct DetailCount {
        mutable QAtomicInt refs{1};
        DetailCount() = default;
        DetailCount(const DetailCount &) : refs(1) {} // a copy is a new, unshared detail
        DetailCount &operator=(const DetailCount &) = delete;
        virtual ~DetailCount() = default;
    };
    // A counted reference to a Detail (null for values without one).
    class DetailPointer {
    public:
        DetailPointer() = default;
        // Takes the first reference of a new detail.
        explicit DetailPointer(const DetailCount *detail) : m_d(detail) {}
        DetailPointer(const DetailPointer &o) : m_d(o.m_d)
        {
            if (m_d)
                m_d->refs.ref();
        }
        DetailPointer(DetailPointer &&o) noexcept : m_d(std::exchange(o.m_d, nullptr)) {}
        DetailPointer &operator=(DetailPointer o) noexcept
        {
            std::swap(m_d, o.m_d);
            return *this;
        }
        ~DetailPointer()
        {
            if (m_d && !m_d->refs.deref())
                delete m_d;
        }
        const DetailCount *get() const { return m_d; }
        explicit operator bool() const { return m_d != nullptr; }
        bool operator==(const DetailPointer &o) const { return m_d == o.m_d; }

    private:
        const DetailCount *m_d = nullptr;
    };
    const Detail *detail() const;

    Kind m_kind = Kind::Empty;
    double m_number = 0.0;
    QString m_text;
    DetailPointer m_detail;
};

} // namespace tolvane
