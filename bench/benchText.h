// What the rich-text benchmarks share: prose of the program's kind of words
// and the engine started with a document of it in Times New Roman 12 points,
// laid out in one column.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlServices.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextInsert.h"

// Paragraphs of words of 1 to 8 letters, about `paragraph` characters each.
inline std::string benchProse(size_t bytes, size_t paragraph) {
    static const char* const words[] = {"the",   "teacher", "writes", "a",      "question", "about",   "rivers",
                                        "and",   "their",   "mouths", "which",  "students", "answer",  "in",
                                        "short", "essays",  "while",  "others", "choose",   "between", "four"};
    std::string text;
    uint32_t x = 1;
    size_t inPar = 0;
    while (text.size() < bytes) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % (sizeof words / sizeof *words)];
        text += w;
        inPar += std::strlen(w) + 1;
        if (inPar >= paragraph) {
            text += '\r';
            inPar = 0;
        } else {
            text += ' ';
        }
    }
    return text;
}

struct BenchEngine {
    vlMemGlobals mem{};
    vlGlobals g{};
    BenchEngine() {
        vlInstallDisplayServices();
        vlMemoryStartup(&mem, 0);
        vlStartup(&g, &mem);
    }
    ~BenchEngine() {
        vlShutdown(&g);
        vlMemoryShutdown(&mem);
    }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    // A document of the text in Times New Roman 12 points in one column of
    // the width.
    vlDocRef document(const std::string& text, int32_t column) {
        vlDocRef ref = vlNewDefaultDoc(&g);
        {
            vlUsing<vlDoc> doc(ref);
            const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
            int32_t done = 0, length = int32_t(text.size());
            while (done < length) {
                int32_t n = std::min<int32_t>(length - done, doc->globals->blockSize);
                vlInsertInBlock(doc.get(), bytes + done, n, done, nullptr, 2);
                done += n;
                vlNormalizeBlocks(doc.get());
            }
            vlRect area{0, 0, vlUnlimited, column};
            vlSetShapeRect(doc->page, &area);
        }
        vlFontInfo font, fontMask;
        vlFillFontInfo(&font, 0);
        vlFillFontInfo(&fontMask, 0);
        font.flags = vlFontNameZ;
        std::strcpy(font.faceName, "Times New Roman");
        fontMask.faceName[0] = char(0xFF);
        vlSelectPair all{0, int32_t(text.size())};
        vlSetFontInfo(ref, &all, &font, &fontMask, vlDrawNone);
        vlStyleInfo style, styleMask;
        vlFillStyleInfo(&style, 0);
        vlFillStyleInfo(&styleMask, 0);
        style.size = 12 << 16;
        styleMask.size = -1;
        vlSetStyleInfo(ref, &all, &style, &styleMask, vlDrawNone);
        return ref;
    }
};

// Marks every block for a full build.
inline void benchMarkAll(vlDoc* doc) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        blocks[i].flags |= vlBlockRebuild;
        blocks[i].flags &= uint16_t(~vlBlockBuilt);
    }
}
