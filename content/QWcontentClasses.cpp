#include "content/QWcontentClasses.h"

#include "content/QWVellumView.h"
#include "content/QWgraphicView.h"
#include "content/QWitemView.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWvlInsetBox.h"

void QWregisterContentClasses() {
    (void)QWqElement::staticClass();  // makes the class known by name; nothing to report
    (void)QWqItem::staticClass();  // makes the class known by name; nothing to report
    (void)QWitemView::staticClass();  // makes the class known by name; nothing to report
    (void)QWVellumView::staticClass();  // makes the class known by name; nothing to report
    (void)QWgraphicView::staticClass();  // makes the class known by name; nothing to report
    (void)QWvlScroller::staticClass();  // makes the class known by name; nothing to report
    (void)QWvlInsetBox::staticClass();  // makes the class known by name; nothing to report
}
