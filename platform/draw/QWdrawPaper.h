// The system's paper: the size a print into a file comes out on, and so
// the size the preview shows while no printer of the system gives one.
// It is found where the system's other programs look for it: the
// PAPERSIZE variable, then the file PAPERCONF names (else /etc/papersize),
// then the paper of the locale's LC_PAPER; A4 when none of them names one.
#pragma once

#include <string>

namespace qwdraw {

struct Paper {
    std::string name;  // the paper's usual name: "A4", "Letter"
    int width = 0;     // thousandths of an inch, portrait
    int height = 0;
};

Paper systemPaper();

// The paper of a name ("a4", "Letter", case aside); width 0 when unknown.
Paper paperNamed(const std::string& name);

}  // namespace qwdraw
