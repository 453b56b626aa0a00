// Hook slots bind their signature: each case other than 0 must not compile.
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlGlobals.h"

namespace {
void fontInit(vlDoc*, vlFontInfo*) {}
void wrongFontInit(vlDoc*, vlStyleInfo*) {}
void styleInit(vlDoc*, vlStyleInfo*, vlFontInfo*) {}
}  // namespace

void check(vlGlobals* g, vlDoc* doc, vlStyleInfo* style, vlFontInfo* font, vlSelectPair* pair) {
#if QW_CHECK_CASE == 0
    vlSetHook<vlGhFontInit>(g, fontInit);
    vlSetHook<vlShInit>(style, styleInit);
    vlCallHook<vlGhParBounds>(doc, pair);
    vlCallHook<vlShInit>(style, doc, style, font);
#elif QW_CHECK_CASE == 1
    vlSetHook<vlGhFontInit>(g, wrongFontInit);  // another slot's signature
#elif QW_CHECK_CASE == 2
    vlSetHook<vlShInit>(g, styleInit);  // a style hook in the general table
#elif QW_CHECK_CASE == 3
    vlCallHook<vlGhParBounds>(doc, font);  // wrong argument
#elif QW_CHECK_CASE == 4
    vlCallHook<vlShInit>(style, doc, style);  // argument missing
#elif QW_CHECK_CASE == 5
    vlSetHook<vlPhCreated>(style, styleInit);  // a paragraph hook in a style record
#endif
    (void)g, (void)doc, (void)style, (void)font, (void)pair;
}
