// The form of a WebCT question file as WebCT reads it: one field a line,
// each line ended by CR LF; every question opens with a type line naming a
// question type WebCT has, then its title and question lines, and closes
// with its category line.  The export checks each question against it
// before the question goes into the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The WebCT type written after ":TYPE:" for a question type of the bank;
// empty for a type WebCT has no type for.
std::string QWwebCTtypeOf(int questionType);

// What keeps WebCT from reading the text (a whole file or one question's
// lines), one sentence each; none when it reads.
std::vector<std::string> QWwebCTformatProblems(std::string_view text);
