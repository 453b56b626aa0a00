// Runs an export filter as the program does (prepare on a new memory
// reference, then the export) and collects what it wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "richtext/display/vlExportFilter.h"

struct ExportOutput {
    int32_t code = 0;
    std::string bytes;
    int32_t writes = 0;                                      // output procedure calls with verb 0
    std::vector<std::pair<int32_t, std::string>> reports;  // kind, text
};

inline ExportOutput runExport(vlGlobals* g, vlExportFilter& filter, vlDocRef doc, uint32_t flags,
                              vlIoProc proc = nullptr) {
    vlMemRef out = vlNewMemory(g->mem, 1, 0, 512, 0);
    ExportOutput r;
    r.code = filter.prepare(g, nullptr, out, proc, 0);
    if (r.code == 0) r.code = filter.exportDocument(doc, nullptr, flags, false);
    {
        vlUsing<char> bytes(out);
        r.bytes.assign(bytes.get(), size_t(bytes.count()));
    }
    r.writes = filter.outputCalls();
    vlUsing<vlExportReport> reports(filter.reports());
    for (int32_t i = 0; i < reports.count(); ++i) r.reports.emplace_back(reports[i].kind, reports[i].text);
    vlDisposeMemory(out);
    return r;
}
