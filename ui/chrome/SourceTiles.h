#pragma once

#include <QObject>

namespace larkspin {

// The source tiles' rules for QML (SourceTilePolicy), one instance for every engine.
class SourceTiles : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static SourceTiles& shared();

    Q_INVOKABLE double glyphOpacity(bool hovered, bool dimmedByOtherHover) const;
};

} // namespace larkspin
