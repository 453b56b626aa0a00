// Runs `qwtool doc edit` on a document stored from a text, and reads back
// what it wrote.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/QWtestSupport.h"
#include "vlEngineFixture.h"

class EditToolFixture : public EngineTest {
protected:
    // The text stored as a document file.
    std::string storedDoc(const std::string& text) {
        vlDocRef doc = newDoc();
        if (!text.empty()) insert(doc, text);
        return storedForm(doc);
    }
    // Replays the script on the stored text; an output left by an earlier
    // run is removed first, so a run that writes nothing leaves no file.
    qwtest::ProcessResult edit(const std::string& text, const std::string& script) {
        std::filesystem::remove(dir.file("out"));
        qwtest::writeFile(dir.file("in"), storedDoc(text));
        qwtest::writeFile(dir.file("script"), script);
        return qwtest::runQwtool({"doc", "edit", dir.file("in"), dir.file("out"), dir.file("script")});
    }
    // The written document, read back.
    vlDocRef output() { return readStoredForm(qwtest::readFile(dir.file("out"))); }

    qwtest::TempDir dir;
};
