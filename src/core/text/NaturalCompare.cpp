#include "core/text/NaturalCompare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>

namespace tolvane {

namespace {

// The collator is built once for the whole program. The UI language is Chinese, so the Chinese
// (pinyin) collation is used whatever the system locale says.
std::unique_ptr<icu::Collator> makeCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("zh", "CN"), status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            return nullptr;
    }
    status = U_ZERO_ERROR;
    collator->setStrength(icu::Collator::PRIMARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

const icu::Collator *sharedCollator()
{
    static const std::unique_ptr<icu::Collator> collator = makeCollator();
    return collator.get();
}

// Each thread works on its own clone of the shared collator, so sorting on worker threads
// never touches an instance that another thread is using.
const icu::Collator *threadCollator()
{
    thread_local const std::unique_ptr<icu::Collator> clone(sharedCollator() ? sharedCollator()->clone() : nullptr);
    return clone.get();
}

} // namespace

int naturalCompare(const QString &a, const QString &b)
{
    const icu::Collator *collator = threadCollator();
    if (!collator)
        return QString::compare(a, b, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                                                 reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()), status);
    if (U_FAILURE(status))
        return QString::compare(a, b, Qt::CaseInsensitive);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

bool naturalLess(const QString &a, const QString &b)
{
    return naturalCompare(a, b) < 0;
}

void naturalSort(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), naturalLess);
}

} // namespace tolvane
