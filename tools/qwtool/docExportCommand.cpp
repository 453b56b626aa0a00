// qwtool doc export FILE text|rtf|html OUT [--fragment] [--crlf]: a stored
// document exported through a filter as the program calls one (prepare on a
// new memory reference, then the export).  An RTF fragment is framed as a
// file that holds one, as Test to Disk frames its fragments: the file start
// with the document's fonts, the format the fragment is written against
// (the default character format), the fragment, "}".
#include <cstdio>
#include <memory>
#include <string>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/display/vlExportFilter.h"
#include "richtext/display/vlHtmlExport.h"
#include "richtext/display/vlRtfExport.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"
#include "tools/qwtool/docEditScript.h"
#include "tools/qwtool/docSupport.h"

namespace {

std::unique_ptr<vlExportFilter> filterFor(const std::string& format) {
    if (format == "text") return std::make_unique<vlExportFilter>();
    if (format == "rtf") return std::make_unique<vlRtfExportFilter>();
    if (format == "html") return std::make_unique<vlHtmlExportFilter>();
    return nullptr;
}

std::string bytesOf(vlMemRef output) {
    vlUsing<char> bytes(output);
    return std::string(bytes.get(), size_t(bytes.count()));
}

}  // namespace

int docExport(const QWtoolArgs& args, const QWtoolCommand& command) {
    // args: export FILE FORMAT OUT [--fragment] [--crlf]
    if (args.size() < 4 || !filterFor(args[2])) return QWtoolUsage(command);
    bool fragment = false, crlf = false;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--fragment") fragment = true;
        else if (args[i] == "--crlf") crlf = true;
        else return QWtoolUsage(command);
    }
    const std::string& path = args[1];
    const std::string& format = args[2];
    std::string bytes, error;
    if (!readWhole(path, &bytes, &error)) return QWtoolFail(error);
    return withStoredDoc(path, bytes, "", "the export failed", [&](vlMemGlobals* mem, vlDocRef doc) {
        vlGlobals* g = vlGetDocGlobals(doc);
        const uint32_t flags = fragment ? vlExportProgramFlags : vlExportWholeDocument;
        vlMemRef output = vlNewMemory(mem, 1, 0, 512, 0);
        std::unique_ptr<vlExportFilter> filter = filterFor(format);
        if (crlf) filter->setExportFlags(filter->exportFlags() | vlExportCrLf);
        int32_t result = 0, writes = 0;
        const bool framed = fragment && format == "rtf";
        if (framed) {
            vlRtfExportFilter start;
            result = start.prepare(g, nullptr, output, nullptr, 0);
            if (result == 0) result = start.setFontList(doc);
            if (result == 0) result = start.writeFileStart(doc);
            if (result == 0) result = start.writeReceivingFormat();
            writes += start.outputCalls();
        }
        if (result == 0) result = filter->prepare(g, nullptr, output, nullptr, vlGetMemoryCount(output));
        if (result == 0 && framed) result = static_cast<vlRtfExportFilter*>(filter.get())->setFontList(doc);
        if (result == 0) result = filter->exportDocument(doc, nullptr, flags, false);
        writes += filter->outputCalls();
        std::string text = bytesOf(output);
        if (framed && result == 0) text += "}";
        std::string out = "result " + std::to_string(result) + "\nbytes " + std::to_string(text.size()) +
                          "\nwrites " + std::to_string(writes) + "\n";
        {
            vlUsing<vlExportReport> reports(filter->reports());
            for (int32_t i = 0; i < reports.count(); ++i)
                out += "report " + std::to_string(reports[i].kind) + " " + QWtoolQuoted(reports[i].text) + "\n";
        }
        vlDisposeMemory(output);
        if (!writeWhole(args[3], text, &error)) return QWtoolFail(error);
        std::fputs(out.c_str(), stdout);
        return 0;
    });
}
