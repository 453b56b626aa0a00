// The window a run on the printer shows while its document goes out: a
// message and a Cancel button.  The application makes it (the host's
// makePrintingWindow); the engine only asks it, after each piece of work,
// whether the teacher cancelled.
#pragma once

class QWprintingWindow {
public:
    virtual ~QWprintingWindow() = default;

    // Whether the teacher cancelled; input already waiting is let through
    // first, so that a click on Cancel (or Escape) is noticed.
    virtual bool cancelled() = 0;
    // Cancels as the Cancel button does.
    virtual void cancel() = 0;
};
