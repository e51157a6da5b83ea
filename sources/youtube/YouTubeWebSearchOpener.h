#pragma once

#include "bridge/YouTubeBrowser.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin {

class BrowserLauncher;

// Opens YouTube's own search results in the user's YouTube browser, the way
// out when a catalogue search is refused. Safari has no application on this
// system, so asking for it opens nothing.
class YouTubeWebSearchOpener {
public:
    // What the system says about its browsers, asked afresh on every open.
    struct BrowserFacts {
        std::optional<QString> systemDefaultBrowser;
        QStringList installedChromium;
        std::optional<QString> extensionBrowser;
    };
    using FactsSource = std::function<BrowserFacts()>;

    YouTubeWebSearchOpener(BrowserLauncher& launcher, FactsSource facts);

    // True when the browser was asked to open the search; never waits for it.
    bool open(const QString& query, YouTubeBrowser browser);

private:
    BrowserLauncher& launcher_;
    FactsSource facts_;
};

} // namespace larkspin
