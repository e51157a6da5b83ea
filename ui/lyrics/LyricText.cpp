/*
 * Passes QML text through the same display rules that LyricWipeText applies.
 */
#include "ui/lyrics/LyricText.h"

#include "ui/lyrics/LyricTextPolicy.h"

namespace larkspin {

QString LyricText::display(const QString& text) const
{
    return LyricTextPolicy::displayText(text);
}

} // namespace larkspin
