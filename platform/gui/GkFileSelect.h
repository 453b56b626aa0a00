// The open and save file choosers and the folder chooser.
//
// Test seam: a responder answers in place of the chooser.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class GkWindow;

struct GkFileRequest {
    int flags = 0;
    std::string title;   // Windows-1252
    std::string path;    // the path offered (UTF-8, as every path)
    std::string filter;  // "Name (*.ext)|*.ext|All files (*.*)|*.*"
};

class GkFileSelect {
public:
    enum Flags {
        kMustExist = 1,  // open: the file must exist
        kSave = 2,       // save: a new name (an existing file may be named; no question asked)
        kFolder = 4,     // a folder
        kOpen = 8,
    };

    // Asks for a path; path holds the one offered and receives the choice
    // (the system's UTF-8).  False when the user cancelled.
    [[nodiscard]] static bool choose(int flags, std::string_view title, std::string& path, GkWindow* parent,
                                     std::string_view filter = {});

    // The folder a chooser opens in when the path offered names none: where
    // the teacher last worked, the folder of the last bank or test opened
    // or of the last file chosen (at first the working folder).
    static void workedOn(std::string_view path);
    static const std::string& workFolder();
    // Back to the start's: the working folder (for a tool that runs the
    // program again in the same process).
    static void forgetWorkFolder();

    // Answers: true with the path set, or false for cancel.
    using Responder = std::function<bool(const GkFileRequest& request, std::string& path)>;
    static Responder setResponder(Responder responder);
};
