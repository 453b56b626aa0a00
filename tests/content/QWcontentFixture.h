// What the item tests share: the engine on the program's memory manager, a
// new bank with one chapter, documents filled with text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bank/QWqBank.h"
#include "content/QWqItem.h"
#include "richtext/core/vlDoc.h"
#include "tests/support/QWtestSupport.h"

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new bank with chapter 1 current.
    QWqBank& newBank();
    vlDocRef docWith(const std::string& text);
    static std::string textOf(vlDocRef doc);
    vlMemRef bytes(std::string_view s);
    static std::string contents(vlMemRef ref);
    // LZW output of the bytes, by the bank's codec.
    std::string compressed(const std::string& bytes);
    // Loads item from piece `entry` of a table whose pieces were written at
    // `at` in the bank's data file, the pieces read as the bank reads a body.
    bool loadPiece(QWqItem& item, const QWelementTable& table, int32_t at, int entry = 0, void* measuring = nullptr);

    qwtest::TempDir dir;
    qwtest::MessageRecorder messages;
    std::unique_ptr<QWqBank> bank;
    std::string path;
};
