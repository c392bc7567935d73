/*
 * Extends the Windows frame one pixel into a window's client area through DWM, failing only for a
 * window without a valid native handle; other platforms do nothing and succeed.
 */
#include "host/Platform.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dwmapi.h>
#endif

namespace tolvane {

Result<void> extendFrameIntoClientArea(QWidget *window)
{
#ifdef Q_OS_WIN
    const HWND handle = reinterpret_cast<HWND>(window->winId());
    if (!handle || !IsWindow(handle))
        return fail(QStringLiteral("Unsupported platform!"), ErrorKind::Internal);
    const MARGINS margins{1, 1, 1, 1};
    DwmExtendFrameIntoClientArea(handle, &margins);
    return {};
#else
    Q_UNUSED(window);
    return {};
#endif
}

} // namespace tolvane
