// A moment of local time and its texts: the user locale's short date and
// times formatted with strftime-style codes.  The moment comes from the
// system layer's local time, which tests can fix; the locale is the user's
// unless a test names one.  Texts are Windows-1252.
#pragma once

#include <string>
#include <string_view>

#include "system/QWsysInfo.h"

class GkDateTime {
public:
    // The current local time.
    static GkDateTime now();
    explicit GkDateTime(const qwsys::LocalTime& time) : time_(time) {}

    const qwsys::LocalTime& fields() const { return time_; }
    // The locale's short date with the year written in full (4/7/2024 in
    // the United States).
    std::string shortDate() const;
    // The pattern with its codes replaced: %I hour 01-12, %H hour 00-23, %M
    // minute, %S second, %p AM or PM, %d day, %m month (both two digits),
    // %y year of the century, %Y year, %% a percent sign.  Other characters
    // (and unknown codes) are copied.
    std::string format(std::string_view pattern) const;

    // Test seam: the locale the short date follows (a name such as "en_US");
    // empty gives the user's again.
    static void setLocaleName(std::string_view name);

private:
    qwsys::LocalTime time_;
};
