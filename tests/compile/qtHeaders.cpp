// Qt's headers are the platform layer's own: a library above it, built with
// what the layers below hand on, finds none of them.  Case 0 is the platform's
// own header, which must compile.
#if QW_CHECK_CASE == 0
#include "platform/gui/GkLive.h"
#elif QW_CHECK_CASE == 1
#include <QString>
#elif QW_CHECK_CASE == 2
#include <QWidget>
#elif QW_CHECK_CASE == 3
#include <QtGui/QImage>
#endif
