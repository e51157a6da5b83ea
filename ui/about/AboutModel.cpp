/*
 * Backs the About window with its version text, icon animation and links. A click enters through
 * puff(), which presses the icon, adds notes with fresh ids to the list model and schedules both
 * the release and the notes' removal on the clock. The link methods derive an address from the
 * stored values through AboutTextPolicy and pass it to the opener only when there is one.
 */
#include "ui/about/AboutModel.h"

#include "platform/Opener.h"
#include "ui/about/AboutTextPolicy.h"

#include <QUuid>

#include <algorithm>

namespace larkspin {

int AboutNotes::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, which would be one of the notes, has no children.
    return parent.isValid() ? 0 : int(notes_.size());
}

QVariant AboutNotes::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(notes_.size())) {
        return {};
    }
    const Note& note = notes_[std::size_t(index.row())];
    switch (role) {
    case idRole: return note.id;
    case glyphRole: return note.glyph;
    case dxRole: return note.dx;
    case scaleRole: return note.scale;
    case spinRole: return note.spin;
    default: return {};
    }
}

QHash<int, QByteArray> AboutNotes::roleNames() const
{
    return {{idRole, "noteId"}, {glyphRole, "glyph"}, {dxRole, "dx"}, {scaleRole, "noteScale"}, {spinRole, "spin"}};
}

void AboutNotes::append(const std::vector<Note>& notes)
{
    if (notes.empty()) {
        return;
    }
    // Qt takes an inclusive row range, announced before the vector changes: three notes joining
    // three others give rows 3 to 5. An empty batch would put the last row before the first, hence
    // the early return.
    const int first = int(notes_.size());
    beginInsertRows({}, first, first + int(notes.size()) - 1);
    notes_.insert(notes_.end(), notes.begin(), notes.end());
    endInsertRows();
}

void AboutNotes::remove(const QStringList& ids)
{
    // Walks backwards so that erasing a row does not shift the ones still to be checked. Each
    // match is announced as its own one-row removal, since the ids need not be adjacent.
    for (int row = int(notes_.size()) - 1; row >= 0; --row) {
        if (ids.contains(notes_[std::size_t(row)].id)) {
            beginRemoveRows({}, row, row);
            notes_.erase(notes_.begin() + row);
            endRemoveRows();
        }
    }
}

AboutModel::AboutModel(Values values, Opener& opener, Clock& clock, bool reduceMotion, QObject* parent)
    : QObject(parent), values_(std::move(values)), opener_(opener), clock_(clock), reduceMotion_(reduceMotion)
{
}

QString AboutModel::versionLine() const
{
    return AboutTextPolicy::versionLine(values_.version, values_.build);
}

void AboutModel::setIconPressed(bool pressed)
{
    // Signals only on a real change, so a second click while the icon is still down emits nothing.
    if (iconPressed_ != pressed) {
        iconPressed_ = pressed;
        emit iconPressedChanged();
    }
}

void AboutModel::puff()
{
    setIconPressed(true);
    release_ = clock_.after(kPressRelease, [this] { setIconPressed(false); });
    if (reduceMotion_) {
        return;
    }
    std::vector<AboutNotes::Note> trio;
    QStringList ids;
    for (const AboutTextPolicy::Note& note : AboutTextPolicy::puffNotes()) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        trio.push_back({id, QString::fromLatin1(note.glyph), note.dx, note.scale, note.spin});
        ids.append(id);
    }
    notes_.append(trio);
    // Departed timers are dropped as new ones come, so the list stays as
    // long as the notes on screen.
    std::erase_if(departures_, [](const Clock::TimerHandle& timer) { return !timer.isActive(); });
    // The ids are captured by value, so each timer removes just its own click's notes: clicks at 0
    // and 400 ms clear their trios at about 950 and 1350 ms.
    departures_.push_back(clock_.after(kNotesLife, [this, ids] { notes_.remove(ids); }));
}

void AboutModel::open(const std::optional<QUrl>& address)
{
    // An address the build got wrong does nothing; a failed open is not reported.
    if (address) {
        opener_.open(*address);
    }
}

void AboutModel::openWebsite()
{
    open(AboutTextPolicy::websiteAddress(values_.website));
}

void AboutModel::openSupport()
{
    open(AboutTextPolicy::supportAddress(values_.website));
}

void AboutModel::openContact()
{
    open(AboutTextPolicy::contactAddress(values_.supportEmail, values_.version, values_.build));
}

} // namespace larkspin
