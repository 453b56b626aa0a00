#include "content/QWcontentClasses.h"

#include "content/QWqElement.h"
#include "content/QWqItem.h"

void QWregisterContentClasses() {
    (void)QWqElement::staticClass();
    (void)QWqItem::staticClass();
}
