/*
 * Runs the stored-format writer and reader over a memory reference; writing empties the reference
 * first and adds the end record only when the document itself was written without an error code.
 */
#include "richtext/core/vlVellumText.h"

#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"

int32_t vlWriteVellumText(vlDocRef doc, vlMemRef out) {
    vlSetMemoryCount(out, 0);
    int32_t position = 0;
    int32_t code = vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, out, 0);
    if (code != 0) return code;
    return vlWriteDocEnd(doc, &position, vlMemoryWriteProc, out);
}

int32_t vlReadVellumText(vlDocRef doc, vlMemRef bytes) {
    int32_t position = 0;
    return vlReadDoc(doc, &position, nullptr, 0, vlMemoryReadProc, bytes);
}
