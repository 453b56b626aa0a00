/*
 * Turns a stored time into text, either in the short date form of a locale or by a pattern of
 * percent codes. The locale name is shared by the process, so setLocaleName affects later
 * shortDate calls on every GkDateTime; format does not use it.
 */
#include "platform/gui/GkDateTime.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <cstdio>

#include "platform/gui/GkQt_p.h"

namespace {

std::string& localeName() {
    static std::string name;
    return name;
}

QLocale userLocale() {
    // An empty name means the system's locale.
    return localeName().empty() ? QLocale::system() : QLocale(QString::fromStdString(localeName()));
}

std::string twoDigits(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

}  // namespace

GkDateTime GkDateTime::now() {
    return GkDateTime(qwsys::localTime());
}

void GkDateTime::setLocaleName(std::string_view name) {
    localeName() = std::string(name);
}

std::string GkDateTime::shortDate() const {
    QLocale locale = userLocale();
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year becomes the whole year.
    static const QRegularExpression shortYear("(?<!y)yy(?!y)");
    // The expression matches exactly two y's: dd/MM/yy becomes dd/MM/yyyy, while a pattern that
    // already has yyyy is left alone.
    pattern.replace(shortYear, "yyyy");
    return qwgui::fromQt(locale.toString(QDate(time_.year, time_.month, time_.day), pattern));
}

std::string GkDateTime::format(std::string_view pattern) const {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A percent sign at the very end has no code after it and is copied as it stands.
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        const char code = pattern[++i];
        switch (code) {
            // On the 12-hour clock hours 0 and 12 show as 12, and 13 shows as 01.
            case 'I': out += twoDigits(time_.hour % 12 == 0 ? 12 : time_.hour % 12); break;
            case 'H': out += twoDigits(time_.hour); break;
            case 'M': out += twoDigits(time_.minute); break;
            case 'S': out += twoDigits(time_.second); break;
            case 'p': out += time_.hour < 12 ? "AM" : "PM"; break;
            case 'd': out += twoDigits(time_.day); break;
            case 'm': out += twoDigits(time_.month); break;
            case 'y': out += twoDigits(time_.year % 100); break;
            case 'Y': out += std::to_string(time_.year); break;
            case '%': out += '%'; break;
            default:
                out += '%';
                out += code;
        }
    }
    return out;
}
