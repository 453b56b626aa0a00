/*
 * Checks the life of a document: the state it is made in, what it copies from the globals or from
 * another document, and what is left when it goes or when making it fails. The tests compare the
 * count of live memory blocks before and after, and make chosen allocations fail to reach the
 * error paths. Several replace a hook in the shared globals for a while and put the default back
 * before they end. Documents made outside newDoc are added to docs, unless the test disposes of
 * them itself.
 */
#include "richtext/core/vlDoc.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/QWdrawWindow.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlShape.h"
#include "vlEngineFixture.h"

namespace {

using DocTest = EngineTest;

TEST_F(DocTest, NewEmptyDocument) {
    vlDocRef ref = newDoc();
    EXPECT_EQ(vlGetTextSize(ref), 0);
    EXPECT_EQ(vlGetChangeCount(ref), 0);
    EXPECT_EQ(vlGetDocGlobals(ref), &g);
    vlUsing<vlDoc> doc(ref);
    EXPECT_EQ(doc->version, 0x30002);
    EXPECT_EQ(doc->formatWord, 0x101);
    EXPECT_EQ(doc->self, ref);
    // Even without text there is one record in each table, so code that reads record 0 needs no
    // special case.
    EXPECT_EQ(vlGetMemoryCount(doc->blocks), 1);
    EXPECT_EQ(vlGetMemoryCount(doc->styles), 1);
    EXPECT_EQ(vlGetMemoryCount(doc->pars), 1);
    EXPECT_EQ(vlGetMemoryCount(doc->fonts), 1);
    vlStyleInfo style;
    vlGetMemoryRecord(doc->styles, 0, &style);
    EXPECT_EQ(style.usage, 2);
    vlParInfo par;
    vlGetMemoryRecord(doc->pars, 0, &par);
    EXPECT_EQ(par.usage, 2);
    EXPECT_EQ(par.defaultTab, 24);
    for (vlMemRef runs : {doc->styleRuns, doc->parRuns}) {
        std::vector<vlStyleRun> r = runsOf(runs);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].offset, 0);
        // The run lists close with a record at offset 2 although the text size is 0. The empty
        // source link below sits at the same offset.
        EXPECT_EQ(r[1].offset, 2);
    }
    EXPECT_EQ(doc->selectCount, 0);
    // This is the 0x40 bit that the information test below sees added when 0x4 is not given.
    EXPECT_EQ(doc->info.pageFlags, 0x40u);
    // Each half holds 0x60, which is 96, one for each direction.
    EXPECT_EQ(doc->resolution, 0x00600060) << "96 x 96 dots per inch";
    EXPECT_TRUE(doc->attributes & vlAttrSharedDevice);
    vlFontInfo font;
    vlGetMemoryRecord(doc->fonts, 0, &font);
    EXPECT_TRUE(font.flags & vlFontFound) << "the display face exists";
    EXPECT_GT(style.ascent, 0) << "style 0 was measured";
    vlLinkInfo link;
    vlGetMemoryRecord(doc->sourceLinks, 0, &link);
    EXPECT_EQ(link.begin, 2);
    EXPECT_EQ(link.end, 2);
    EXPECT_NE(doc->memoryId, mem.currentMemoryId) << "later allocations carry another ID";
}

TEST_F(DocTest, HooksAreCopiedAtCreation) {
    vlDocRef first = newDoc();
    vlFontInitProc original = vlGetHook<vlGhFontInit>(&g);
    // Forwards to the default, so the second document is made normally, yet has an address of its
    // own by which the test can tell the two hooks apart.
    vlFontInitProc substitute = [](vlDoc* doc, vlFontInfo* font) { vlDefaultFontInit(doc, font); };
    vlSetHook<vlGhFontInit>(&g, substitute);
    vlDocRef second = newDoc();
    {
        vlUsing<vlDoc> a(first), b(second);
        EXPECT_EQ(vlGetHook<vlGhFontInit>(a.get()), original) << "earlier documents keep their copy";
        EXPECT_EQ(vlGetHook<vlGhFontInit>(b.get()), substitute);
    }
    vlSetHook<vlGhFontInit>(&g, original);
}

