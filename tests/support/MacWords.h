#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cctype>
#include <string>

namespace larkspin::test {

// The words and places of another desktop a Linux user must never read:
// its name, its settings application, its browser, its dock, keychain and
// file manager, its words for a touchpad and for the power saver, its
// applications folder, its modifier-key glyphs, and the build variables a
// configured build hides behind plain words.
inline QStringList macWordsIn(const QString& text)
{
    struct Word {
        const char* name;
        const char* pattern;
    };
    static const Word words[] = {
        {"macOS", "\\bmac ?os\\b"},
        {"Mac", "\\bMac(?=[\\s.,;:!?)]|$)"},
        {"System Settings", "\\bSystem Settings\\b"},
        {"System Preferences", "\\bSystem Preferences\\b"},
        {"Safari", "\\bSafari"},
        {"Dock", "\\bDock\\b"},
        {"Keychain", "\\bkeychain"},
        {"Finder", "\\bFinder\\b"},
        {"Trackpad", "\\btrackpad"},
        {"Low Power Mode", "\\bLow Power Mode\\b"},
        {"Applications folder", "\\bApplications folder\\b"},
        {"\u2318", "\u2318"},
        {"\u2325", "\u2325"},
        {"\u2303", "\u2303"},
        {"\u21e7", "\u21e7"},
        {"LARKSPIN_", "LARKSPIN_"},
    };
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> out;
        for (const Word& w : words) {
            const bool anyCase = QString::fromUtf8(w.name) == QLatin1String("macOS")
                                 || QString::fromUtf8(w.name) == QLatin1String("Keychain")
                                 || QString::fromUtf8(w.name) == QLatin1String("Trackpad");
            out.append(QRegularExpression(QString::fromUtf8(w.pattern),
                                          anyCase ? QRegularExpression::CaseInsensitiveOption
                                                  : QRegularExpression::NoPatternOption));
        }
        return out;
    }();
    QStringList found;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        if (patterns[i].match(text).hasMatch())
            found.append(QString::fromUtf8(words[i].name));
    }
    return found;
}

// One text a surface shows and where: the item path or menu entry, and the
// property it was read from.
struct ShownText {
    QString where;
    QString property;
    QString text;
    bool operator==(const ShownText&) const = default;
};

// The shown texts that name another desktop's words, each text once (a
// button and its label say the same), one line each with the words found,
// for a failure message that lists every offender at once.
inline QStringList macWordOffenders(const QList<ShownText>& shown)
{
    QStringList out;
    QSet<QString> seen;
    for (const ShownText& s : shown) {
        const QStringList words = macWordsIn(s.text);
        if (!words.isEmpty() && !seen.contains(s.text)) {
            seen.insert(s.text);
            out.append(QStringLiteral("  %1 [%2]: \"%3\" (%4)").arg(s.where, s.property, s.text, words.join(u", ")));
        }
    }
    return out;
}

// A parameterised case's name from its page name: the letters and digits.
struct ParamTestName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        std::string name;
        for (char c : std::string(info.param)) {
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        }
        return name;
    }
};

} // namespace larkspin::test
