#include "logging/LogRedaction.h"

#include <QDir>
#include <QRegularExpression>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <cstring>
#include <functional>
#include <vector>

namespace larkspin::LogRedaction {

namespace {

// One match: the whole span and the spans of the capture groups, as UTF-16
// offsets into the text (-1 for a group that did not take part).
struct Match {
    QStringView text;
    std::array<qsizetype, 2 * 4> spans{};

    qsizetype start(int group = 0) const { return spans[2 * group]; }
    qsizetype end(int group = 0) const { return spans[2 * group + 1]; }
    QStringView captured(int group = 0) const
    {
        return start(group) < 0 ? QStringView() : text.mid(start(group), end(group) - start(group));
    }
};

using Replacer = QString (*)(const Match&);
// A cheap test that the text could hold a match; lets the common line skip a
// regex run.
using Gate = std::function<bool(const QString&)>;

// The regex engine that QRegularExpression wraps, called directly: Qt's
// per-match objects cost more than the matching itself on a log line.
class Pattern {
public:
    Pattern(const QString& pattern, bool caseless)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const uint32_t options = PCRE2_UTF | PCRE2_UCP | (caseless ? PCRE2_CASELESS : 0);
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options,
                              &error, &offset, nullptr);
        if (code_) {
            pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE); // falls back to the interpreter if JIT is unavailable
        }
    }
    ~Pattern() { pcre2_code_free(code_); }
    Pattern(Pattern&& other) noexcept : code_(std::exchange(other.code_, nullptr)) {}
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    bool isValid() const { return code_ != nullptr; }

    // The first match at or after `from`. The text must be valid UTF-16:
    // Redactor::redact replaces lone surrogates first.
    std::optional<Match> match(QStringView text, qsizetype from) const
    {
        // One match-data block per thread, reused: redaction runs on the log
        // queues and on callers' threads.
        thread_local std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create(4, nullptr), &pcre2_match_data_free);
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()),
                                   PCRE2_SIZE(from), PCRE2_NO_UTF_CHECK, data.get(), nullptr);
        if (rc < 0) {
            return std::nullopt;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        Match m{text, {}};
        const int groups = std::min<int>(rc == 0 ? 4 : rc, 4);
        m.spans.fill(-1);
        for (int g = 0; g < groups; ++g) {
            if (ovector[2 * g] != PCRE2_UNSET) {
                m.spans[2 * g] = qsizetype(ovector[2 * g]);
                m.spans[2 * g + 1] = qsizetype(ovector[2 * g + 1]);
            }
        }
        return m;
    }

private:
    pcre2_code* code_ = nullptr;
};

struct Rule {
    Pattern regex;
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
QString keepKey(const Match& m)
{
    return m.captured(1).toString() + QLatin1String(redacted);
}

// A JSON member whose value was quoted keeps its quotes.
QString keepJsonKey(const Match& m)
{
    return m.captured(1).toString() + (m.start(2) >= 0 ? QStringLiteral("\"<redacted>\"") : QLatin1String(redacted));
}

// The key as written, "=" and the mark.
QString replaceKeyValue(const Match& m)
{
    const QStringView text = m.captured(0);
    return text.left(text.indexOf(QLatin1Char('='))).toString() + QLatin1Char('=') + QLatin1String(redacted);
}

// A web address keeps only its scheme; a home-folder path goes whole.
QString replaceAddressOrPath(const Match& m)
{
    const QStringView text = m.captured(0);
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
    const bool caseless = true;
    const QString keys = sensitiveFields().join(QLatin1Char('|'));
    const QStringList homes = homeRoots(homeFolders);
    const QStringList addressOrHome = QStringList{QStringLiteral("://")} + homes;
    struct Spec {
        QString pattern;
        bool caseless;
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
        // Compiled here, once, so that matching later only reads it.
        Pattern regex(spec.pattern, spec.caseless);
        if (!regex.isValid()) {
            continue; // a rule that does not compile is left out; the others still apply
        }
        patterns->rules.push_back(Rule{std::move(regex), spec.replace, spec.gate});
    }
    patterns_ = std::move(patterns);
}

Redactor::~Redactor() = default;

QString Redactor::redact(const QString& input) const
{
    // A lone surrogate would make the engine refuse the whole line, which
    // would then pass unredacted.
    QString text = input;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    for (const Rule& rule : patterns_->rules) {
        if (!rule.gate(text)) {
            continue;
        }
        auto m = rule.regex.match(text, 0);
        if (!m) {
            continue;
        }
        // Matches do not overlap, so building forward gives what replacing
        // from the last match to the first would.
        QString out;
        out.reserve(text.size());
        qsizetype last = 0;
        while (m) {
            out += QStringView(text).mid(last, m->start() - last);
            out += rule.replace(*m);
            last = m->end();
            // An empty match moves on by one unit so the scan always ends.
            const qsizetype next = m->end() > m->start() ? m->end() : m->end() + 1;
            m = next <= text.size() ? rule.regex.match(text, next) : std::nullopt;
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
