// What the open test asks the teacher, as the program asks it.  The test
// never calls these: it asks its host (QWtestHost), and the hosts (the
// frame, the windowless host of the tools and the tests) ask here, so that
// one question reads the same wherever it is met.  What the test tells
// shows as the bank's messages do (QWshowBankMessage), and the question
// before a file is replaced is the bank's (QWaskReplaceFile).
#pragma once

#include <string>

#include "selection/QWtestHost.h"

// Message 214: true when a test written on a Macintosh is to be converted.
bool QWaskConvertMacintoshTest();
// Message 176: true when the records of questions no longer in the bank at
// bankPath may be dropped.
bool QWaskDropMissingQuestions(const std::string& bankPath);
// Message 178 (Yes, No, Cancel): whether the changed test at path is saved.
QWsaveChoice QWaskSaveTestChanges(const std::string& path);
