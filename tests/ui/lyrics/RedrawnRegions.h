#pragma once

#include <QLoggingCategory>
#include <QRegion>
#include <QRegularExpression>
#include <QString>

#include <vector>

namespace larkspin::test {

// What Qt Quick's software renderer redrew of its windows, frame by frame, as
// it reports it in its debug log (the region it flushed; empty for a frame
// with nothing to paint). One at a time; grabs are not frames of the window.
class RedrawnRegions {
public:
    RedrawnRegions()
    {
        current_ = this;
        QLoggingCategory::setFilterRules(QStringLiteral("%1.debug=true").arg(QLatin1String(kCategory)));
        previous_ = qInstallMessageHandler(&RedrawnRegions::handle);
    }
    ~RedrawnRegions()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QStringLiteral("%1.debug=false").arg(QLatin1String(kCategory)));
        current_ = nullptr;
    }
    RedrawnRegions(const RedrawnRegions&) = delete;
    RedrawnRegions& operator=(const RedrawnRegions&) = delete;

    std::vector<QRegion> frames;

private:
    static constexpr const char* kCategory = "qt.scenegraph.softwarecontext.renderer";

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (!current_ || !context.category || qstrcmp(context.category, kCategory) != 0) {
            if (current_ && current_->previous_) {
                current_->previous_(type, context, message);
            }
            return;
        }
        if (message.startsWith(QLatin1String("render: nothing"))) {
            current_->frames.emplace_back();
        } else if (message.startsWith(QLatin1String("render QRegion("))) {
            current_->frames.push_back(parse(message));
        }
    }

    // "QRegion(x,y wxh)" or "QRegion(size=n, bounds=(…) - [(x,y wxh), …])".
    static QRegion parse(const QString& message)
    {
        QString rects = message;
        const qsizetype list = rects.indexOf(QLatin1String(" - ["));
        if (list >= 0) {
            rects = rects.mid(list);
        }
        static const QRegularExpression rect(QStringLiteral(R"((-?\d+),(-?\d+) (\d+)x(\d+))"));
        QRegion region;
        for (const auto& m : rect.globalMatch(rects)) {
            region += QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        }
        return region;
    }

    static inline RedrawnRegions* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

} // namespace larkspin::test
