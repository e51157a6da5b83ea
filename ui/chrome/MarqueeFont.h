#pragma once

#include <QFont>
#include <QMetaType>
#include <QString>

namespace larkspin {

// A font description that the marquee views and anything measuring their
// text share: the system font at a size, a weight and a design.
// weight: "ultraLight", "thin", "light", "regular", "medium", "semibold",
// "bold", "heavy", "black"; anything else reads as regular.
// design: "default", "serif", "rounded", "monospaced"; anything else reads as
// default. QML builds one with Marquee.font(size, weight, design), which
// answers the QFont directly.
class MarqueeFont {
    Q_GADGET
    Q_PROPERTY(double size MEMBER size)
    Q_PROPERTY(QString weight MEMBER weight)
    Q_PROPERTY(QString design MEMBER design)
public:
    double size = 13;
    QString weight = QStringLiteral("regular");
    QString design = QStringLiteral("default");

    MarqueeFont() = default;
    MarqueeFont(double size, QString weight, QString design);

    QFont font() const;

    static QFont::Weight qtWeight(const QString& name);
    // The family for a design name.
    static QString family(const QString& design);

    friend bool operator==(const MarqueeFont&, const MarqueeFont&) = default;
};

// Measurements of one line of text, raised to whole points.
struct MarqueeMetrics {
    double textWidth = 0;
    double lineHeight = 0;
};
MarqueeMetrics measureMarqueeText(const QString& text, const QFont& font);

} // namespace larkspin

Q_DECLARE_METATYPE(larkspin::MarqueeFont)
