#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace larkspin {

class SerialQueue;

// Compiles and runs AppleScript texts for every part of the app that sends
// them. All runs, whichever runner object and thread they come from, take
// turns on one process-wide serial queue, "com.larkspin.applescript", so no
// two scripts ever run at the same time; a run asked for from work already on
// that queue runs inline instead of waiting for itself. Every caller bounds
// its own scripts (bounded()), since one slow script holds up all others.
class AppleScriptRunner {
public:
    // What the script answered: its text, or how the platform prints a
    // result that has none (a list, a record, null).
    struct Descriptor {
        std::optional<QString> stringValue;
        QString description;
    };

    // At most one of the two is there: success has a descriptor, failure an
    // error dictionary, and a text that could not even be made into a script
    // has neither.
    struct Outcome {
        std::optional<Descriptor> descriptor;
        std::optional<QVariantMap> error;

        // The error dictionary's "NSAppleScriptErrorNumber" when it is an
        // integer; none without an error, without that entry, or for any
        // other kind of value.
        std::optional<int> errorNumber() const;
        // The whole error dictionary as one line, keys in order:
        // "{NSAppleScriptErrorMessage = …; NSAppleScriptErrorNumber = -1743;}";
        // empty without an error.
        QString errorText() const;
    };

    static constexpr char errorNumberKey[] = "NSAppleScriptErrorNumber";
    static constexpr char errorMessageKey[] = "NSAppleScriptErrorMessage";

    virtual ~AppleScriptRunner() = default;

    // Sets up the platform's scripting support once, from the main thread,
    // before any script runs in the background; called first thing at start.
    void prepareOnMainThread();
    // Blocks the caller until the script has run. Never throws: every
    // failure (compiling, running, a refusal, a time-out) is an outcome with
    // an error dictionary, left to the caller to read.
    Outcome execute(const QString& source);

    // The text with AppleScript's own bound on every Apple event it sends:
    // wrapped in "with timeout of <seconds> seconds" … "end timeout" unless
    // it already says "with timeout of" anywhere. A target that does not
    // answer in time fails the script with -1712.
    static QString bounded(const QString& source, int seconds);

    // The one queue every run takes its turn on; made on first use and kept
    // for the life of the process.
    static SerialQueue& queue();

protected:
    // Both run on the queue, one at a time.
    virtual void prepare() = 0;
    virtual Outcome run(const QString& source) = 0;
};

} // namespace larkspin
