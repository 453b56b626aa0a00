#include "content/QWcontentClasses.h"

#include "content/QWqItem.h"

void QWregisterContentClasses() {
    (void)QWqItem::staticClass();
}
