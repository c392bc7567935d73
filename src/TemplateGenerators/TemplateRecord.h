#pragma once

#include "TemplateGenerators/PictureValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <variant>

namespace tolvane {

// A value a document template reads: the empty value (monostate), a text (the empty text ""
// is a text), a number, a logical value or a picture.
using TemplateValue = std::variant<std::monostate, QString, double, bool, PictureValue>;

// One record that fills a document template: an ordered map from column title to value.
// Records read from one sheet share their list of titles.
class TemplateRecord {
public:
    // A record without entries.
    TemplateRecord() = default;
    // A record with these entries, in order (a repeated title keeps its last value).
    TemplateRecord(std::initializer_list<std::pair<QString, TemplateValue>> entries)
    {
        for (const auto &[title, value] : entries)
            insert(title, value);
    }
    // A record with these titles and values, position by position (same length, distinct titles).
    TemplateRecord(QStringList titles, QList<TemplateValue> values)
        : m_titles(std::move(titles)), m_values(std::move(values))
    {}

    // Number of entries.
    qsizetype size() const { return m_titles.size(); }
    // The titles in order.
    const QStringList &titles() const { return m_titles; }
    // The value at a position (0-based).
    const TemplateValue &valueAt(qsizetype index) const { return m_values[index]; }
    // The value under a title (compared exactly), or null when the record lacks it.
    const TemplateValue *find(const QString &title) const
    {
        const qsizetype i = m_titles.indexOf(title);
        return i < 0 ? nullptr : &m_values[i];
    }
    // Sets the value under a title; a new title is appended after the others.
    void insert(const QString &title, const TemplateValue &value)
    {
        const qsizetype i = m_titles.indexOf(title);
        if (i >= 0) {
            m_values[i] = value;
            return;
        }
        m_titles.append(title);
        m_values.append(value);
    }

    bool operator==(const TemplateRecord &) const = default;

private:
    QStringList m_titles;
    QList<TemplateValue> m_values;
};

} // namespace tolvane
