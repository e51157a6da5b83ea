#include "app/logging/LogRedaction.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace larkspin::LogRedaction {

namespace {

using Replacer = QString (*)(const QRegularExpressionMatch&);
// A cheap test that the text could hold a match; lets the common line skip a
// regex run.
using Gate = std::function<bool(const QString&)>;

struct Rule {
    QRegularExpression regex;
    Replacer replace;
    Gate gate;
};

// Short secret keys (the streaming server's u, p, t, s and the like) are
// only taken as whole keys, so that ordinary words ending in them are left
// alone. Longer keys only need no letter or digit before them.
constexpr char shortSecretKeys[] = "u|p|t|s|sk|code";
constexpr char longSecretKeys[] =
    "access_token|refresh_token|id_token|token|code_verifier|client_secret|secret|password|"
    "api_key|apikey|session_key";
constexpr char headerSecretKeys[] = "authorization|cookie";

constexpr char shortBoundary[] = R"((?:^|(?<=[\s?&"',;{(\[])))";
constexpr char longBoundary[] = R"((?<![\p{L}\p{N}]))";
constexpr char separator[] = R"((?:=|[ \t]*:[ \t]*))";

// The key and its separator stay; the value goes.
QString keepKey(const QRegularExpressionMatch& m)
{
    return m.captured(1) + QLatin1String(redacted);
}

// A JSON member whose value was quoted keeps its quotes.
QString keepJsonKey(const QRegularExpressionMatch& m)
{
    return m.captured(1) + (m.capturedStart(2) >= 0 ? QStringLiteral("\"<redacted>\"") : QLatin1String(redacted));
}

// The key as written, "=" and the mark.
QString replaceKeyValue(const QRegularExpressionMatch& m)
{
    const QStringView text = m.capturedView(0);
    return text.left(text.indexOf(QLatin1Char('='))).toString() + QLatin1Char('=') + QLatin1String(redacted);
}

// A web address keeps only its scheme; a home-folder path goes whole.
QString replaceAddressOrPath(const QRegularExpressionMatch& m)
{
    const QStringView text = m.capturedView(0);
    if (text.startsWith(QLatin1String("https"))) {
        return QStringLiteral("https://") + QLatin1String(redacted);
    }
    if (text.startsWith(QLatin1String("http"))) {
        return QStringLiteral("http://") + QLatin1String(redacted);
    }
    return QLatin1String(redacted);
}

bool containsAny(const QString& text, const QStringList& literals)
{
    return std::any_of(literals.begin(), literals.end(), [&](const QString& l) { return text.contains(l); });
}

// ASCII letter case folded by hand: Qt's caseless search is far slower than
// the regex it is meant to spare.
bool containsCaseless(const QString& text, const char* lowerNeedle)
{
    const qsizetype n = qsizetype(std::strlen(lowerNeedle));
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && (data[i + k] | 0x20) == char16_t(lowerNeedle[k])) {
            ++k;
        }
        if (k == n) {
            return true;
        }
    }
    return false;
}

// A '"' before a ':' with only blanks between: the shape of a JSON member.
bool mayHoldJsonMember(const QString& text)
{
    for (qsizetype i = text.indexOf(QLatin1Char(':')); i > 0; i = text.indexOf(QLatin1Char(':'), i + 1)) {
        qsizetype j = i - 1;
        while (j > 0 && text[j].isSpace()) {
            --j;
        }
        if (text[j] == QLatin1Char('"')) {
            return true;
        }
    }
    return false;
}