TEST_F(DocTest, DocumentHookSeesMakingAndDisposal) {
    // Static, because the hook is a plain function pointer and the lambda can therefore capture
    // nothing. It outlives the test, so it is cleared before use.
    static std::vector<std::pair<void*, uint16_t>> calls;
    calls.clear();
    g.docHook = [](void* target, uint16_t verb) { calls.push_back({target, verb}); };
    vlDocRef ref = vlNewDefaultDoc(&g);
    vlDisposeDoc(ref);
    ASSERT_EQ(calls.size(), 2u);
    // Verb 1 comes with the making and verb 2 with the disposal, both with the document's
    // reference as target.
    EXPECT_EQ(calls[0], std::make_pair(static_cast<void*>(ref), uint16_t(1)));
    EXPECT_EQ(calls[1], std::make_pair(static_cast<void*>(ref), uint16_t(2)));
    g.docHook = vlDefaultDocNotifyProc;
}

TEST_F(DocTest, AttributesAndInformation) {
    vlDocRef ref = newDoc();
    uint32_t flags = vlGetDocAttributes(ref);
    // The result tells whether anything changed. Equal flags return 0 and leave the change count
    // alone.
    EXPECT_EQ(vlSetDocAttributes(ref, flags), 0) << "the same flags change nothing";
    EXPECT_EQ(vlGetChangeCount(ref), 0);
    EXPECT_EQ(vlSetDocAttributes(ref, flags | vlAttrPageLayout), 1);
    EXPECT_EQ(vlGetDocAttributes(ref) & 3u, 3u) << "page layout implies 0x1 and 0x2";
    EXPECT_EQ(vlGetChangeCount(ref), 1) << "bit 0x1 changed";
    {
        vlUsing<vlDoc> doc(ref);
        // The scroll position is set by hand so that the reset by the attribute can be seen.
        doc->scroll = vlPoint{5, 6};
    }
    vlSetDocAttributes(ref, vlGetDocAttributes(ref) | vlAttrResetScroll);
    {
        vlUsing<vlDoc> doc(ref);
        EXPECT_EQ(doc->scroll.v, 0);
        EXPECT_EQ(doc->scroll.h, 0);
    }

    vlDocInfo info;
    vlGetDocInfo(ref, &info);
    info.pageFlags = vlPageNeverClip;
    vlSetDocInfo(ref, &info, 0, vlDrawNone);
    vlGetDocInfo(ref, &info);
    // Setting the information adjusts the page flags: 0x40 is added unless 0x4 is present. The
    // second round passes 0x4 alone and gets it back as it was.
    EXPECT_EQ(info.pageFlags, uint32_t(vlPageNeverClip | vlPageNoClip)) << "0x40 added without 0x4";
    EXPECT_TRUE(vlGetDocAttributes(ref) & vlAttrMeasurePages) << "page flags changed";
    info.pageFlags = vlPageNoForce40;
    vlSetDocInfo(ref, &info, 0, vlDrawNone);
    vlGetDocInfo(ref, &info);
    EXPECT_EQ(info.pageFlags, uint32_t(vlPageNoForce40));
    vlSetChangeCount(ref, 41);
    EXPECT_EQ(vlGetChangeCount(ref), 41);
    EXPECT_EQ(vlGetDocHeight(ref, 0), 0);
}

TEST_F(DocTest, InformationStringsBelongToTheDocument) {
    vlDocRef a = newDoc();
    // One byte per record and five records, so the memory count is the string's length and no
    // closing zero is stored.
    vlMemRef title = vlNewMemory(&mem, 1, 5, 0, 0);
    std::memcpy(vlUseMemory(title), "Title", 5);
    vlUnuseMemory(title);
    vlDocInfo info;
    vlGetDocInfo(a, &info);
    info.reserved228[0] = title;
    vlSetDocInfo(a, &info, 0, vlDrawNone);
    // Disposing of the caller's string here shows that vlSetDocInfo made a copy. Otherwise the
    // duplicate below would be made from freed memory.
    vlDisposeMemory(title);  // the document keeps its own copy
    vlDocRef b = vlDuplicateDoc(a);
    docs.push_back(b);
    vlDocInfo copy;
    vlGetDocInfo(b, &copy);
    vlGetDocInfo(a, &info);
    ASSERT_NE(copy.reserved228[0], nullptr);
    EXPECT_NE(copy.reserved228[0], info.reserved228[0]) << "the duplicate owns another copy";
    EXPECT_EQ(std::string(static_cast<const char*>(vlUseMemory(copy.reserved228[0])), 5), "Title");
    vlUnuseMemory(copy.reserved228[0]);
    dispose(a);
    // The duplicate's string must not depend on the source document, which is gone by now.
    EXPECT_EQ(vlGetMemoryCount(copy.reserved228[0]), 5) << "still alive after the source went";
}

