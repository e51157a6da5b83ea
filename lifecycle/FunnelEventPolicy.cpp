/*
 * Pure rules behind the usage milestones: the text each is stored and sent under, the shape of the
 * stored list, the JSON body and the gates before sending. rawValue() is the one source of the
 * texts, and fromRawValue() inverts it by trying the entries of allEvents. Nothing here keeps
 * state: the caller passes in the list, the date and the flags and acts on the answer.
 */
#include "lifecycle/FunnelEventPolicy.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace larkspin::FunnelEventPolicy {

namespace {

// stored() writes in this order, and fromRawValue() does not recognise a milestone that is missing
// here.
constexpr std::array allEvents{FunnelEvent::setupCompleted, FunnelEvent::firstPlay};

// QChar::isDigit() would also accept the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString rawValue(FunnelEvent event)
{
    switch (event) {
    case FunnelEvent::setupCompleted: return QStringLiteral("setup_completed");
    case FunnelEvent::firstPlay: return QStringLiteral("first_play");
    }
    return QStringLiteral("setup_completed");
}

std::optional<FunnelEvent> fromRawValue(const QString& text)
{
    for (FunnelEvent event : allEvents) {
        if (rawValue(event) == text) {
            return event;
        }
    }
    return std::nullopt;
}

QStringList stored(const QStringList& list)
{
    QStringList out;
    for (FunnelEvent event : allEvents) {
        if (list.contains(rawValue(event))) {
            out.append(rawValue(event));
        }
    }
    // The known milestones are already placed, so only foreign texts are added: {"x",
    // "first_play", "x"} becomes {"first_play", "x"}.
    for (const QString& text : list) {
        if (!fromRawValue(text) && !out.contains(text)) {
            out.append(text);
        }
    }
    return out;
}

std::optional<QString> cleanVersion(const std::optional<QString>& version)
{
    if (!version) {
        return std::nullopt;
    }
    const QString trimmed = version->trimmed();
    // Empty parts are kept so that they count: "1..2" has three parts and fails on the empty one,
    // "1.2.3." has four.
    const QStringList parts = trimmed.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 3) {
        return std::nullopt;
    }
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isAsciiDigit)) {
            return std::nullopt;
        }
    }
    return trimmed;
}

QString coarseDay(const QDateTime& date)
{
    // Converted before the day is taken: 01:30 on 2 May at +02:00 is still 1 May in UTC.
    const QDate day = date.toTimeZone(QTimeZone::utc()).date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

QByteArray body(const Payload& payload)
{
    // QJsonObject keeps its keys sorted and never escapes "/".
    QJsonObject object;
    object.insert(QStringLiteral("e"), rawValue(payload.event));
    object.insert(QStringLiteral("v"), payload.version);
    object.insert(QStringLiteral("os"), payload.osMajor);
    object.insert(QStringLiteral("d"), payload.day);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QStringList seed(bool firstLaunch, bool setupCompleted)
{
    if (firstLaunch) {
        return {};
    }
    QStringList list;
    if (setupCompleted) {
        list.append(rawValue(FunnelEvent::setupCompleted));
    }
    // Added whatever setupCompleted says, so an installation with unfinished setup can still
    // record setup_completed later.
    list.append(rawValue(FunnelEvent::firstPlay));
    return list;
}

bool isFirstPlay(const QString& state, const QString& track)
{
    return state == QLatin1String("playing") && !track.trimmed().isEmpty();
}

bool allowsSending(const Gates& gates)
{
    // The developer flag lifts only the development build's gate, not the UI test mode's or the
    // user's switch.
    return gates.usageCountsEnabled && !gates.uiTestMode && (!gates.developmentBuild || gates.developerFlagSet);
}

bool developerFlagSet(const std::optional<QString>& value)
{
    return value == QStringLiteral("1");
}

bool isSupportedSystemMajor(std::optional<int> major)
{
    return major && *major >= 26 && *major <= 99;
}

} // namespace larkspin::FunnelEventPolicy
