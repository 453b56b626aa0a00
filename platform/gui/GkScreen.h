// Facts about the screen: its size, the work area (the screen less the
// desktop's panels) and the standard sizes of window parts, in pixels.
#pragma once

struct GkScreenFacts {
    int width = 0, height = 0;                                     // the whole screen
    int workLeft = 0, workTop = 0, workWidth = 0, workHeight = 0;  // the work area
    int scrollBarSize = 0;                                         // thickness of a standard scroll bar
    int bitsPerPixel = 24;                                         // colour depth
    // What the window system draws around a top-level window (its caption
    // and borders), as a shown window has it; 0 where none is known.
    int decorationLeft = 0, decorationTop = 0, decorationRight = 0, decorationBottom = 0;
};

class GkScreen {
public:
    // The facts in force: the system's, unless a test pinned its own.
    static GkScreenFacts facts();
    static void pin(const GkScreenFacts& facts);
    static void unpin();

    static int width() { return facts().width; }
    static int height() { return facts().height; }
    static int scrollBarSize() { return facts().scrollBarSize; }
    static int bitsPerPixel() { return facts().bitsPerPixel; }
    // The work area as width and height, and its left and top.
    static void workArea(int& width, int& height, int* left = nullptr, int* top = nullptr);
};
