// What qwtool print does with the print job, for the tests as well: the
// questions of the current chapter drawn one after another through the job.
#pragma once

#include <vector>

class QWprintJob;
class QWqBank;

// Draws the questions (numbers of the bank's current chapter) as test
// printing draws a version: the first page's number and running headers,
// every question without its answer, numbered from the version's first
// number, the last page's bottom number.  False when a page break, a
// question that cannot be loaded or the abort window stopped the run.
bool QWtoolPrintQuestions(QWprintJob& job, QWqBank& bank, const std::vector<int>& numbers);