TEST_F(DocTest, AFailedInformationChangeKeepsTheOldStrings) {
    vlDocRef a = newDoc();
    // The caller owns the result. The three strings made with it are disposed of at the end of the
    // test.
    auto text = [&](const char* s) {
        vlMemRef m = vlNewMemory(&mem, 1, static_cast<int32_t>(std::strlen(s)), 0, 0);
        std::memcpy(vlUseMemory(m), s, std::strlen(s));
        vlUnuseMemory(m);
        return m;
    };
    auto stringAt = [](vlMemRef m) {
        std::string s(static_cast<const char*>(vlUseMemory(m)), static_cast<size_t>(vlGetMemoryCount(m)));
        vlUnuseMemory(m);
        return s;
    };
    vlDocInfo info;
    vlGetDocInfo(a, &info);
    vlMemRef title = text("Title"), author = text("Author"), other = text("Other");
    info.reserved228[0] = title;
    vlSetDocInfo(a, &info, 0, vlDrawNone);
    int refused = 0;
    mem.purgeHook = [](vlMemGlobals*, vlMemRef, int64_t) -> int64_t { return 10; };
    // Each round makes a later allocation fail, until the change goes through and the code is 0.
    // The failure thus moves step by step through the whole operation.
    for (int n = 1; n < 10; ++n) {
        vlDocInfo next;
        vlGetDocInfo(a, &next);
        next.reserved228[0] = author;
        // Two strings change at once, so a failure can also strike after the first has been
        // copied. The document must then still hold both old values, not a mixture.
        next.reserved256 = other;
        qwsys::memFaults::failNthAlloc(n);
        uint16_t code = vlCatchErrors(&mem, [&] { vlSetDocInfo(a, &next, 0, vlDrawNone); });
        // The fault is switched off at once, so that the checks below can allocate.
        qwsys::memFaults::reset();
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));  // makes the reserve again
        vlDocInfo now;
        vlGetDocInfo(a, &now);
        if (code == 0) {
            EXPECT_EQ(stringAt(now.reserved228[0]), "Author");
            EXPECT_EQ(stringAt(now.reserved256), "Other");
            break;
        }
        ++refused;
        // Read through the document's own pointers: freed strings would be caught.
        EXPECT_EQ(stringAt(now.reserved228[0]), "Title") << n;
        EXPECT_EQ(now.reserved256, nullptr) << n;
    }
    mem.purgeHook = vlDefaultPurgeProc;
    // Without at least one refusal the checks on the old strings would never have run.
    EXPECT_GT(refused, 0);
    for (vlMemRef m : {title, author, other}) vlDisposeMemory(m);
}

TEST_F(DocTest, DuplicateCopiesAreasAttributesAndFlagsButNoText) {
    vlRect page{0, 0, 500, 300};
    vlShape pageShape = vlNewShape(&mem, &page);
    vlDocRef src = vlNewDoc(&g, vlSharedDeviceWindow, nullptr, pageShape, nullptr, vlAttrQuestionText);
    docs.push_back(src);
    // The document has its own page shape by now, as the bounds read from the duplicate at the end
    // confirm.
    vlDisposeShape(pageShape);
    insert(src, "hello");
    {
        vlUsing<vlDoc> doc(src);
        // Set directly in the record, to show that the duplicate takes the flags along though it
        // takes no text.
        doc->docFlags = 0x40;
    }
    vlDocRef dup = vlDuplicateDoc(src);
    docs.push_back(dup);
    EXPECT_EQ(vlGetTextSize(dup), 0);
    EXPECT_EQ(vlGetDocAttributes(dup) & vlAttrQuestionText, uint32_t(vlAttrQuestionText));
    vlUsing<vlDoc> d(dup);
    EXPECT_EQ(d->docFlags, 0x40u);
    vlRect bounds;
    vlGetShapeBounds(d->page, &bounds);
    EXPECT_EQ(bounds.bottom, 500);
    EXPECT_EQ(bounds.right, 300);
}

