#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace larkspin {

// The interface's fonts for QML: "system font N pt, semibold, rounded design"
// becomes
//   font.family: Typography.family("rounded")
//   font.pixelSize: N
//   font.weight: Typography.weight("semibold")
//
// The UI face is Inter (Debian fonts-inter). The rounded design is Inter too:
// the rounded faces Debian packages (Quicksand) have a small x-height and thin
// strokes that blur at the 8-11 px sizes the rounded labels use.
class Typography : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ui READ ui CONSTANT)
    Q_PROPERTY(QString rounded READ rounded CONSTANT)
    Q_PROPERTY(QString digits READ digits CONSTANT)

public:
    explicit Typography(QObject* parent = nullptr);

    static Typography& shared();

    static QString ui();
    static QString rounded();

    // "default" (or empty) → ui, "rounded" → rounded, "serif" and
    // "monospaced" → the system's serif and fixed-pitch faces; anything else
    // → ui.
    static QString familyFor(const QString& design);

    // A face whose ten digits take one width, for numbers that change in
    // place (a countdown): Qt 6.4 cannot ask Inter for its tabular figures,
    // so the first of the candidates whose digits already line up, else the
    // fixed-pitch face. Looked up once.
    static QString digits();
    static QString digitsFamilyAmong(const QStringList& candidates);
    static bool digitsLineUp(const QString& family);
    Q_INVOKABLE QString family(const QString& design) const { return familyFor(design); }

    // ultraLight, thin, light, regular, medium, semibold, bold, heavy, black
    // → the matching QFont::Weight (the values of QML's Font.* weights);
    // anything else → regular.
    static int weightFor(const QString& name);
    Q_INVOKABLE int weight(const QString& name) const { return weightFor(name); }
};

} // namespace larkspin
