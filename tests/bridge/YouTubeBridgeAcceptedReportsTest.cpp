// The stream of tab reports the bridge hands on to the display: each report
// the bridge follows, once, in order and numbered; never one behind its tab
// stream, whichever road it came by.
#include "tests/bridge/BridgeTestRelay.h"

using namespace larkspin;
using namespace larkspin::test;

namespace {

// One report as the signal delivered it. seq is the tab's own counter and may skip; sequence is
// the bridge's number for the hand-over and runs 1, 2, 3. The defaulted equality lets a test
// compare the whole stream at once.
struct Handed {
    QString uuid;
    qint64 seq = 0;
    quint64 sequence = 0;
    bool operator==(const Handed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints c1#3@2 for tab
// c1, seq 3, handed on second.
void PrintTo(const Handed& h, std::ostream* os)
{
    *os << h.uuid.toStdString() << "#" << h.seq << "@" << h.sequence;
}

class AcceptedReports : public BridgeFixture {
protected:
    void follow()
    {
        // Dropping the old connection first keeps a second call from recording each report twice.
        // The new one belongs to the bridge that exists now, so a test that makes another bridge
        // has to call this again.
        QObject::disconnect(watch_);
        watch_ = QObject::connect(bridge.get(), &YouTubeSafariExtensionBridge::tabReportAccepted,
                                  [this](const YouTubeTabState& report, quint64 sequence) {
                                      handed.push_back({report.uuid.value_or(QString()), report.seq, sequence});
                                  });
    }
    // The lambda writes to handed, which is destroyed before the members of the base class.
    // Cutting the connection here keeps a late signal from reaching a dead vector; if the bridge
    // is already gone, the call does nothing.
    void TearDown() override { QObject::disconnect(watch_); }

    std::vector<Handed> handed;

private:
    QMetaObject::Connection watch_;
};

} // namespace

TEST_F(AcceptedReports, EachFollowedReportIsHandedOnOnceInOrderAndNeverOneBehindItsStream)
{
    follow();
    auto& chrome = chromeRelay();
    report(chrome, tab(QStringLiteral("c1"), 1, true, now()));
    report(chrome, tab(QStringLiteral("c1"), 3, true, now()));
    // Behind seq 3 with the same stamp: a late report, dropped at the edge.
    chrome.report(tab(QStringLiteral("c1"), 2, false, now(), QStringLiteral("pause")));
    report(chrome, tab(QStringLiteral("c1"), 4, true, now(), QStringLiteral("heartbeat")));

    // The dropped seq 2 uses up no number: seq 3 is handed on as 2 and seq 4 as 3.
    EXPECT_EQ(handed, (std::vector<Handed>{{QStringLiteral("c1"), 1, 1}, {QStringLiteral("c1"), 3, 2},
                                           {QStringLiteral("c1"), 4, 3}}));
    ASSERT_TRUE(bridge->lastState());
    EXPECT_EQ(bridge->lastState()->seq, 4) << "the bridge's state and the stream end on the same report";
}

TEST_F(AcceptedReports, AReportTheBridgeDoesNotFollowIsNotHandedOn)
{
    follow();
    auto& safariSide = safariRelay();
    report(safariSide, tab(QStringLiteral("s1"), 1, false, now()));
    auto& chrome = chromeRelay();
    // A paused tab of the browser that is not the active source.
    report(chrome, tab(QStringLiteral("c1"), 1, false, now(), QStringLiteral("pause"), 7));
    ASSERT_EQ(bridge->lastState()->uuid, QStringLiteral("s1"));
    EXPECT_EQ(handed, (std::vector<Handed>{{QStringLiteral("s1"), 1, 1}}));
}

TEST_F(AcceptedReports, ASharedChannelReportIsOrderedWithTheSocketsBeforeItIsHandedOn)
{
    SharedSuiteRoad road;
    road.open(settings);
    // The bridge is made after the road is open, and followed after that, since follow connects to
    // the current object.
    makeBridge();
    follow();
    const auto share = [&](qint64 seq, qint64 updatedAtMs) {
        YouTubeTabState s;
        s.uuid = QStringLiteral("s1");
        s.url = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");
        s.playing = true;
        s.seq = seq;
        s.updatedAtMs = updatedAtMs;
        road.share(s);
    };
    const qint64 at = now();
    auto& relay = safariRelay();
    report(relay, tab(QStringLiteral("s1"), 5, true, at));

    share(4, at + 100); // the same tab's older number: its counter did not restart
    ASSERT_EQ(bridge->lastState()->seq, 4) << "the shared channel's own rule still feeds the bridge's state";
    share(6, at + 100);
    share(0, at + 200); // no number at all

    // Of the shared reports only seq 6 is ahead of the socket's 5, so it is the second hand-over;
    // 4 and 0 leave no gap in the numbering.
    EXPECT_EQ(handed, (std::vector<Handed>{{QStringLiteral("s1"), 5, 1}, {QStringLiteral("s1"), 6, 2}}));
    bridge.reset(); // before the suite and the centre it reads
}

TEST_F(AcceptedReports, AnAcknowledgementsReportIsHandedOnBeforeItsSenderHearsUnlessItIsBehind)
{
    follow();
    auto& chrome = chromeRelay();
    report(chrome, tab(QStringLiteral("c1"), 4, true, now()));
    // The sender hears each acknowledgement with what had been handed on by then.
    std::vector<std::size_t> handedWhenHeard;
    const auto acknowledge = [&](const TabReport& carried) {
        // Each call sends one command and hears one answer, so this count tells which COMMAND
        // frame to wait for and when the answer has come.
        const std::size_t before = handedWhenHeard.size();
        bridge->sendCommandAwaitAck(YouTubeBridgeCommandName::pause, std::nullopt, std::chrono::milliseconds(2600),
                                    [&](std::optional<YouTubeCommandAck> ack) {
                                        EXPECT_TRUE(ack.has_value());
                                        handedWhenHeard.push_back(handed.size());
                                    });
        ASSERT_TRUE(chrome.waitForFrames(QStringLiteral("COMMAND"), static_cast<int>(before) + 1));
        // The acknowledgement has to carry the id of the command just sent, which is the last
        // frame of its type.
        const QString id = chrome.framesOfType(QStringLiteral("COMMAND")).last().value(QStringLiteral("id")).toString();
        // The state goes in last, so a percent sign followed by a digit inside it cannot be taken
        // for a placeholder by a later arg call.
        chrome.sendJson(QStringLiteral(R"({"type":"COMMAND_ACK","token":"%1","ack":{"commandId":"%2","ok":true,"seq":%3,"updatedAtMs":%4,"state":%5}})")
                            .arg(Relay::token(), id)
                            .arg(carried.seq)
                            .arg(carried.updatedAtMs)
                            .arg(stateJson(carried)));
        ASSERT_TRUE(waitUntil([&] { return handedWhenHeard.size() == before + 1; }));
    };
    acknowledge(tab(QStringLiteral("c1"), 5, false, now(), QStringLiteral("pause")));
    acknowledge(tab(QStringLiteral("c1"), 3, true, now(), QStringLiteral("play")));

    EXPECT_EQ(handed, (std::vector<Handed>{{QStringLiteral("c1"), 4, 1}, {QStringLiteral("c1"), 5, 2}}));
    // Seq 5 raises the count from 1 to 2 before its sender hears; the other order would record 1.
    // Seq 3 is behind 5, so the count stays at 2, yet its sender still gets an acknowledgement.
    EXPECT_EQ(handedWhenHeard, (std::vector<std::size_t>{2, 2}));
}
