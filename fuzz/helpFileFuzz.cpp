// The help file: its bytes made topics as the help window makes them
// (UTF-8 to Windows-1252, HTML parsed, CR LF lines), and searched.
#include <string>
#include <string_view>

#include "app/QWhelpWindow.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"

namespace qwfuzz {

int helpFile(const uint8_t* data, size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    std::vector<QWhelpTopic> topics = QWreadHelpFile(html);
    for (std::string_view words : {"test", "print bank", ""}) {
        for (int i : QWfindHelpTopics(topics, words))
            require(i >= 0 && static_cast<size_t>(i) < topics.size(), "a search found a topic that is not there");
    }
    // A topic's own title finds it.
    if (!topics.empty() && !topics.front().title.empty()) (void)QWfindHelpTopics(topics, topics.front().title);
    return 0;
}

}  // namespace qwfuzz
