// The benchmarks' text as Qt's peer takes it: paragraph ends become line
// feeds.
#pragma once

#include <QString>

#include <string>

inline QString benchQtText(const std::string& text) {
    std::string copy = text;
    for (char& c : copy)
        if (c == '\r') c = '\n';
    return QString::fromLatin1(copy.data(), qsizetype(copy.size()));
}