TEST_F(DocTest, DisposalFreesEveryReferenceOfItsId) {
    size_t before = qwsys::memBlocksLive();
    vlDocRef ref = vlNewDefaultDoc(&g);
    // 9000 characters do not fit one block, so disposal has several text blocks to free.
    insert(ref, std::string(9000, 'x'));
    int32_t id;
    {
        vlUsing<vlDoc> doc(ref);
        id = doc->memoryId;
        EXPECT_GT(vlGetMemoryCount(doc->blocks), 1) << "the text was split into blocks";
    }
    // Disposal frees by memory ID. This reference is made while the document exists but carries
    // another ID, so it must survive.
    vlMemRef later = vlNewMemory(&mem, 4, 3, 0, 0);  // made under another ID
    EXPECT_NE(vlGetMemoryId(later), id);
    vlDisposeDoc(ref);
    EXPECT_EQ(vlGetMemoryCount(later), 3) << "survives the document";
    vlDisposeMemory(later);
    EXPECT_EQ(qwsys::memBlocksLive(), before) << "every block of the document is gone";
}

TEST_F(DocTest, FailedMakingReturnsNullAndLeavesNothing) {
    size_t before = qwsys::memBlocksLive();
    int failures = 0;
    // Purging that frees too little makes a refused allocation an error.
    mem.purgeHook = [](vlMemGlobals*, vlMemRef, int64_t) -> int64_t { return 10; };
    // Early values of n hit the making and give null. Once n is past its last allocation a
    // document comes back and is disposed of. Either way the live block count must return to where
    // it began.
    for (int n = 1; n < 80; ++n) {
        qwsys::memFaults::failNthAlloc(n);
        vlDocRef ref = vlNewDefaultDoc(&g);
        qwsys::memFaults::reset();
        if (ref) {
            vlDisposeDoc(ref);
        } else {
            ++failures;
        }
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));  // makes the reserve again
        EXPECT_EQ(qwsys::memBlocksLive(), before) << "allocation " << n;
        // An error frame left behind would mean that the failed making did not unwind fully.
        EXPECT_EQ(mem.errorFrames, nullptr);
    }
    mem.purgeHook = vlDefaultPurgeProc;
    EXPECT_GT(failures, 5) << "the refused allocations hit the making";
}

TEST_F(DocTest, DocumentsOnWindows) {
    qwdraw::WindowSurface window(200, 100);
    vlDocRef onWindow = vlNewDoc(&g, &window, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(onWindow, nullptr);
    docs.push_back(onWindow);
    {
        vlUsing<vlDoc> doc(onWindow);
        EXPECT_EQ(doc->device.window, &window);
        EXPECT_EQ(doc->resolution, 0x00600060);
        EXPECT_FALSE(doc->attributes & vlAttrSharedDevice);
    }
    // Without a focus window the document is still made.
    qwdraw::setFocusWindow(nullptr);
    vlDocRef focused = vlNewDoc(&g, vlFocusWindow, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(focused, nullptr) << "no focus window still gives a measuring device";
    docs.push_back(focused);
    qwdraw::setFocusWindow(&window);
    vlDocRef focused2 = vlNewDoc(&g, vlFocusWindow, nullptr, nullptr, nullptr, 0);
    // The focus is taken away right after the making. The document must keep the window that had
    // the focus when it was made.
    qwdraw::setFocusWindow(nullptr);
    ASSERT_NE(focused2, nullptr);
    docs.push_back(focused2);
    vlUsing<vlDoc> doc(focused2);
    EXPECT_EQ(doc->device.window, &window);
}

}  // namespace