// Whether some '=' or ':' follows a short secret key or a word that ends in
// a long one: never
// false when the key-value rule below could match, and cheap on the common
// line that holds no secret.
bool mayHoldSecretKey(const QString& text)
{
    // Never destroyed: the log threads may still redact while the process exits.
    static const QStringList& shortKeys = *new QStringList(QString::fromLatin1(shortSecretKeys).split(QLatin1Char('|')));
    static const QStringList& longKeys = *new QStringList(QString::fromLatin1(longSecretKeys).split(QLatin1Char('|')));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('=') && c != QLatin1Char(':')) {
            continue;
        }
        qsizetype end = i;
        while (end > 0 && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t'))) {
            --end;
        }
        qsizetype begin = end;
        while (begin > 0 && end - begin < 24 &&
               (text[begin - 1].isLetterOrNumber() || text[begin - 1] == QLatin1Char('_'))) {
            --begin;
        }
        const QStringView word = QStringView(text).mid(begin, end - begin);
        const auto whole = [&](const QString& key) { return word.compare(key, Qt::CaseInsensitive) == 0; };
        const auto ending = [&](const QString& key) { return word.endsWith(key, Qt::CaseInsensitive); };
        if (std::any_of(shortKeys.begin(), shortKeys.end(), whole) ||
            std::any_of(longKeys.begin(), longKeys.end(), ending)) {
            return true;
        }
    }
    return false;
}

// key=value and "key: value" for every secret key but the two header names.
QString secretKeyValuePattern()
{
    return QStringLiteral("((?:%1(?:%2)|%3(?:%4))%5)")
               .arg(QLatin1String(shortBoundary), QLatin1String(shortSecretKeys), QLatin1String(longBoundary),
                    QLatin1String(longSecretKeys), QLatin1String(separator)) +
           QStringLiteral(R"((?:"[^"]*"|'[^']*'|["']?[^\s&,;"']+))");
}

// Authorization and cookie values hold a blank ("Bearer x") or several pairs
// ("a=1; b=2").
QString secretHeaderPattern()
{
    return QStringLiteral("(%1(?:%2)%3)").arg(QLatin1String(longBoundary), QLatin1String(headerSecretKeys), QLatin1String(separator)) +
           QStringLiteral(R"((?:"[^"]*"|(?:(?:bearer|basic|digest|token|negotiate)[ \t]+)?[^\s;,"']+)"
                          R"((?:;[ \t]*[^\s;,="']+=[^\s;,"']*)*))");
}

// A JSON member under any secret key, its value quoted (group 2) or bare.
QString secretJsonPattern()
{
    return QStringLiteral(R"re(("(?:%1)"\s*:\s*)(?:(")(?:[^"\\]|\\.)*"|[^\s,}\]]+))re")
        .arg(secretFields().join(QLatin1Char('|')));
}

QStringList homeRoots(const QStringList& homeFolders)
{
    QStringList roots{QStringLiteral("/Users/"), QStringLiteral("/home/")};
    for (const QString& raw : homeFolders) {
        const QString home = QDir::cleanPath(raw);
        if (home.size() < 2 || !home.startsWith(QLatin1Char('/')) || home.startsWith(roots[0]) ||
            home.startsWith(roots[1])) {
            continue;
        }
        roots << home;
    }
    return roots;
}

QString homePattern(const QStringList& roots)
{
    QStringList alternatives;
    for (const QString& root : roots) {
        alternatives << (root.endsWith(QLatin1Char('/'))
                             ? QRegularExpression::escape(root) + QStringLiteral(R"([^\s"']+)")
                             // a home elsewhere counts only as a whole folder name
                             : QRegularExpression::escape(root) + QStringLiteral(R"((?![^/\s"'])[^\s"']*)"));
    }
    return alternatives.join(QLatin1Char('|'));
}

} // namespace

struct Redactor::Patterns {
    std::vector<Rule> rules;
};

QStringList sensitiveFields()
{
    return {QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("album"),   QStringLiteral("track"),
            QStringLiteral("video"), QStringLiteral("videoId"), QStringLiteral("videoID"), QStringLiteral("url"),
            QStringLiteral("URL"),   QStringLiteral("href"),    QStringLiteral("server"),  QStringLiteral("host"),
            QStringLiteral("path"),  QStringLiteral("query"),   QStringLiteral("playlist")};
}

