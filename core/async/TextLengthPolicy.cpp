#include "core/async/TextLengthPolicy.h"

namespace larkspin::TextLengthPolicy {

QString capped(QString text)
{
    if (text.size() <= maxLength) {
        return text;
    }
    const bool splitsPair = text.at(maxLength - 1).isHighSurrogate() && text.at(maxLength).isLowSurrogate();
    text.truncate(splitsPair ? maxLength - 1 : maxLength);
    // A cut text keeps no spare capacity from the long one.
    text.squeeze();
    return text;
}

} // namespace larkspin::TextLengthPolicy
