// Opening the maker's web pages: the desktop's opener first, then the
// browser command that the environment names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The browser command line with the address in place of its placeholder:
// the command is cut at the quoted placeholder "\"%1\"" (at its opening
// quote), else at a bare "%1"; then one blank and the address follow.
std::string QWbrowserCommandLine(std::string_view command, std::string_view address);

// A command line split into its words; double quotes keep blanks together.
std::vector<std::string> QWsplitCommandLine(std::string_view commandLine);

// The browser command the environment names (BROWSER, its first entry);
// returns 0, or 2 when none is named.
int QWreadBrowserCommand(std::string& command);

// Shows the page through the desktop's opener, or the browser command
// when the opener cannot be started or fails, and returns at once: 0 when
// one of them started, 2 when neither could.  Programs are started
// directly, never through a shell, so nothing in the address is
// interpreted.
int openWebPage(const char* address);
