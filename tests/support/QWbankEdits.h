// What the tests change of a bank's state before they store or print: each
// edit takes a copy of the part it changes and hands it back through the
// bank's named change, as the windows do.
#pragma once

#include "bank/QWqBank.h"

// The header, kept (a bank's create or writeHeader writes it).
template <class Edit>
void QWeditHeader(QWqBank& bank, Edit edit) {
    QWbankHeader header = bank.header();
    edit(header);
    bank.setHeader(header);
}

// The layout inside the header, kept.
template <class Edit>
void QWeditLayout(QWqBank& bank, Edit edit) {
    QWlayoutRecord layout = bank.header().layout;
    edit(layout);
    bank.setLayout(layout);
}

// Question or figure n's attributes (a new item's when it has none), kept
// for its next store.
template <class Edit>
void QWeditQuestionEntry(QWqBank& bank, int number, Edit edit) {
    QWquestionEntry entry = bank.questionEntry(number);
    edit(entry);
    bank.setQuestionAttributes(number, entry);
}
template <class Edit>
void QWeditFigureEntry(QWqBank& bank, int number, Edit edit) {
    QWfigureEntry entry = bank.figureEntry(number);
    edit(entry);
    bank.setFigureAttributes(number, entry);
}

// The attributes the next new question or figure is stored with.
template <class Edit>
void QWeditNewQuestionEntry(QWqBank& bank, Edit edit) {
    QWeditQuestionEntry(bank, bank.newQuestionEntry().number, edit);
}
template <class Edit>
void QWeditNewFigureEntry(QWqBank& bank, Edit edit) {
    QWeditFigureEntry(bank, bank.newFigureEntry().number, edit);
}
