// The form of a WebCT question file as WebCT reads it: one field a line,
// each line ended by CR LF; every question opens with a type line naming a
// question type WebCT has, then its title and question lines, and closes
// with its category line; a short-answer question holds the answer it is
// graded by.  The export checks each question against it before the
// question goes into the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The WebCT type written after ":TYPE:" for a question type of the bank;
// empty for a type WebCT cannot take as it stands (a Matching item holds
// no pairs, and WebCT would grade a Matching Question's pairing wrongly).
std::string QWwebCTtypeOf(int questionType);

// The lines of a short-answer question's answer (one answer box, case
// ignored, the answer's text in full scoring 100): its text on one line,
// the colons that would end WebCT's field escaped.  None when the text
// holds nothing to grade by.
std::vector<std::string> QWwebCTshortAnswerLines(std::string_view answerText);

// What keeps WebCT from reading the text (a whole file or one question's
// lines), one sentence each; none when it reads.
std::vector<std::string> QWwebCTformatProblems(std::string_view text);
