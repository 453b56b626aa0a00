#include "content/QWcontentClasses.h"

#include "content/QWVellumView.h"
#include "content/QWgraphicView.h"
#include "content/QWitemView.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWvlInsetBox.h"

void QWregisterContentClasses() {
    (void)QWqElement::staticClass();
    (void)QWqItem::staticClass();
    (void)QWitemView::staticClass();
    (void)QWVellumView::staticClass();
    (void)QWgraphicView::staticClass();
    (void)QWvlScroller::staticClass();
    (void)QWvlInsetBox::staticClass();
}
