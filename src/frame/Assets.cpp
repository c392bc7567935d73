/*
 * Registers the compiled-in resource bundle at most once, guarded by a function-local static.
 */
#include "frame/Assets.h"

#include <QtGlobal>

static void registerAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace tolvane {

void initAssets()
{
    static const bool done = [] {
        registerAssets();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace tolvane
