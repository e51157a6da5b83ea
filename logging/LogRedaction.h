#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Rules that take secrets, song and address details and home-folder paths out
// of log lines before they are written anywhere.
namespace larkspin::LogRedaction {

inline constexpr char redacted[] = "<redacted>";

// The fifteen song, video, address, server and playlist keys whose value is
// replaced after "key=".
QStringList sensitiveFields();
// Keys whose values are secrets: replaced in key=value, "key: value" and JSON
// forms.
QStringList secretFields();

// Redacts with the process's own home folder. Thread-safe; the patterns are
// compiled once, at first use.
QString redact(const QString& text);

// The same rules with the home folders given (used by redact() with the
// process's home, and by tests with a home of their choosing).
class Redactor {
public:
    explicit Redactor(const QStringList& homeFolders);
    ~Redactor();
    Redactor(const Redactor&) = delete;
    Redactor& operator=(const Redactor&) = delete;

    QString redact(const QString& text) const;

private:
    struct Patterns;
    std::unique_ptr<const Patterns> patterns_;
};

} // namespace larkspin::LogRedaction
