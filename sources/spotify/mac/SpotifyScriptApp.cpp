/*
 * Controls the Spotify app on the Mac by building AppleScript text and handing it to the script
 * runner. Commands go through runCommand, which puts them into envelope and drops the reply;
 * readNowPlaying and soundVolume keep the reply, the first with a script that has a frame of its
 * own. Questions about the installed app or its process go to the workspace instead, and probe
 * sends them through its own queue. No playing state is held here, so each reading asks the app
 * anew.
 */
#include "sources/spotify/mac/SpotifyScriptApp.h"

#include "platform/Workspace.h"
#include "sources/spotify/SpotifyAppPolicy.h"

#include <QPointer>
#include <QStringList>

namespace larkspin {

SpotifyScriptApp::SpotifyScriptApp(SpotifyScriptRunner& runner, Workspace& workspace, QObject* parent)
    : SpotifyAppPlatform(parent)
    , runner_(runner)
    , workspace_(workspace)
    , probes_(QStringLiteral("Larkspin.SpotifyRunningProbe"))
{
    // Signal to signal: the runner's change is passed on as this object's own. automationDenied
    // asks the runner directly, so there is no copy to keep in step.
    connect(&runner_, &SpotifyScriptRunner::automationDeniedChanged, this,
            &SpotifyAppPlatform::automationDeniedChanged);
}

SpotifyScriptApp::~SpotifyScriptApp() = default;

QString SpotifyScriptApp::envelope(const QString& body)
{
    // The body is put in as it stands, without any escaping, so it must already be valid
    // AppleScript. If Spotify does not run, the script ends without a result.
    return QStringLiteral("if application \"Spotify\" is running then\n    tell application \"Spotify\"\n        ") + body
        + QStringLiteral("\n    end tell\nend if");
}

QString SpotifyScriptApp::nowPlayingScript()
{
    // Each variable gets a default first and each property has its own try block, so one that
    // cannot be read leaves only its own field at the default. An unreadable state counts as
    // "stopped", which skips the track block: the reply is then the state, four empty texts, two
    // zeros and an empty address. The order of the fields joined by "|||" is what the parser
    // relies on, so a change here needs the same change there.
    static const QStringList lines{
        QStringLiteral("if application \"Spotify\" is running then"),
        QStringLiteral("    tell application \"Spotify\""),
        QStringLiteral("        set pstate to \"stopped\""),
        QStringLiteral("        try"),
        QStringLiteral("            set pstate to (player state as string)"),
        QStringLiteral("        end try"),
        QStringLiteral("        set tname to \"\""),
        QStringLiteral("        set aname to \"\""),
        QStringLiteral("        set alb to \"\""),
        QStringLiteral("        set art to \"\""),
        QStringLiteral("        set turi to \"\""),
        QStringLiteral("        set pos to 0"),
        QStringLiteral("        set dur to 0"),
        QStringLiteral("        if pstate is not \"stopped\" then"),
        QStringLiteral("            try"),
        QStringLiteral("                set t to current track"),
        QStringLiteral("                try"),
        QStringLiteral("                    set tname to name of t as string"),
        QStringLiteral("                end try"),
        QStringLiteral("                try"),
        QStringLiteral("                    set aname to artist of t as string"),
        QStringLiteral("                end try"),
        QStringLiteral("                try"),
        QStringLiteral("                    set alb to album of t as string"),
        QStringLiteral("                end try"),
        QStringLiteral("                try"),
        QStringLiteral("                    set art to artwork url of t as string"),
        QStringLiteral("                end try"),
        QStringLiteral("                try"),
        QStringLiteral("                    set turi to spotify url of t as string"),
        QStringLiteral("                end try"),
        QStringLiteral("                try"),
        QStringLiteral("                    set dur to duration of t"),
        QStringLiteral("                end try"),
        QStringLiteral("            end try"),
        QStringLiteral("            try"),
        QStringLiteral("                set pos to player position"),
        QStringLiteral("            end try"),
        QStringLiteral("        end if"),
        QStringLiteral("        return pstate & \"|||\" & tname & \"|||\" & aname & \"|||\" & alb & \"|||\" & art & \"|||\" "
                       "& pos & \"|||\" & dur & \"|||\" & turi"),
        QStringLiteral("    end tell"),
        QStringLiteral("else"),
        QStringLiteral("    return \"not-running\""),
        QStringLiteral("end if"),
    };
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<SpotifyAppProbe> SpotifyScriptApp::probe(bool checkInstalled)
{
    // The workspace's lookups stay off the main thread; only plain values
    // cross, and the answer needs nothing of this object.
    Workspace* workspace = &workspace_;
    // bundleID is a static constant and needs no capture, so the lambda holds just the workspace
    // pointer and a flag. The workspace has to outlive the queued work.
    co_return co_await probes_.run([workspace, checkInstalled] {
        SpotifyAppProbe probe;
        // The install lookup is made only on request; otherwise probe.installed keeps its default.
        // The process id is looked up either way.
        if (checkInstalled) {
            probe.installed = workspace->applicationURL(QString::fromLatin1(bundleID)).has_value();
        }
        probe.pid = workspace->runningProcess(QString::fromLatin1(bundleID));
        return probe;
    });
}

bool SpotifyScriptApp::processAlive(qint64 pid) const
{
    if (pid <= 0) {
        return false;
    }
    const std::optional<Workspace::ProcessRecord> record = workspace_.processRecord(pid);
    // A process number can be given to another program once its owner has ended, so the name must
    // match too, capital letter included. A zombie still has a record but no longer runs, and
    // counts as dead.
    return record && record->pid == pid && !record->zombie && record->name == QLatin1String(processName);
}

bool SpotifyScriptApp::runningNow() const
{
    // Asked afresh at each call and on the caller's thread, unlike probe, which goes through the
    // queue.
    return workspace_.runningProcess(QString::fromLatin1(bundleID)).has_value();
}

QCoro::Task<std::optional<SpotifyAppNowPlaying>> SpotifyScriptApp::readNowPlaying()
{
    const std::optional<QString> reply = co_await runner_.run(nowPlayingScript(), scriptLimit);
    // None means that the runner gave no reply. A client that is not running does reply, with
    // "not-running", and that is left to the parser.
    if (!reply) {
        co_return std::nullopt;
    }
    co_return SpotifyAppPolicy::parseNowPlaying(*reply);
}

QCoro::Task<void> SpotifyScriptApp::runCommand(QString body, Clock::Duration limit)
{
    // The runner's result is dropped, so the end of this task says that the script is over, not
    // that it worked.
    co_await runner_.run(envelope(body), limit);
}

QCoro::Task<void> SpotifyScriptApp::transport(SpotifyTransportVerb verb)
{
    switch (verb) {
    case SpotifyTransportVerb::playPause:
        return runCommand(QStringLiteral("playpause"), scriptLimit);
    case SpotifyTransportVerb::play:
        return runCommand(QStringLiteral("play"), scriptLimit);
    case SpotifyTransportVerb::pause:
        return runCommand(QStringLiteral("pause"), scriptLimit);
    case SpotifyTransportVerb::next:
        return runCommand(QStringLiteral("next track"), scriptLimit);
    case SpotifyTransportVerb::previous:
        // Previous leaves the switch and is handled by the last line, so every path returns a
        // task.
        break;
    }
    return runCommand(QStringLiteral("previous track"), scriptLimit);
}

QCoro::Task<void> SpotifyScriptApp::setPosition(double seconds)
{
    // No track is named, so the position applies to whatever plays when the script runs.
    return runCommand(QStringLiteral("set player position to ") + SpotifyAppPolicy::positionText(seconds),
                      scriptLimit);
}

QCoro::Task<void> SpotifyScriptApp::playTrack(const QString& uri)
{
    // The address passed its check: letters, digits and colons only, so no
    // quotation mark can end the string early.
    return runCommand(QStringLiteral("play track \"") + uri + QLatin1Char('"'), trackScriptLimit);
}

QCoro::Task<void> SpotifyScriptApp::openPlaylist(const QString& uri)
{
    // A playlist is opened by its location, where a single track uses "play track". The address
    // goes between quotation marks unescaped here too, so the caller must pass one that contains
    // none. Both use the longer track limit, 5000 against 3000 for the other commands.
    return runCommand(QStringLiteral("open location \"") + uri + QLatin1Char('"'), trackScriptLimit);
}

QCoro::Task<std::optional<QString>> SpotifyScriptApp::soundVolume()
{
    // The script itself turns the volume into an integer, so the reply can be handed on as text,
    // without parsing. There is none when the runner has no reply.
    return runner_.run(envelope(QStringLiteral("return (sound volume as integer)")), scriptLimit);
}

QCoro::Task<void> SpotifyScriptApp::setSoundVolume(int level)
{
    // The level is held to 0 to 100 before it enters the script: 130 is sent as 100, -5 as 0.
    return runCommand(QStringLiteral("set sound volume to %1").arg(std::clamp(level, 0, 100)), scriptLimit);
}

bool SpotifyScriptApp::openInFront()
{
    const std::optional<QString> url = workspace_.applicationURL(QString::fromLatin1(bundleID));
    if (!url) {
        return false;
    }
    // Opening an app that already runs brings it forward, so both cases take the same path. True
    // says that the app was found and the request made.
    workspace_.open(*url);
    return true;
}

bool SpotifyScriptApp::launchHidden()
{
    const std::optional<QString> url = workspace_.applicationURL(QString::fromLatin1(bundleID));
    if (!url) {
        return false;
    }
    const QPointer<SpotifyScriptApp> self(this);
    // The outcome comes later, through the callback. The true returned below means only that a
    // start was asked for; a failure is told by launchFailed, and a success is not reported here.
    workspace_.openHidden(*url, [self](std::optional<QString> error) {
        if (!error) {
            return;
        }
        // The workspace may answer on any thread.
        if (self) {
            // The queued call moves the signal to this object's thread, whichever thread the
            // answer came on. The error text is copied into the lambda because it runs after the
            // callback has returned, and self is looked at again because time passes in between.
            QMetaObject::invokeMethod(
                self.data(), [self, why = *error] {
                    if (self) {
                        emit self->launchFailed(why);
                    }
                },
                Qt::QueuedConnection);
        }
    });
    return true;
}

} // namespace larkspin
