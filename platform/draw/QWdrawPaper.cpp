/*
 * Turns a paper name or the system's settings into a Paper in thousandths of an inch, using Qt's
 * table of page sizes as the only source of measures. systemPaper() tries its sources in turn and
 * takes the first that yields a positive width. Each helper returns an empty Paper, width 0, when
 * it finds nothing, and that value moves the search on.
 */
#include "platform/draw/QWdrawPaper.h"

#include <QPageSize>
#include <QString>

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace qwdraw {

namespace {

Paper paperOf(const QPageSize& size) {
    if (!size.isValid()) return {};
    const QSizeF inches = size.size(QPageSize::Inch);
    // Rounded, not cut, so a product just under a whole number does not lose a thousandth: Letter,
    // 8.5 x 11 inches, becomes 8500 x 11000.
    return {size.key().toStdString(), static_cast<int>(std::lround(inches.width() * 1000)),
            static_cast<int>(std::lround(inches.height() * 1000))};
}

// The first word of the paper file (lines starting with '#' are comments).
std::string nameInFile(const char* path) {
    // A file that cannot be opened gives no lines, hence an empty name, which paperNamed() treats
    // as unknown.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t end = line.find_first_of(" \t\r", start);
        return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return {};
}

// The paper of the locale the environment names for LC_PAPER, whatever
// locale the program itself has set.
Paper localePaper() {
    locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return {};
    const auto millimetres = [locale](nl_item item) {
        // These items return a number in place of a string pointer, so the result must be cast and
        // never dereferenced.
        return static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(item, locale)));
    };
    const int width = millimetres(_NL_PAPER_WIDTH), height = millimetres(_NL_PAPER_HEIGHT);
    freelocale(locale);
    if (width <= 0 || height <= 0) return {};
    // The match is fuzzy by default, which whole millimetres need: 216 x 279 still finds Letter
    // (215.9 x 279.4). Without a match the id is Custom, whose page size is invalid, so paperOf()
    // returns width 0.
    return paperOf(QPageSize(QPageSize::id(QSizeF(width, height), QPageSize::Millimeter)));
}

}  // namespace

Paper paperNamed(const std::string& name) {
    const QString wanted = QString::fromStdString(name).trimmed();
    if (wanted.isEmpty()) return {};
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto pageId = static_cast<QPageSize::PageSizeId>(id);
        if (pageId == QPageSize::Custom) continue;
        if (QPageSize::key(pageId).compare(wanted, Qt::CaseInsensitive) == 0) return paperOf(QPageSize(pageId));
    }
    return {};
}

Paper systemPaper() {
    if (const char* named = std::getenv("PAPERSIZE")) {
        // An unknown name is no error; the search goes on to the paper file.
        if (Paper p = paperNamed(named); p.width > 0) return p;
    }
    const char* file = std::getenv("PAPERCONF");
    // /etc/papersize stands in only when PAPERCONF is unset or empty. If the file it names is
    // missing or useless, the locale comes next.
    if (Paper p = paperNamed(nameInFile(file != nullptr && *file != '\0' ? file : "/etc/papersize")); p.width > 0)
        return p;
    if (Paper p = localePaper(); p.width > 0) return p;
    return paperOf(QPageSize(QPageSize::A4));
}

}  // namespace qwdraw