QStringList secretFields()
{
    return QStringList{QLatin1String(shortSecretKeys), QLatin1String(longSecretKeys), QLatin1String(headerSecretKeys)}
        .join(QLatin1Char('|'))
        .split(QLatin1Char('|'));
}

Redactor::Redactor(const QStringList& homeFolders)
{
    auto patterns = std::make_unique<Patterns>();
    const auto caseless = QRegularExpression::CaseInsensitiveOption;
    const QString keys = sensitiveFields().join(QLatin1Char('|'));
    const QStringList homes = homeRoots(homeFolders);
    const QStringList addressOrHome = QStringList{QStringLiteral("://")} + homes;
    struct Spec {
        QString pattern;
        QRegularExpression::PatternOptions options;
        Replacer replace;
        Gate gate;
    };
    // In this order: the secrets first (a header value before the bearer
    // credential inside it, which goes before the key-value forms), then the
    // song and address keys, then web addresses and home paths together.
    const std::vector<Spec> specs = {
        {secretHeaderPattern(), caseless, keepKey,
         [](const QString& t) { return containsCaseless(t, "authorization") || containsCaseless(t, "cookie"); }},
        {secretJsonPattern(), caseless, keepJsonKey, mayHoldJsonMember},
        {QStringLiteral(R"(\b(bearer[ \t]+)[A-Za-z0-9\-._~+/]+=*)"), caseless, keepKey,
         [](const QString& t) { return containsCaseless(t, "bearer"); }},
        {secretKeyValuePattern(), caseless, keepKey, mayHoldSecretKey},
        {QStringLiteral(R"(\b()") + keys + QStringLiteral(R"()="[^"]*")"), caseless, replaceKeyValue,
         [](const QString& t) { return t.contains(QLatin1Char('"')) && t.contains(QLatin1String("=\"")); }},
        {QStringLiteral(R"(\b()") + keys + QStringLiteral(R"()=[^\s]+)"), caseless, replaceKeyValue,
         [](const QString& t) { return t.contains(QLatin1Char('=')); }},
        // One pass for both: a home path ends where a web address does, and
        // neither replacement holds the other's start, so one left-to-right
        // pass gives what two would.
        {QStringLiteral(R"(\bhttps?://[^\s"']+|)") + homePattern(homes), {}, replaceAddressOrPath,
         [addressOrHome](const QString& t) {
             return t.contains(QLatin1Char('/')) && containsAny(t, addressOrHome);
         }},
    };
    for (const Spec& spec : specs) {
        QRegularExpression regex(spec.pattern, spec.options | QRegularExpression::UseUnicodePropertiesOption);
        if (!regex.isValid()) {
            continue; // a rule that does not compile is left out; the others still apply
        }
        // Compiled here, once, so that matching later only reads it.
        regex.optimize();
        patterns->rules.push_back(Rule{regex, spec.replace, spec.gate});
    }
    patterns_ = std::move(patterns);
}

Redactor::~Redactor() = default;

QString Redactor::redact(const QString& input) const
{
    QString text = input;
    for (const Rule& rule : patterns_->rules) {
        if (!rule.gate(text)) {
            continue;
        }
        auto it = rule.regex.globalMatch(text);
        if (!it.hasNext()) {
            continue;
        }
        // Matches do not overlap, so building forward gives what replacing
        // from the last match to the first would.
        QString out;
        out.reserve(text.size());
        qsizetype last = 0;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            out += rule.replace(m);
            last = m.capturedEnd();
        }
        out += QStringView(text).mid(last);
        text = std::move(out);
    }
    return text;
}

QString redact(const QString& text)
{
    // Never destroyed: the log threads may still redact while the process exits.
    static const Redactor& redactor = *new Redactor(QStringList{QDir::homePath()});
    return redactor.redact(text);
}

} // namespace larkspin::LogRedaction
